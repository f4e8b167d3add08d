// ops_source.cpp - opcodes 0-8: operations that build a whole layer from their
// parameters and TexRandom alone.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernels/build.h"
#include "kernels/kernels.h"
#include "ops.h"
#include "parallel.h"
#include "scratch.h"
#include "texgen.h"

namespace {

void FillLayer(int layer, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = texGen.layers[layer];
  const size_t pixels = TexLayerBytes() / 3;
  if (r == g && g == b) {
    std::memset(p, r, pixels * 3);
    return;
  }
  for (size_t i = 0; i < pixels; ++i, p += 3) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
}

// BlendRgb's weights for one position of a cell, rounded to single as it rounds them.
struct CellWeights {
  double w00, w10, w01, w11;
};
constexpr size_t kMaxWeightTable = 65536;
constexpr int kMinCellRun = 64;

CellWeights MakeWeights(float wx, float wy) {
  return {static_cast<float>((1.0 - wx) * (1.0 - wy)),
          static_cast<float>(static_cast<double>(wx) * (1.0 - wy)),
          static_cast<float>((1.0 - wx) * static_cast<double>(wy)),
          static_cast<float>(static_cast<double>(wx) * wy)};
}

// One channel of a cell's corners in the order 00, 10, 01, 11.
struct CornerChannel {
  double c[4];
};

// The weights add up to 1 within a few single roundings, so the sum stays below 256.
uint8_t Blend(const CornerChannel& v, const CellWeights& w) {
  return static_cast<uint8_t>(
      static_cast<int>(v.c[0] * w.w00 + v.c[1] * w.w10 + v.c[2] * w.w01 + v.c[3] * w.w11));
}

// One blob's field along a row, and a row of sums with a field times a strength added.
inline void BlobField(float* __restrict f, int32_t w, int32_t bx, int32_t dy2, float inv) {
  for (int32_t x = 0; x < w; ++x) {
    const int32_t dx = bx - x;
    const float r = static_cast<float>((dx * dx + dy2) * static_cast<double>(inv));
    const float r2 = static_cast<float>(static_cast<double>(r) * r);
    f[x] = static_cast<float>(r2 * -0.444444 * r + r2 * 1.888888 - r * 2.444444 + 1);
  }
}

inline void AddField(float* __restrict t, const float* __restrict f, int32_t w, float strength) {
  for (int32_t x = 0; x < w; ++x)
    t[x] = static_cast<float>(t[x] + static_cast<double>(f[x]) * strength);
}

// One channel's corners along a row (00, 10, 01, 11, `row` apart): the values
// of each column's cell and of the next cell in the rows of grid points above and below.
inline void SpreadCorners(double* __restrict c, size_t row, const double* __restrict top,
                          const double* __restrict bottom, const int* __restrict own,
                          const int* __restrict next, size_t n) {
  for (size_t x = 0; x < n; ++x) {
    c[x] = top[own[x]];
    c[row + x] = top[next[x]];
    c[2 * row + x] = bottom[own[x]];
    c[3 * row + x] = bottom[next[x]];
  }
}

// Blend along a row whose corners and weights vary per position.
inline void BlendCornerRow(uint8_t* __restrict out, const double* __restrict c00,
                           const double* __restrict c10, const double* __restrict c01,
                           const double* __restrict c11, const double* __restrict w00,
                           const double* __restrict w10, const double* __restrict w01,
                           const double* __restrict w11, size_t n) {
  for (size_t x = 0; x < n; ++x)
    out[x] = static_cast<uint8_t>(
        static_cast<int>(c00[x] * w00[x] + c10[x] * w10[x] + c01[x] * w01[x] + c11[x] * w11[x]));
}

// Blend over one row of a cell, the weights of each position from the table.
inline void BlendCellRow(uint8_t* __restrict out, const CornerChannel& v,
                         const double* __restrict w00, const double* __restrict w10,
                         const double* __restrict w01, const double* __restrict w11, size_t n) {
  const double c0 = v.c[0], c1 = v.c[1], c2 = v.c[2], c3 = v.c[3];
  for (size_t j = 0; j < n; ++j)
    out[j] = static_cast<uint8_t>(
        static_cast<int>(c0 * w00[j] + c1 * w10[j] + c2 * w01[j] + c3 * w11[j]));
}

// A row of channel planes stored as RGB pixels.
inline void StoreRow(uint8_t* __restrict p, const uint8_t* r, const uint8_t* g, const uint8_t* b,
                     size_t n) {
  for (size_t x = 0; x < n; ++x, p += 3) {
    p[0] = r[x];
    p[1] = g[x];
    p[2] = b[x];
  }
}

// A row of channel planes added into RGB pixels, saturating at 255.
inline void AddRowSaturating(uint8_t* __restrict p, const uint8_t* r, const uint8_t* g,
                             const uint8_t* b, size_t n) {
  for (size_t x = 0; x < n; ++x, p += 3) {
    p[0] = static_cast<uint8_t>(std::min(p[0] + r[x], 255));
    p[1] = static_cast<uint8_t>(std::min(p[1] + g[x], 255));
    p[2] = static_cast<uint8_t>(std::min(p[2] + b[x], 255));
  }
}

// The cells of a step that divides both sides (a power of two), rows of the
// layer shared with the helper thread. No cell covers a grid point but its own
// top-left one, which it leaves as it is (weight 1), so the corners come from
// the drawn grid and every row is independent. Cells narrower than
// kMinCellRun have their corners and weights laid out along the whole row, so
// that one loop runs over it; wider ones blend cell by cell from the table.
// With `sum` the row is also added, saturating, into that layer.
void BlendCellsByRow(int layer, int step, int channels, const std::vector<double> (&table)[4],
                     const std::vector<uint8_t>& grid, uint8_t* sum) {
  const int w = texGen.width, h = texGen.height;
  const int across = w / step, down = h / step;
  const size_t row = static_cast<size_t>(w);
  const bool laidOut = step < kMinCellRun;
  std::vector<double> weights(laidOut ? 4 * static_cast<size_t>(step) * row : 0);  // [corner][i][x]
  for (int k = 0; k < 4 && laidOut; ++k)
    for (int i = 0; i < step; ++i)
      for (int x = 0; x < w; ++x)
        weights[(static_cast<size_t>(k) * step + i) * row + x] =
            table[k][static_cast<size_t>(i) * step + (x & (step - 1))];
  std::vector<double> corners(laidOut ? 2 * 12 * row : 0);  // [slot][channel][corner][x]
  std::vector<uint8_t> blendedRows(2 * 3 * row);            // [slot][channel][x]
  // The grid as doubles, and where each column's cell and the next cell start in a row of it.
  std::vector<double> values(laidOut ? grid.size() : 0);
  std::vector<int> own(laidOut ? row : 0), next(laidOut ? row : 0);
  for (size_t k = 0; k < values.size(); ++k) values[k] = grid[k];
  for (int x = 0; x < w && laidOut; ++x) {
    own[x] = 3 * (x / step);
    next[x] = 3 * ((x / step + 1) % across);
  }
  int loaded[2] = {-1, -1};  // cell row whose corners a slot holds
  const size_t plane = static_cast<size_t>(step) * row;
  ParallelFor(h, 8, [&](int slot, int first, int last) {
    RunKernel([&] {
      uint8_t* blended = blendedRows.data() + slot * 3 * row;
      for (int y = first; y < last; ++y) {
        const int cellRow = y / step, i = y % step;
        const uint8_t* top = grid.data() + static_cast<size_t>(cellRow) * across * 3;
        const uint8_t* bottom =
            grid.data() + static_cast<size_t>((cellRow + 1) % down) * across * 3;
        auto corner = [&](int cell, int ch) {
          const int next = cell + 1 == across ? 0 : cell + 1;
          return CornerChannel{{static_cast<double>(top[3 * cell + ch]),
                                static_cast<double>(top[3 * next + ch]),
                                static_cast<double>(bottom[3 * cell + ch]),
                                static_cast<double>(bottom[3 * next + ch])}};
        };
        double* slotCorners = laidOut ? corners.data() + slot * 12 * row : nullptr;
        if (laidOut && loaded[slot] != cellRow) {
          loaded[slot] = cellRow;
          const double* topValues = values.data() + static_cast<size_t>(top - grid.data());
          const double* bottomValues = values.data() + static_cast<size_t>(bottom - grid.data());
          for (int ch = 0; ch < channels; ++ch)
            SpreadCorners(slotCorners + 4 * ch * row, row, topValues + ch, bottomValues + ch,
                          own.data(), next.data(), row);
        }
        for (int ch = 0; ch < channels; ++ch) {
          uint8_t* out = blended + ch * row;
          if (laidOut) {
            const double* c = slotCorners + 4 * ch * row;
            const double* wi = weights.data() + i * row;
            BlendCornerRow(out, c, c + row, c + 2 * row, c + 3 * row, wi, wi + plane,
                           wi + 2 * plane, wi + 3 * plane, row);
          } else {
            const size_t at = static_cast<size_t>(i) * step;
            for (int cell = 0; cell < across; ++cell)
              BlendCellRow(out + cell * step, corner(cell, ch), table[0].data() + at,
                           table[1].data() + at, table[2].data() + at, table[3].data() + at,
                           static_cast<size_t>(step));
          }
        }
        // Every corner of a grey layer is grey.
        const uint8_t* r = blended;
        const uint8_t* g = blended + (channels == 3 ? row : 0);
        const uint8_t* b = blended + (channels == 3 ? 2 * row : 0);
        StoreRow(TexPixel(layer, 0, y), r, g, b, row);
        if (sum != nullptr) AddRowSaturating(sum + y * 3 * row, r, g, b, row);
      }
    });
  });
}

// Grid values in drawing order, three bytes a point, rows of points top to bottom.
std::vector<uint8_t> DrawGrid(int64_t w, int64_t h, int64_t step, int32_t amplitude, bool colour) {
  const uint32_t valueMask = static_cast<uint32_t>(amplitude) - 1u;
  std::vector<uint8_t> grid;
  grid.reserve(static_cast<size_t>(((w + step - 1) / step) * ((h + step - 1) / step) * 3));
  for (int64_t y = 0; y < h; y += step)
    for (int64_t x = 0; x < w; x += step) {
      const uint8_t v = static_cast<uint8_t>(TexRandom() & valueMask);
      grid.push_back(v);
      grid.push_back(colour ? static_cast<uint8_t>(TexRandom() & valueMask) : v);
      grid.push_back(colour ? static_cast<uint8_t>(TexRandom() & valueMask) : v);
    }
  return grid;
}

void AddLayerSaturating(int into, int from) {
  uint8_t* d = texGen.layers[into];
  const uint8_t* s = texGen.layers[from];
  for (size_t i = 0, n = TexLayerBytes(); i < n; ++i) {
    const unsigned total = d[i] + s[i];
    d[i] = static_cast<uint8_t>(total > 255 ? 255 : total);
  }
}

// subPlasma, and with sumLayer >= 0 the result then added into that layer,
// saturating (in the same pass where the rows allow it).
void SubPlasma(int32_t layer, int32_t step, int32_t seed, int32_t amplitude, bool colour,
               int sumLayer) {
  const int64_t w = texGen.width, h = texGen.height;
  const uint32_t xMask = texGen.xMask, yMask = texGen.yMask;
  if (seed != 0) texGen.texSeed = static_cast<uint32_t>(seed);
  const std::vector<uint8_t> grid = DrawGrid(w, h, step, amplitude, colour);
  // Amplitude 1 draws only zeros, and every blend of zeros is 0.
  if (amplitude == 1) {
    FillLayer(layer, 0, 0, 0);
    return;
  }
  const bool fused = sumLayer >= 0 && sumLayer != layer;
  auto finish = [&] {
    if (sumLayer >= 0) AddLayerSaturating(sumLayer, layer);
  };

  // A cell larger than the layer overwrites its own pixels; only the last
  // width columns and height rows of it decide the result, so only they are drawn.
  const float inv = static_cast<float>(1.0 / step);
  const int64_t jFirst = step > w ? step - w : 0, iFirst = step > h ? step - h : 0;
  const size_t columns = static_cast<size_t>(step - jFirst),
               rows = static_cast<size_t>(step - iFirst);
  std::vector<float> wx(columns), wy(rows);
  for (size_t j = 0; j < columns; ++j)
    wx[j] =
        CosineRamp(static_cast<float>(static_cast<double>(jFirst + static_cast<int64_t>(j)) * inv));
  for (size_t i = 0; i < rows; ++i)
    wy[i] =
        CosineRamp(static_cast<float>(static_cast<double>(iFirst + static_cast<int64_t>(i)) * inv));

  // Every cell has the same weights: a table when it is small enough to
  // reuse, one array per corner so that a row of a cell blends as a vector loop.
  std::vector<double> table[4];
  if (step > 1 && rows * columns <= kMaxWeightTable) {
    for (std::vector<double>& t : table) t.resize(rows * columns);
    for (size_t i = 0; i < rows; ++i)
      for (size_t j = 0; j < columns; ++j) {
        const CellWeights cw = MakeWeights(wx[j], wy[i]);
        const size_t k = i * columns + j;
        table[0][k] = cw.w00, table[1][k] = cw.w10, table[2][k] = cw.w01, table[3][k] = cw.w11;
      }
  }
  const int channels = colour ? 3 : 1;
  if (!table[0].empty() && w % step == 0 && h % step == 0) {
    BlendCellsByRow(layer, static_cast<int>(step), channels, table, grid,
                    fused ? texGen.layers[sumLayer] : nullptr);
    if (!fused) finish();
    return;
  }

  FillLayer(layer, 0, 0, 0);
  const uint8_t* value = grid.data();
  for (int64_t y = 0; y < h; y += step)
    for (int64_t x = 0; x < w; x += step, value += 3)
      std::memcpy(TexPixel(layer, static_cast<int>(x), static_cast<int>(y)), value, 3);
  if (step <= 1) {
    finish();
    return;
  }
  const uint32_t ustep = static_cast<uint32_t>(step);
  std::vector<uint8_t> blended(3 * columns);
  RunKernel([&] {
    for (int64_t y = 0; y < h; y += step) {
      const uint32_t y0 = static_cast<uint32_t>(y), y1 = (y0 + ustep) & yMask;
      for (int64_t x = 0; x < w; x += step) {
        const uint32_t x0 = static_cast<uint32_t>(x), x1 = (x0 + ustep) & xMask;
        const uint8_t* corner[4] = {TexPixel(layer, static_cast<int>(x0), static_cast<int>(y0)),
                                    TexPixel(layer, static_cast<int>(x1), static_cast<int>(y0)),
                                    TexPixel(layer, static_cast<int>(x0), static_cast<int>(y1)),
                                    TexPixel(layer, static_cast<int>(x1), static_cast<int>(y1))};
        CornerChannel v[3];
        for (int ch = 0; ch < 3; ++ch)
          for (int k = 0; k < 4; ++k) v[ch].c[k] = corner[k][ch];
        for (size_t i = 0; i < rows; ++i) {
          const uint32_t py =
              (y0 + static_cast<uint32_t>(iFirst) + static_cast<uint32_t>(i)) & yMask;
          uint8_t* row = TexPixel(layer, 0, static_cast<int>(py));
          const uint32_t px0 = (x0 + static_cast<uint32_t>(jFirst)) & xMask;
          for (int ch = 0; ch < channels; ++ch) {
            uint8_t* out = blended.data() + ch * columns;
            if (table[0].empty()) {
              for (size_t j = 0; j < columns; ++j) out[j] = Blend(v[ch], MakeWeights(wx[j], wy[i]));
            } else {
              const size_t k = i * columns;
              BlendCellRow(out, v[ch], table[0].data() + k, table[1].data() + k,
                           table[2].data() + k, table[3].data() + k, columns);
            }
          }
          // Every corner of a grey layer is grey.
          const uint8_t* g = blended.data() + (colour ? columns : 0);
          const uint8_t* b = blended.data() + (colour ? 2 * columns : 0);
          for (size_t j = 0; j < columns; ++j) {
            uint8_t* p = row + ((px0 + static_cast<uint32_t>(j)) & xMask) * 3;
            p[0] = blended[j];
            p[1] = g[j];
            p[2] = b[j];
          }
        }
      }
    }
  });
  finish();
}

}  // namespace

