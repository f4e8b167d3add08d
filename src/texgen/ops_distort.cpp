// ops_distort.cpp - distortion operations (opcodes 40-51).
//
// sineDistort, twirlLayer, tunnelDistort, sculptureLayer, erodeLayer and
// dilateLayer copy their source into layer 5 first; mapDistort, tileLayer,
// noiseDistort, moveDistort and logPolLayer build their result in layer 5 and
// copy it out (scratch.h). kaleidLayer works on the destination directly.
// Values named single in the formulas are rounded to float where they are
// assigned; everything else is double. Every coordinate is wrapped with the
// masks, so any displacement, however large, stays inside the layer. The
// sampling loops reuse a trigonometric result or a fraction's weight only
// where the argument is bit for bit the same.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernels/kernels.h"
#include "kernels/walk3x3.h"
#include "ops.h"
#include "parallel.h"
#include "sampler.h"
#include "scratch.h"
#include "sculpture.h"

namespace {

using Bytes = uint8_t* __restrict;
using Row = const uint8_t* __restrict;

// Smallest (erode) or largest (dilate) of each column of three, then of
// three neighbouring columns.
template <class Pick>
void Extreme3x3(int32_t source, int32_t dest, Pick pick) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    Walk3x3(texGen.layers[kTexScratchLayer], out, [&](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
      uint8_t v[kChunk + 6];
      ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
        Row up = u + start - 3, mid = m + start - 3, down = d + start - 3;
        ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
          for (ptrdiff_t i = at; i < at + k; ++i) v[i] = pick(pick(up[i], mid[i]), down[i]);
        });
        Bytes out = o + start;
        ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
          for (ptrdiff_t i = at; i < at + k; ++i) out[i] = pick(pick(v[i], v[i + 3]), v[i + 6]);
        });
      });
    });
  });
}

// noiseDistort's rows, drawing from TexRandom's state `seed`, which is left
// as the last draw leaves it.
inline void NoiseRows(Row src, Bytes out, uint32_t w, uint32_t h, uint32_t shift,
                      const uint32_t* __restrict powers, uint32_t* __restrict draws,
                      uint32_t& seed) {
  const uint32_t xMask = w - 1, yMask = h - 1;
  uint32_t state = seed;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t k = 0; k < 2 * w; ++k) draws[k] = ((state * powers[k]) >> 16) - 32767u;
    state *= powers[2 * w - 1];
    Bytes o = out + static_cast<size_t>(y) * w * 3;
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t sx = (x + (draws[2 * x] >> shift)) & xMask;
      const uint32_t sy = (y + (draws[2 * x + 1] >> shift)) & yMask;
      std::memcpy(o + 3 * x, src + (static_cast<size_t>(sy) * w + sx) * 3, 3);
    }
  }
  seed = state;
}

// tunnelDistort's samples, a run of pixels of one row at a time: angles,
// cosines and v, then the weights, then the blends.
struct TunnelWork {
  TunnelWork(int width, float depth)
      : depth(depth),
        k(static_cast<float>(width / (static_cast<double>(kTexPi) * 2))),
        angles(width),
        cosines(width),
        v(width),
        u(2 * static_cast<size_t>(width)),
        weights(6 * static_cast<size_t>(width)) {}

