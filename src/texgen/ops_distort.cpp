// ops_distort.cpp - distortion operations (opcodes 40-51).
//
// sineDistort, twirlLayer, tunnelDistort, sculptureLayer, erodeLayer and
// dilateLayer copy their source into layer 5 first; mapDistort, tileLayer,
// noiseDistort, moveDistort and logPolLayer build their result in layer 5 and
// copy it out (scratch.h). kaleidLayer works on the destination directly.
// Values named single in the formulas are rounded to float where they are
// assigned; everything else is double. Every coordinate is wrapped with the
// masks, so any displacement, however large, stays inside the layer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ops.h"
#include "scratch.h"

namespace {

using Bytes = uint8_t* __restrict;
using Row = const uint8_t* __restrict;

constexpr float kSculptureScale = 40.5845108f;  // 255 / (2 pi)

void Put(uint8_t* out, int x, int y, Rgb p) {
  uint8_t* o = out + (static_cast<size_t>(y) * texGen.width + x) * 3;
  o[0] = p.r;
  o[1] = p.g;
  o[2] = p.b;
}

uint8_t SculptureByte(int gx, int gy) {
  if (gx == 0) return gy > 0 ? 196 : gy == 0 ? 128 : 64;
  const float angle = static_cast<float>(std::atan(static_cast<double>(gy) / gx));
  const double scaled = static_cast<double>(angle) * kSculptureScale;
  return static_cast<uint8_t>(TexTrunc(gx > 0 ? scaled + 127.5 : scaled));
}

// Smallest (erode) or largest (dilate) of each column of three, then of
// three neighbouring columns.
template <class Pick>
void Extreme3x3(int32_t source, int32_t dest, Pick pick) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    Walk3x3(texGen.layers[kTexScratchLayer], out, [&](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
      uint8_t v[kChunk + 6];
      ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
        for (ptrdiff_t i = 0, j = start - 3; i < len + 6; ++i, ++j) v[i] = pick(pick(u[j], m[j]), d[j]);
        const uint8_t *left = v, *centre = v + 3, *right = v + 6;
        uint8_t* run = o + start;
        for (ptrdiff_t i = 0; i < len; ++i) run[i] = pick(pick(left[i], centre[i]), right[i]);
      });
    });
  });
}

}  // namespace

void sineDistort(int32_t source, int32_t dest, float rowFrequency, float xAmplitude,
                 float columnFrequency, float yAmplitude) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    std::vector<double> columnShift(texGen.width);
    for (int x = 0; x < texGen.width; ++x)
      columnShift[x] = std::sin(x * static_cast<double>(columnFrequency)) * yAmplitude;
    for (int y = 0; y < texGen.height; ++y) {
      const double rowShift = std::sin(y * static_cast<double>(rowFrequency)) * xAmplitude;
      for (int x = 0; x < texGen.width; ++x) {
        const float sx = static_cast<float>(x + rowShift);
        const float sy = static_cast<float>(y + columnShift[x]);
        Put(out, x, y, SampleLayer(kTexScratchLayer, sx, sy));
      }
    }
  });
}

void twirlLayer(int32_t source, int32_t dest, float strength, float radiusScale) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    const int w = texGen.width, h = texGen.height;
    const int cx = w / 2, cy = h / 2;
    const float c = static_cast<float>(
        1.0 / (static_cast<double>(radiusScale) * std::sqrt(2.0 * w * h)));
    const uint8_t* scratch = texGen.layers[kTexScratchLayer];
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
        for (int x = 0; x < w; ++x) {
          const int adx = std::abs(x - cx);
          if (!inside[adx]) {
            const uint8_t* s = scratch + (static_cast<size_t>(y) * w + x) * 3;
            Put(out, x, y, Rgb{s[0], s[1], s[2]});
            continue;
          }
          const float dx = static_cast<float>(x - cx);
          const double co = cosines[adx], si = sines[adx];
          const float sx = static_cast<float>(static_cast<double>(dx) * co - static_cast<double>(dy) * si + cx);
          const float sy = static_cast<float>(static_cast<double>(dx) * si + static_cast<double>(dy) * co + cy);
          Put(out, x, y, SampleLayer(kTexScratchLayer, sx, sy));
        }
      }
    }
  });
}

void mapDistort(int32_t source, int32_t map, int32_t dest, float xFactor, float yFactor) {
  const bool readsScratch = source == kTexScratchLayer || map == kTexScratchLayer;
  RunBuildInScratch(readsScratch, dest, [&](uint8_t* out) {
    const uint8_t* m = texGen.layers[map];
    for (int y = 0; y < texGen.height; ++y) {
      for (int x = 0; x < texGen.width; ++x) {
        const uint8_t* p = m + (static_cast<size_t>(y) * texGen.width + x) * 3;
        const int v = std::max({p[0], p[1], p[2]});
        const float ox = static_cast<float>(v * static_cast<double>(xFactor));
        const float oy = static_cast<float>(v * static_cast<double>(yFactor));
        Put(out, x, y, SampleLayer(source, x + static_cast<double>(ox), y + static_cast<double>(oy)));
      }
    }
  });
}