void subPlasma(int32_t layer, int32_t step, int32_t seed, int32_t amplitude, bool colour) {
  SubPlasma(layer, step, seed, amplitude, colour, -1);
}

void sinePlasma(int32_t layer, float xFrequency, float yFrequency, float amplitude) {
  const int w = texGen.width, h = texGen.height;
  const float a = static_cast<float>(amplitude * 0.00390625);
  std::vector<double> column(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) column[x] = std::sin(x * static_cast<double>(xFrequency)) * 63.5;
  uint8_t* p = texGen.layers[layer];
  for (int y = 0; y < h; ++y) {
    const float e = static_cast<float>(std::sin(y * static_cast<double>(yFrequency)) * 63.5 + 127);
    for (int x = 0; x < w; ++x, p += 3)
      p[0] = p[1] = p[2] = static_cast<uint8_t>(TexTrunc((column[x] + e) * a));
  }
}

void perlinNoise(int32_t layer, int32_t step, int32_t seed, int32_t amplitude, int32_t persistence,
                 int32_t octaves, bool colour) {
  // The first call only seeds and advances the sequence: amplitude 1 draws zeros.
  subPlasma(layer, step, seed, 1, colour);
  uint32_t amp = static_cast<uint32_t>(amplitude), st = static_cast<uint32_t>(step);
  for (int32_t octave = 1; octave < octaves; ++octave) {
    amp = (amp * static_cast<uint32_t>(persistence)) >> 8;
    if (amp == 0) return;
    st >>= 1;
    if (st == 0) return;
    SubPlasma(kTexScratchLayer, static_cast<int32_t>(st), 0, static_cast<int32_t>(amp), colour,
              layer);
  }
}