  // Pixels (dxs[i], dy), and with `partners` also (-dxs[i], -dy) where that
  // lies inside the layer.
  void Run(uint8_t* out, const int* dxs, int n, int dy, bool partners) {
    const int cx = texGen.width / 2, cy = texGen.height / 2;
    for (int i = 0; i < n; ++i) {
      const float inv = static_cast<float>(1.0 / dxs[i]);
      angles[i] = static_cast<float>(std::atan(static_cast<float>(dy) * static_cast<double>(inv)));
    }
    for (int i = 0; i < n; ++i) cosines[i] = std::cos(static_cast<double>(angles[i]));
    float* fractions = weights.data() + 3 * n;
    for (int i = 0; i < n; ++i) {
      const float inv = static_cast<float>(1.0 / dxs[i]);
      v[i] = SplitCoordinate(static_cast<float>(std::fabs(cosines[i] * depth * inv)));
      // |u| is below width / 4 + cx.
      const double turn = static_cast<double>(k) * angles[i];
      for (int side = 0; side < 2; ++side) {
        const float point = static_cast<float>(turn + ((dxs[i] > 0) != (side == 1) ? cx : 0));
        u[2 * i + side] = static_cast<int32_t>(point);
        fractions[3 * i + side] = static_cast<float>(point - static_cast<double>(u[2 * i + side]));
      }
      fractions[3 * i + 2] = v[i].fraction;
    }
    RampsOf(fractions, weights.data(), 3 * n);
    const LayerSampler scratch(kTexScratchLayer);
    const size_t row = RowBytes();
    for (int i = 0; i < n; ++i) {
      const int dx = dxs[i];
      scratch.Blend(out + (cy + dy) * row + 3 * (cx + dx), u[2 * i], v[i].whole, weights[3 * i],
                    weights[3 * i + 2]);
      if (partners && dx > -cx)
        scratch.Blend(out + (cy - dy) * row + 3 * (cx - dx), u[2 * i + 1], v[i].whole,
                      weights[3 * i + 1], weights[3 * i + 2]);
    }
  }

  float depth, k;
  std::vector<float> angles;
  std::vector<double> cosines;
  std::vector<SamplePoint> v;
  std::vector<int32_t> u;      // whole parts of u for the pixel and its partner
  std::vector<float> weights;  // ramps, then fractions: u, partner's u, v
};

// Pixels first to last of one twirlLayer row, all inside the disc, so
// every sample point is finite or, from a NaN angle, NaN (whose whole part
// TexTrunc makes 0). Sample points first, then their weights, then the blends.
inline void TwirlRun(const LayerSampler& sampler, uint8_t* row, int first, int last, int cx, int cy,
                     float dy, const float* __restrict cosines, const float* __restrict sines,
                     int32_t* __restrict wholes, float* __restrict ramps) {
  const int n = last - first + 1;
  float* __restrict fractions = ramps + 2 * n;
  for (int i = 0; i < n; ++i) {
    const int dxi = first + i - cx;
    const float dx = static_cast<float>(dxi);
    const double co = cosines[std::abs(dxi)], si = sines[std::abs(dxi)];
    const float sx =
        static_cast<float>(static_cast<double>(dx) * co - static_cast<double>(dy) * si + cx);
    const float sy =
        static_cast<float>(static_cast<double>(dx) * si + static_cast<double>(dy) * co + cy);
    wholes[2 * i] = static_cast<int32_t>(sx == sx ? sx : 0.0f);
    wholes[2 * i + 1] = static_cast<int32_t>(sy == sy ? sy : 0.0f);
    fractions[2 * i] = static_cast<float>(sx - static_cast<double>(wholes[2 * i]));
    fractions[2 * i + 1] = static_cast<float>(sy - static_cast<double>(wholes[2 * i + 1]));
  }
  RampsOf(fractions, ramps, 2 * n);
  texKernels->blendRun(sampler, row + 3 * first, wholes, ramps, n);
}

