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

#include "ops.h"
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
inline void NoiseRows(Row src, Bytes out, uint32_t w, uint32_t h, uint32_t shift, const uint32_t* __restrict powers,
                      uint32_t* __restrict draws, uint32_t& seed) {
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

}  // namespace

void sineDistort(int32_t source, int32_t dest, float rowFrequency, float xAmplitude,
                 float columnFrequency, float yAmplitude) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    const int w = texGen.width;
    std::vector<double> columnShift(w);
    for (int x = 0; x < w; ++x) columnShift[x] = std::sin(x * static_cast<double>(columnFrequency)) * yAmplitude;
    // Along a row sx keeps its fraction until it crosses a power of two, and
    // so does sy down a column.
    std::vector<RampMemo> columnRamps(w);
    const LayerSampler scratch(kTexScratchLayer);
    RunKernel([&] {
      for (int y = 0; y < texGen.height; ++y) {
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
}

void twirlLayer(int32_t source, int32_t dest, float strength, float radiusScale) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    const int w = texGen.width, h = texGen.height;
    const int cx = w / 2, cy = h / 2;
    const float c = static_cast<float>(
        1.0 / (static_cast<double>(radiusScale) * std::sqrt(2.0 * w * h)));
    const uint8_t* copy = texGen.layers[kTexScratchLayer];
    const LayerSampler scratch(kTexScratchLayer);
    // The rotation depends on dx^2 + dy^2 alone, so it is worked out once
    // per |dx| for the one or two rows at each |dy|.
    std::vector<float> cosines(cx + 1), sines(cx + 1);
    std::vector<uint8_t> inside(cx + 1);
    for (int ady = 0; ady <= cy; ++ady) {
      for (int adx = 0; adx <= cx; ++adx) {
        const float squares = static_cast<float>(static_cast<double>(adx) * adx + static_cast<double>(ady) * ady);
        const float r = static_cast<float>(cx - static_cast<double>(FastSqrt(squares)));
        inside[adx] = r > 0;
        if (!inside[adx]) continue;
        const float angle = static_cast<float>(static_cast<double>(strength) * r * r * c);
        cosines[adx] = static_cast<float>(std::cos(static_cast<double>(angle)));
        sines[adx] = static_cast<float>(std::sin(static_cast<double>(angle)));
      }
      const int rows[2] = {cy - ady, cy + ady};
      for (int i = 0; i < (ady == 0 ? 1 : 2); ++i) {
        const int y = rows[i];
        if (y >= h) continue;
        const float dy = static_cast<float>(y - cy);
        const size_t at = static_cast<size_t>(y) * w * 3;
        RunKernel([&] {
          for (int x = 0; x < w; ++x) {
            const int adx = std::abs(x - cx);
            uint8_t* o = out + at + 3 * x;
            if (!inside[adx]) {
              std::memcpy(o, copy + at + 3 * x, 3);
              continue;
            }
            const float dx = static_cast<float>(x - cx);
            const double co = cosines[adx], si = sines[adx];
            const SamplePoint sx = SplitCoordinate(
                static_cast<float>(static_cast<double>(dx) * co - static_cast<double>(dy) * si + cx));
            const SamplePoint sy = SplitCoordinate(
                static_cast<float>(static_cast<double>(dx) * si + static_cast<double>(dy) * co + cy));
            scratch.Blend(o, sx.whole, sy.whole, RampOf(sx.fraction), RampOf(sy.fraction));
          }
        });
      }
    }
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
    RampMemo xRamps[256], yRamps[256];
    const uint8_t* m = texGen.layers[map];
    const LayerSampler sampler(source);
    RunKernel([&] {
      for (int y = 0; y < texGen.height; ++y) {
        for (int x = 0; x < texGen.width; ++x) {
          const size_t at = (static_cast<size_t>(y) * texGen.width + x) * 3;
          const uint8_t v = std::max({m[at], m[at + 1], m[at + 2]});
          const SamplePoint sx = SplitCoordinate(x + xOffsets[v]);
          const SamplePoint sy = SplitCoordinate(y + yOffsets[v]);
          sampler.Blend(out + at, sx.whole, sy.whole, xRamps[v].Of(sx.fraction), yRamps[v].Of(sy.fraction));
        }
      }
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
            o[x + c] = static_cast<uint8_t>((top[2 * x + c] + top[2 * x + 3 + c] + bottom[2 * x + c] + bottom[2 * x + 3 + c]) >> 2);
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
      NoiseRows(texGen.layers[source], out, w, static_cast<uint32_t>(texGen.height), shift, powers.data(),
                draws.data(), texGen.texSeed);
    });
  });
}