void particle(int32_t layer, float size) {
  const int w = texGen.width, h = texGen.height;
  const float invW = static_cast<float>(1.0 / (w / 2)), invH = static_cast<float>(1.0 / (h / 2));
  const float s = static_cast<float>(size * 180.0);
  std::vector<double> nx2(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    const float nx = static_cast<float>((x - w / 2) * static_cast<double>(invW));
    nx2[x] = static_cast<double>(nx) * nx;
  }
  uint8_t* p = texGen.layers[layer];
  for (int y = 0; y < h; ++y) {
    const float ny = static_cast<float>((y - h / 2) * static_cast<double>(invH));
    const double ny2 = static_cast<double>(ny) * ny;
    for (int x = 0; x < w; ++x, p += 3) {
      const float d = FastSqrt(static_cast<float>(nx2[x] + ny2));
      const float v = static_cast<float>(255.0 - static_cast<double>(d) * s);
      uint8_t b;
      if (v < 0.0f) b = 0;
      else if (v > 255.0f) b = 255;
      else b = static_cast<uint8_t>(TexTrunc(v));
      p[0] = p[1] = p[2] = b;
    }
  }
}

void colorLayer(int32_t layer, int32_t red, int32_t green, int32_t blue) {
  FillLayer(layer, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
            static_cast<uint8_t>(blue));
}