// logPolLayer's rows: the sample points of a row (below 2600 in magnitude,
// r being below e^(2 pi)), their weights, then the blends.
inline void LogPolRows(const LayerSampler& sampler, uint8_t* out, int first, int last,
                       const double* __restrict cosines, const double* __restrict sines, float k,
                       int32_t* __restrict wholes, float* __restrict ramps) {
  const int w = texGen.width;
  const double cx = w / 2, cy = texGen.height / 2;
  float* __restrict fractions = ramps + 2 * w;
  for (int y = first; y < last; ++y) {
    const double r = static_cast<float>(std::exp(y * static_cast<double>(k)));
    for (int x = 0; x < w; ++x) {
      const float sx = static_cast<float>(r * cosines[x] + cx),
                  sy = static_cast<float>(r * sines[x] + cy);
      wholes[2 * x] = static_cast<int32_t>(sx);
      wholes[2 * x + 1] = static_cast<int32_t>(sy);
      fractions[2 * x] = static_cast<float>(sx - static_cast<double>(wholes[2 * x]));
      fractions[2 * x + 1] = static_cast<float>(sy - static_cast<double>(wholes[2 * x + 1]));
    }
    RampsOf(fractions, ramps, 2 * w);
    uint8_t* o = out + static_cast<size_t>(y) * w * 3;
    texKernels->blendRun(sampler, o, wholes, ramps, w);
  }
}

}  // namespace

void sineDistort(int32_t source, int32_t dest, float rowFrequency, float xAmplitude,
                 float columnFrequency, float yAmplitude) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    const int w = texGen.width;
    std::vector<double> columnShift(w);
    for (int x = 0; x < w; ++x)
      columnShift[x] = std::sin(x * static_cast<double>(columnFrequency)) * yAmplitude;
    // Along a row sx keeps its fraction until it crosses a power of two, and
    // so does sy down a column.
    // The memos hold exact results, so each worker keeps its own.
    std::vector<RampMemo> memos(2 * static_cast<size_t>(w));
    const LayerSampler scratch(kTexScratchLayer);
    ParallelFor(texGen.height, 16, [&](int slot, int first, int last) {
      RampMemo* columnRamps = memos.data() + slot * w;
      RunKernel([&] {
        for (int y = first; y < last; ++y) {
          const double rowShift = std::sin(y * static_cast<double>(rowFrequency)) * xAmplitude;
          RampMemo rowRamp;
          uint8_t* o = out + static_cast<size_t>(y) * w * 3;
          for (int x = 0; x < w; ++x) {
            const SamplePoint sx = SplitCoordinate(static_cast<float>(x + rowShift));
            const SamplePoint sy = SplitCoordinate(static_cast<float>(y + columnShift[x]));
            scratch.Blend(o + 3 * x, sx.whole, sy.whole, rowRamp.Of(sx.fraction),
                          columnRamps[x].Of(sy.fraction));
          }
        }
      });
    });
  });
}

void twirlLayer(int32_t source, int32_t dest, float strength, float radiusScale) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    const int w = texGen.width, h = texGen.height;
    const int cx = w / 2, cy = h / 2;
    const float c =
        static_cast<float>(1.0 / (static_cast<double>(radiusScale) * std::sqrt(2.0 * w * h)));
    const uint8_t* copy = texGen.layers[kTexScratchLayer];
    const LayerSampler scratch(kTexScratchLayer);
    // The rotation depends on dx^2 + dy^2 alone, so it is worked out once
    // per |dx| for the one or two rows at each |dy|. r falls as |dx| grows
    // (FastSqrt keeps order), so a row's disc is the |dx| below `reach`.
    // Per worker slot: the rotations of one |dy|, and a row's sample points and weights.
    const size_t n = static_cast<size_t>(cx) + 1;
    std::vector<float> rotations(4 * n);
    std::vector<int32_t> allWholes(4 * static_cast<size_t>(w));
    std::vector<float> allRamps(8 * static_cast<size_t>(w));  // and the fractions
    ParallelFor(cy + 1, 4, [&](int slot, int firstDy, int lastDy) {
      float* cosines = rotations.data() + 2 * slot * n;
      float* sines = cosines + n;
      int32_t* wholes = allWholes.data() + 2 * slot * static_cast<size_t>(w);
      float* ramps = allRamps.data() + 4 * slot * static_cast<size_t>(w);
      for (int ady = firstDy; ady < lastDy; ++ady) {
        int reach = 0;
        for (int adx = 0; adx <= cx; ++adx, ++reach) {
          const float squares =
              static_cast<float>(static_cast<double>(adx) * adx + static_cast<double>(ady) * ady);
          const float r = static_cast<float>(cx - static_cast<double>(FastSqrt(squares)));
          if (!(r > 0)) break;
          const float angle = static_cast<float>(static_cast<double>(strength) * r * r * c);
          cosines[adx] = static_cast<float>(std::cos(static_cast<double>(angle)));
          sines[adx] = static_cast<float>(std::sin(static_cast<double>(angle)));
        }
        const int rows[2] = {cy - ady, cy + ady};
        for (int i = 0; i < (ady == 0 ? 1 : 2); ++i) {
          const int y = rows[i];
          if (y >= h) continue;
          const size_t at = static_cast<size_t>(y) * w * 3;
          std::memcpy(out + at, copy + at, static_cast<size_t>(w) * 3);
          const int first = std::max(cx - reach + 1, 0), last = std::min(cx + reach - 1, w - 1);
          if (first > last) continue;
          RunKernel([&] {
            TwirlRun(scratch, out + at, first, last, cx, cy, static_cast<float>(y - cy), cosines,
                     sines, wholes, ramps);
          });
        }
      }
    });
  });
}