void tileLayer(int32_t source, int32_t dest) {
  RunBuildInScratch(source == kTexScratchLayer, dest, [&](uint8_t* out) {
    const uint8_t* src = texGen.layers[source];
    const size_t row = RowBytes();
    for (int y = 0; y < texGen.height; ++y) {
      const uint8_t* top = src + static_cast<size_t>((2 * y) & texGen.yMask) * row;
      const uint8_t* bottom = top + row;
      uint8_t* o = out + static_cast<size_t>(y) * row;
      for (int x = 0; x < texGen.width; ++x) {
        const size_t p = static_cast<size_t>((2 * x) & texGen.xMask) * 3;
        for (int c = 0; c < 3; ++c)
          o[3 * x + c] = static_cast<uint8_t>(
              (top[p + c] + top[p + 3 + c] + bottom[p + c] + bottom[p + 3 + c]) >> 2);
      }
    }
  });
}

void noiseDistort(int32_t source, int32_t dest, int32_t seed, int32_t amount) {
  texGen.texSeed = static_cast<uint32_t>(seed);
  const uint32_t shift = (16u - static_cast<uint32_t>(amount)) & 31u;
  RunBuildInScratch(source == kTexScratchLayer, dest, [&](uint8_t* out) {
    const uint32_t xMask = static_cast<uint32_t>(texGen.xMask);
    const uint32_t yMask = static_cast<uint32_t>(texGen.yMask);
    const uint8_t* src = texGen.layers[source];
    for (uint32_t y = 0; y < static_cast<uint32_t>(texGen.height); ++y) {
      for (uint32_t x = 0; x < static_cast<uint32_t>(texGen.width); ++x) {
        const uint32_t ox = (TexRandom() - 32767u) >> shift;
        const uint32_t oy = (TexRandom() - 32767u) >> shift;
        const uint8_t* s = src + (static_cast<size_t>((y + oy) & yMask) * texGen.width + ((x + ox) & xMask)) * 3;
        uint8_t* o = out + (static_cast<size_t>(y) * texGen.width + x) * 3;
        o[0] = s[0];
        o[1] = s[1];
        o[2] = s[2];
      }
    }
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
    const int w = texGen.width;
    const int cx = w / 2, cy = texGen.height / 2;
    const float k = static_cast<float>(w / (static_cast<double>(kTexPi) * 2));
    for (int y = 0; y < texGen.height; ++y) {
      for (int x = 0; x < w; ++x) {
        const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
        if (dx == 0) {
          // Same sample point as the pixel to the left, so the same pixel.
          uint8_t* o = out + (static_cast<size_t>(y) * w + x) * 3;
          std::memcpy(o, o - 3, 3);
          continue;
        }
        const float inv = static_cast<float>(1.0 / dx);
        const float angle = static_cast<float>(std::atan(static_cast<double>(dy) * inv));
        const float u = static_cast<float>(static_cast<double>(k) * angle + (dx > 0 ? cx : 0));
        const float v = static_cast<float>(
            std::fabs(std::cos(static_cast<double>(angle)) * depth * inv));
        Put(out, x, y, SampleLayer(kTexScratchLayer, u, v));
      }
    }
  });
}

void sculptureLayer(int32_t source, int32_t dest) {
  RunCopyFirst(source, dest, [](uint8_t* out) {
    Walk3x3(texGen.layers[kTexScratchLayer], out, [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
      for (ptrdiff_t i = 0; i < n; ++i) {
        const int gx = u[i - 3] + 2 * m[i - 3] + d[i - 3] - u[i + 3] - 2 * m[i + 3] - d[i + 3];
        const int gy = u[i - 3] + 2 * u[i] + u[i + 3] - d[i - 3] - 2 * d[i] - d[i + 3];
        o[i] = SculptureByte(gx, gy);
      }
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
    for (int y = 0; y < texGen.height; ++y) {
      const float r = static_cast<float>(std::exp(y * static_cast<double>(k)));
      for (int x = 0; x < texGen.width; ++x) {
        const float sx = static_cast<float>(r * cosines[x] + cx);
        const float sy = static_cast<float>(r * sines[x] + cy);
        Put(out, x, y, SampleLayer(source, sx, sy));
      }
    }
  });
}

void erodeLayer(int32_t source, int32_t dest) {
  Extreme3x3(source, dest, [](uint8_t a, uint8_t b) { return a < b ? a : b; });
}

void dilateLayer(int32_t source, int32_t dest) {
  Extreme3x3(source, dest, [](uint8_t a, uint8_t b) { return a > b ? a : b; });
}