void checkerBoardLayer(int32_t layer, int32_t cellWidth, int32_t cellHeight, int32_t r1, int32_t g1,
                       int32_t b1, int32_t r2, int32_t g2, int32_t b2) {
  const uint8_t one[3] = {static_cast<uint8_t>(r1), static_cast<uint8_t>(g1),
                          static_cast<uint8_t>(b1)};
  const uint8_t two[3] = {static_cast<uint8_t>(r2), static_cast<uint8_t>(g2),
                          static_cast<uint8_t>(b2)};
  uint8_t* p = texGen.layers[layer];
  for (int y = 0; y < texGen.height; ++y) {
    const int row = y / cellHeight;
    for (int x = 0; x < texGen.width; ++x, p += 3)
      std::memcpy(p, ((x / cellWidth + row) & 1) == 0 ? two : one, 3);
  }
}

void blobsLayer(int32_t layer, int32_t seed, int32_t count, bool colour) {
  constexpr int kMaxBlobs = 16;
  const uint32_t w = static_cast<uint32_t>(texGen.width), h = static_cast<uint32_t>(texGen.height);
  texGen.texSeed = static_cast<uint32_t>(seed);
  int32_t bx[kMaxBlobs], by[kMaxBlobs];
  float strength[3][kMaxBlobs];
  auto drawStrength = [] {
    return static_cast<float>(((TexRandom() & 255) * 0.00392156862745 + 0.1) * 150);
  };
  const int n = count < 0 ? 0 : count;
  for (int i = 0; i < n; ++i) {
    bx[i] = static_cast<int32_t>(((TexRandom() * w) >> 8) & static_cast<uint32_t>(texGen.xMask));
    by[i] = static_cast<int32_t>(((TexRandom() * h) >> 8) & static_cast<uint32_t>(texGen.yMask));
    strength[0][i] = drawStrength();
    if (colour) {
      strength[1][i] = drawStrength();
      strength[2][i] = drawStrength();
    }
  }
  const float inv = static_cast<float>(1.0 / (static_cast<int32_t>(w * h) * 0.333333));
  const int channels = colour ? 3 : 1;
  // A row at a time, blob by blob over the whole row: each pixel still adds
  // its blobs in order, and the loop over the row vectorises.
  const size_t row = w;
  std::vector<float> sums(8 * row);  // per worker slot: three channels and a field
  ParallelFor(static_cast<int>(h), 8, [&](int slot, int first, int last) {
    float* const t[3] = {sums.data() + 4 * slot * row, sums.data() + (4 * slot + 1) * row,
                         sums.data() + (4 * slot + 2) * row};
    float* const field = sums.data() + (4 * slot + 3) * row;
    RunKernel([&] {
      for (int32_t y = first; y < last; ++y) {
        std::fill(t[0], field, 0.0f);
        for (int i = 0; i < n; ++i) {
          const int32_t dy = by[i] - y;
          BlobField(field, static_cast<int32_t>(w), bx[i], dy * dy, inv);
          for (int c = 0; c < channels; ++c)
            AddField(t[c], field, static_cast<int32_t>(w), strength[c][i]);
        }
        uint8_t* p = TexPixel(layer, 0, y);
        for (int32_t x = 0; x < static_cast<int32_t>(w); ++x, p += 3) {
          p[0] = ClampByte(static_cast<double>(t[0][x]));
          p[1] = colour ? ClampByte(static_cast<double>(t[1][x])) : p[0];
          p[2] = colour ? ClampByte(static_cast<double>(t[2][x])) : p[0];
        }
      }
    });
  });
}