void mapDistort(int32_t source, int32_t map, int32_t dest, float xFactor, float yFactor) {
  const bool readsScratch = source == kTexScratchLayer || map == kTexScratchLayer;
  RunBuildInScratch(readsScratch, dest, [&](uint8_t* out) {
    // The displacement comes from one byte v, and with it the fractions:
    // x + offset keeps the fraction of the offset while its sign stays.
    double xOffsets[256], yOffsets[256];
    for (int v = 0; v < 256; ++v) {
      xOffsets[v] = static_cast<float>(v * static_cast<double>(xFactor));
      yOffsets[v] = static_cast<float>(v * static_cast<double>(yFactor));
    }
    RampMemo memos[2][2][256];  // per worker slot, x and y; exact results
    const uint8_t* m = texGen.layers[map];
    const LayerSampler sampler(source);
    ParallelFor(texGen.height, 16, [&](int slot, int first, int last) {
      RampMemo* xRamps = memos[slot][0];
      RampMemo* yRamps = memos[slot][1];
      RunKernel([&] {
        for (int y = first; y < last; ++y) {
          for (int x = 0; x < texGen.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * texGen.width + x) * 3;
            const uint8_t v = std::max({m[at], m[at + 1], m[at + 2]});
            const SamplePoint sx = SplitCoordinate(x + xOffsets[v]);
            const SamplePoint sy = SplitCoordinate(y + yOffsets[v]);
            sampler.Blend(out + at, sx.whole, sy.whole, xRamps[v].Of(sx.fraction),
                          yRamps[v].Of(sy.fraction));
          }
        }
      });
    });
  });
}

void tileLayer(int32_t source, int32_t dest) {
  RunBuildInScratch(source == kTexScratchLayer, dest, [&](uint8_t* out) {
    // (2x) AND xMask is 2 (x - width / 2) on the right half, and so for
    // rows: the top-left quarter is worked out and repeated.
    const uint8_t* src = texGen.layers[source];
    const size_t row = RowBytes(), half = row / 2;
    const int halfHeight = texGen.height / 2;
    RunKernel([&] {
      for (int y = 0; y < halfHeight; ++y) {
        Row top = src + 2 * y * row, bottom = top + row;
        Bytes o = out + y * row;
        for (size_t x = 0; x < half; x += 3)
          for (size_t c = 0; c < 3; ++c)
            o[x + c] = static_cast<uint8_t>(
                (top[2 * x + c] + top[2 * x + 3 + c] + bottom[2 * x + c] + bottom[2 * x + 3 + c]) >>
                2);
        std::memcpy(o + half, o, half);
      }
    });
    std::memcpy(out + halfHeight * row, out, halfHeight * row);
  });
}