void moveDistort(int32_t source, int32_t dest, int32_t dx, int32_t dy) {
  RunBuildInScratch(source == kTexScratchLayer, dest, [&](uint8_t* out) {
    const size_t row = RowBytes();
    const size_t head = (static_cast<uint32_t>(dx) & static_cast<uint32_t>(texGen.xMask)) * 3u;
    const uint8_t* src = texGen.layers[source];
    for (uint32_t y = 0; y < static_cast<uint32_t>(texGen.height); ++y) {
      const uint8_t* s = src + ((y + static_cast<uint32_t>(dy)) & static_cast<uint32_t>(texGen.yMask)) * row;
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
    for (int y = y0; y < y0 + cy; ++y) std::memcpy(TexPixel(dest, x0, y), TexPixel(source, x0, y), half);
  }
  for (int step = q; step < q + 3; ++step) {
    switch (step % 4) {
      case 0:  // top-left to top-right
        for (int y = 0; y < cy; ++y)
          for (int i = 0; i < cx; ++i) std::memcpy(row(dest, y) + 3 * (w - 1 - i), row(dest, y) + 3 * i, 3);
        break;
      case 1:  // top-right to bottom-right
        for (int y = 0; y < cy; ++y) std::memcpy(row(dest, h - 1 - y) + half, row(dest, y) + half, half);
        break;
      case 2:  // bottom-right to bottom-left
        for (int y = cy; y < h; ++y)
          for (int i = 0; i < cx; ++i) std::memcpy(row(dest, y) + 3 * i, row(dest, y) + 3 * (w - 1 - i), 3);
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
    const float k = static_cast<float>(texGen.width / (static_cast<double>(kTexPi) * 2));
    const LayerSampler scratch(kTexScratchLayer);
    auto put = [&](int dx, int dy, float u, int32_t v, float wv) {
      const SamplePoint su = SplitCoordinate(u);
      scratch.Blend(out + (cy + dy) * row + 3 * (cx + dx), su.whole, v, RampOf(su.fraction), wv);
    };
    // Pixels (dx, dy) and (-dx, -dy) share the angle and v: 1 / -dx is
    // -(1 / dx), so the quotient is the same, and |.| drops the sign of inv.
    // (On the centre row the quotients are zeros of opposite sign, whose
    // angles give the same u.)
    auto sample = [&](int dx, int dy, bool partner) {
      const float inv = static_cast<float>(1.0 / dx);
      const float angle = static_cast<float>(std::atan(static_cast<float>(dy) * static_cast<double>(inv)));
      const float v = static_cast<float>(std::fabs(std::cos(static_cast<double>(angle)) * depth * inv));
      const SamplePoint sv = SplitCoordinate(v);
      const float wv = RampOf(sv.fraction);
      const double turn = static_cast<double>(k) * angle;
      put(dx, dy, static_cast<float>(turn + (dx > 0 ? cx : 0)), sv.whole, wv);
      if (partner) put(-dx, -dy, static_cast<float>(turn + (dx < 0 ? cx : 0)), sv.whole, wv);
    };
    RunKernel([&] {
      // The upper half and the centre row, the lower half as their partners;
      // partners outside the layer (row `height`, column `width`) are skipped.
      for (int dy = -cy; dy <= 0; ++dy)
        for (int dx = -cx; dx < cx; ++dx)
          if (dx != 0 && (dy < 0 || dx > 0 || dx == -cx)) sample(dx, dy, dy > -cy && dx > -cx);
      for (int dy = 1; dy < cy; ++dy) sample(-cx, dy, false);
      // The centre column: same sample point as the pixel to the left, so the same pixel.
      for (int y = 0; y < texGen.height; ++y) std::memcpy(out + y * row + 3 * cx, out + y * row + 3 * (cx - 1), 3);
    });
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
            gx[i] = static_cast<int16_t>(up[i - 3] + 2 * mid[i - 3] + down[i - 3] - up[i + 3] - 2 * mid[i + 3] - down[i + 3]);
            gy[i] = static_cast<int16_t>(up[i - 3] + 2 * up[i] + up[i + 3] - down[i - 3] - 2 * down[i] - down[i + 3]);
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
    const int cx = texGen.width / 2, cy = texGen.height / 2;
    const float k = static_cast<float>(static_cast<double>(kTexPi) * 2 / texGen.height);
    std::vector<double> cosines(texGen.width), sines(texGen.width);
    for (int x = 0; x < texGen.width; ++x) {
      const double theta = static_cast<float>(x * static_cast<double>(k));
      cosines[x] = std::cos(theta);
      sines[x] = std::sin(theta);
    }
    const LayerSampler sampler(source);
    RunKernel([&] {
      for (int y = 0; y < texGen.height; ++y) {
        const float r = static_cast<float>(std::exp(y * static_cast<double>(k)));
        uint8_t* o = out + static_cast<size_t>(y) * texGen.width * 3;
        for (int x = 0; x < texGen.width; ++x) {
          const SamplePoint sx = SplitCoordinate(static_cast<float>(r * cosines[x] + cx));
          const SamplePoint sy = SplitCoordinate(static_cast<float>(r * sines[x] + cy));
          sampler.Blend(o + 3 * x, sx.whole, sy.whole, RampOf(sx.fraction), RampOf(sy.fraction));
        }
      }
    });
  });
}

void erodeLayer(int32_t source, int32_t dest) {
  Extreme3x3(source, dest, [](uint8_t a, uint8_t b) { return a < b ? a : b; });
}

void dilateLayer(int32_t source, int32_t dest) {
  Extreme3x3(source, dest, [](uint8_t a, uint8_t b) { return a > b ? a : b; });
}