void mandelBrot(int32_t layer, float left, float viewWidth, float top, float viewHeight,
                float bailout) {
  const int w = texGen.width;
  const float stepX = static_cast<float>(static_cast<double>(viewWidth) / w);
  const float stepY = static_cast<float>(static_cast<double>(viewHeight) / texGen.height);
  // Every row walks the same cr, from left.
  std::vector<float> crs((static_cast<size_t>(w) + 7) / 8 * 8);
  float cr = left;
  for (int x = 0; x < w; ++x) {
    crs[x] = cr;
    cr = static_cast<float>(static_cast<double>(cr) + stepX);
  }
  // ci walks down the rows the same way; then rows are independent.
  std::vector<float> cis(static_cast<size_t>(texGen.height));
  float ci = top;
  for (float& rowCi : cis) {
    rowCi = ci;
    ci = static_cast<float>(static_cast<double>(ci) + stepY);
  }
  std::vector<uint8_t> counts(2 * static_cast<size_t>(w));
  ParallelFor(texGen.height, 8, [&](int slot, int first, int last) {
    uint8_t* n = counts.data() + slot * w;
    for (int y = first; y < last; ++y) {
      texKernels->mandelRow(crs.data(), cis[y], bailout, w, n);
      uint8_t* p = TexPixel(layer, 0, y);
      for (int x = 0; x < w; ++x, p += 3) {
        p[0] = n[x];
        p[1] = p[2] = static_cast<uint8_t>(255 - n[x]);
      }
    }
  });
}

void cellMachine(int32_t layer, int32_t seed, int32_t rule) {
  const int w = texGen.width, xMask = texGen.xMask;
  texGen.texSeed = static_cast<uint32_t>(seed);
  FillLayer(layer, 0, 0, 0);
  for (int x = 0; x < w; ++x)
    if ((TexRandom() >> 10) == 0) std::memset(TexPixel(layer, x, 0), 255, 3);
  const uint32_t bits = static_cast<uint32_t>(rule);
  for (int y = 1; y < texGen.height; ++y) {
    for (int x = 0; x < w; ++x) {
      const int n = (TexPixel(layer, (x - 1) & xMask, y - 1)[0] != 0 ? 1 : 0) |
                    (TexPixel(layer, x, y - 1)[0] != 0 ? 2 : 0) |
                    (TexPixel(layer, (x + 1) & xMask, y - 1)[0] != 0 ? 4 : 0);
      if ((bits >> n) & 1) std::memset(TexPixel(layer, x, y), 255, 3);
    }
  }
}