void noiseDistort(int32_t source, int32_t dest, int32_t seed, int32_t amount) {
  const uint32_t shift = (16u - static_cast<uint32_t>(amount)) & 31u;
  RunBuildInScratch(source == kTexScratchLayer, dest, [&](uint8_t* out) {
    // TexRandom's state after k more draws is the state times 22695477^k,
    // so a row's 2 w draws come from its starting state and a table of
    // powers, with no chain of multiplications through them.
    const uint32_t w = static_cast<uint32_t>(texGen.width);
    std::vector<uint32_t> powers(2 * w), draws(2 * w);
    uint32_t power = 1;
    for (uint32_t& p : powers) p = power *= 22695477u;
    texGen.texSeed = static_cast<uint32_t>(seed);
    RunKernel([&] {
      NoiseRows(texGen.layers[source], out, w, static_cast<uint32_t>(texGen.height), shift,
                powers.data(), draws.data(), texGen.texSeed);
    });
  });
}

void moveDistort(int32_t source, int32_t dest, int32_t dx, int32_t dy) {
  RunBuildInScratch(source == kTexScratchLayer, dest, [&](uint8_t* out) {
    const size_t row = RowBytes();
    const size_t head = (static_cast<uint32_t>(dx) & static_cast<uint32_t>(texGen.xMask)) * 3u;
    const uint8_t* src = texGen.layers[source];
    for (uint32_t y = 0; y < static_cast<uint32_t>(texGen.height); ++y) {
      const uint8_t* s =
          src + ((y + static_cast<uint32_t>(dy)) & static_cast<uint32_t>(texGen.yMask)) * row;
      uint8_t* o = out + y * row;
      std::memcpy(o, s + head, row - head);
      std::memcpy(o + row - head, s, head);
    }
  });
}

void kaleidLayer(int32_t source, int32_t dest, int32_t quadrant) {
  if (quadrant < 1 || quadrant > 4) return;
  const int q = quadrant - 1;
  const int w = texGen.width, h = texGen.height;
  const int cx = w / 2, cy = h / 2;
  const size_t half = static_cast<size_t>(cx) * 3;
  auto row = [](int layer, int y) { return TexPixel(layer, 0, y); };
  if (source != dest) {
    const int x0 = (q == 1 || q == 2) ? cx : 0;
    const int y0 = q >= 2 ? cy : 0;
    for (int y = y0; y < y0 + cy; ++y)
      std::memcpy(TexPixel(dest, x0, y), TexPixel(source, x0, y), half);
  }
  for (int step = q; step < q + 3; ++step) {
    switch (step % 4) {
      case 0:  // top-left to top-right
        for (int y = 0; y < cy; ++y)
          for (int i = 0; i < cx; ++i)
            std::memcpy(row(dest, y) + 3 * (w - 1 - i), row(dest, y) + 3 * i, 3);
        break;
      case 1:  // top-right to bottom-right
        for (int y = 0; y < cy; ++y)
          std::memcpy(row(dest, h - 1 - y) + half, row(dest, y) + half, half);
        break;
      case 2:  // bottom-right to bottom-left
        for (int y = cy; y < h; ++y)
          for (int i = 0; i < cx; ++i)
            std::memcpy(row(dest, y) + 3 * i, row(dest, y) + 3 * (w - 1 - i), 3);
        break;
      default:  // bottom-left to top-left
        for (int y = 0; y < cy; ++y) std::memcpy(row(dest, y), row(dest, h - 1 - y), half);
        break;
    }
  }
}

void tunnelDistort(int32_t source, int32_t dest, float depth) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    const int cx = texGen.width / 2, cy = texGen.height / 2;
    const size_t row = RowBytes();
    TunnelWork works[2] = {{texGen.width, depth}, {texGen.width, depth}};  // per worker slot
    // Pixels (dx, dy) and (-dx, -dy) share the angle and v: 1 / -dx is
    // -(1 / dx), so the quotient is the same, and |.| drops the sign of inv.
    // (On the centre row the quotients are zeros of opposite sign, whose
    // angles give the same u.) So the upper half and the centre row are
    // worked out, the lower half as their partners; partners outside the
    // layer (row `height`, column `width`) are skipped.
    // Each dy writes rows cy + dy and cy - dy only (the latter but column 0).
    std::vector<int> columns(2 * static_cast<size_t>(texGen.width));
    ParallelFor(cy + 1, 4, [&](int slot, int first, int last) {
      int* dxs = columns.data() + slot * texGen.width;
      for (int dy = first - cy; dy < last - cy; ++dy) {
        int n = 0;
        for (int dx = -cx; dx < cx; ++dx)
          if (dx != 0 && (dy < 0 || dx > 0 || dx == -cx)) dxs[n++] = dx;
        RunKernel([&] { works[slot].Run(out, dxs, n, dy, dy > -cy); });
      }
    });
    const int left = -cx;
    for (int dy = 1; dy < cy; ++dy) RunKernel([&] { works[0].Run(out, &left, 1, dy, false); });
    // The centre column: same sample point as the pixel to the left, so the same pixel.
    for (int y = 0; y < texGen.height; ++y)
      std::memcpy(out + y * row + 3 * cx, out + y * row + 3 * (cx - 1), 3);
  });
}

void sculptureLayer(int32_t source, int32_t dest) {
  const Sculpture& sculpture = SculptureTables();
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    Walk3x3(texGen.layers[kTexScratchLayer], out, [&](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
      int16_t gx[kChunk], gy[kChunk];
      double q[kChunk];
      ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
        Row up = u + start, mid = m + start, down = d + start;
        ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
          for (ptrdiff_t i = at; i < at + k; ++i) {
            gx[i] = static_cast<int16_t>(up[i - 3] + 2 * mid[i - 3] + down[i - 3] - up[i + 3] -
                                         2 * mid[i + 3] - down[i + 3]);
            gy[i] = static_cast<int16_t>(up[i - 3] + 2 * up[i] + up[i + 3] - down[i - 3] -
                                         2 * down[i] - down[i + 3]);
            q[i] = static_cast<double>(gy[i]) / gx[i];  // unused where gx = 0
          }
        });
        for (ptrdiff_t i = 0; i < len; ++i) o[start + i] = sculpture.Byte(gx[i], gy[i], q[i]);
      });
    });
  });
}

void logPolLayer(int32_t source, int32_t dest) {
  RunBuildInScratch(source == kTexScratchLayer, dest, [&](uint8_t* out) {
    const float k = static_cast<float>(static_cast<double>(kTexPi) * 2 / texGen.height);
    std::vector<double> cosines(texGen.width), sines(texGen.width);
    for (int x = 0; x < texGen.width; ++x) {
      const double theta = static_cast<float>(x * static_cast<double>(k));
      cosines[x] = std::cos(theta);
      sines[x] = std::sin(theta);
    }
    const LayerSampler sampler(source);
    const size_t w = texGen.width;
    std::vector<int32_t> wholes(4 * w);  // per worker slot
    std::vector<float> ramps(8 * w);     // and the fractions
    ParallelFor(texGen.height, 16, [&](int slot, int first, int last) {
      RunKernel([&] {
        LogPolRows(sampler, out, first, last, cosines.data(), sines.data(), k,
                   wholes.data() + 2 * slot * w, ramps.data() + 4 * slot * w);
      });
    });
  });
}

void erodeLayer(int32_t source, int32_t dest) {
  Extreme3x3(source, dest, [](uint8_t a, uint8_t b) { return a < b ? a : b; });
}

void dilateLayer(int32_t source, int32_t dest) {
  Extreme3x3(source, dest, [](uint8_t a, uint8_t b) { return a > b ? a : b; });
}
