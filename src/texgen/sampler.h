// sampler.h - SampleLayer for the distortion loops: the same bytes, inline,
// with the weights of a fraction reusable and the blend worked on the three
// channels at once (lanes of doubles, products and sums in the order of
// BlendRgb). Reads each pixel as a 4-byte word; InitLayers leaves room for
// that after every layer.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "texgen.h"

// TexTrunc with the common case inline.
inline int32_t SampleTrunc(double v) {
  if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
  return TexTrunc(v);
}

// The whole part and the single fraction SampleLayer takes from a coordinate.
struct SamplePoint {
  int32_t whole;
  float fraction;
};

inline SamplePoint SplitCoordinate(double v) {
  const int32_t whole = SampleTrunc(v);
  return {whole, static_cast<float>(v - whole)};
}

// The ramp without a library call, for eight fractions at once, where that
// is certain to give the same single; `sure` marks those lanes. (1 - cos X)
// / 2 is sin^2(X / 2), and X / 2 is exact: the series for sin up to y^23 on
// [0, pi / 2] comes within 2^-47 of the true value, rounding included, and
// the library's cos, the difference and the halving add under 2^-52. So the
// double the formula rounds lies within kRampSlack of g, and where
// g - kRampSlack and g + kRampSlack round to the same single, that single is
// the formula's. Fractions below 2^-8 in magnitude (whose singles are too
// fine for the slack), above 1 (out of the series' range) and NaN are left
// to the library. Tests compare it with RampOf for every single from
// 2^-8 to 1.
using RampDoubles = double __attribute__((vector_size(64)));
using RampFloats = float __attribute__((vector_size(32)));
using RampLanes = int32_t __attribute__((vector_size(32)));
using RampWideLanes = int64_t __attribute__((vector_size(64)));

inline void FastRamps(const float* fractions, float* ramps, RampLanes& sure) {
  constexpr double kRampSlack = 0x1p-45;
  RampFloats f;
  std::memcpy(&f, fractions, sizeof f);
  const RampDoubles d = __builtin_convertvector(f, RampDoubles);
  const RampDoubles a = d < 0.0 ? -d : d;
  const RampDoubles y = a * static_cast<double>(kTexPi) * 0.5, y2 = y * y;
  RampDoubles p =
      y2 * (-1.0 / 25852016738884976640000.0) + 1.0 / 51090942171709440000.0;  // 1/21! - y2/23!
  p = p * y2 - 1.0 / 121645100408832000.0;
  p = p * y2 + 1.0 / 355687428096000.0;
  p = p * y2 - 1.0 / 1307674368000.0;
  p = p * y2 + 1.0 / 6227020800.0;
  p = p * y2 - 1.0 / 39916800.0;
  p = p * y2 + 1.0 / 362880.0;
  p = p * y2 - 1.0 / 5040.0;
  p = p * y2 + 1.0 / 120.0;
  p = p * y2 - 1.0 / 6.0;
  const RampDoubles sine = p * y2 * y + y, g = sine * sine;
  const RampFloats low = __builtin_convertvector(g - kRampSlack, RampFloats);
  const RampFloats high = __builtin_convertvector(g + kRampSlack, RampFloats);
  const RampWideLanes inRange = (a >= 0x1p-8) & (a <= 1.0);
  sure = __builtin_convertvector(inRange, RampLanes) & (low == high);
  std::memcpy(ramps, &low, sizeof low);
}

// CosineRamp remembered for the last fraction, for loops along which a
// fraction repeats. All zeros is a valid start: the ramp of +0 is +0.
struct RampMemo {
  uint32_t bits = 0;
  float ramp = 0;

  float Of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    if (b != bits) {
      bits = b;
      ramp = RampOf(f);
    }
    return ramp;
  }
};

// RampOf for n fractions: eight at a time without the library where that is
// sure, the library for the rest.
inline void RampsOf(const float* __restrict fractions, float* __restrict ramps, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    RampLanes sure;
    FastRamps(fractions + i, ramps + i, sure);
    uint64_t halves[4];
    std::memcpy(halves, &sure, sizeof halves);
    if ((halves[0] & halves[1] & halves[2] & halves[3]) == ~uint64_t{0}) continue;
    for (int k = 0; k < 8; ++k)
      if (!sure[k]) ramps[i + k] = RampOf(fractions[i + k]);
  }
  for (; i < n; ++i) ramps[i] = RampOf(fractions[i]);
}

struct LayerSampler {
  using Doubles = double __attribute__((vector_size(32)));
  using Ints = int32_t __attribute__((vector_size(16)));
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  using Shorts8 = uint16_t __attribute__((vector_size(16)));

  const uint8_t* pixels;
  size_t width;
  uint32_t xMask, yMask;

  explicit LayerSampler(int layer)
      : pixels(texGen.layers[layer]),
        width(static_cast<size_t>(texGen.width)),
        xMask(static_cast<uint32_t>(texGen.xMask)),
        yMask(static_cast<uint32_t>(texGen.yMask)) {}

  // BlendRgb of the pixels at (x, y), (x + 1, y), (x, y + 1) and
  // (x + 1, y + 1), wrapped, with the ramps wx and wy; the three bytes go to out.
  void Blend(uint8_t* out, int32_t x, int32_t y, float wx, float wy) const {
    const uint32_t x0 = static_cast<uint32_t>(x) & xMask,
                   x1 = (static_cast<uint32_t>(x) + 1u) & xMask;
    const uint32_t y0 = static_cast<uint32_t>(y) & yMask,
                   y1 = (static_cast<uint32_t>(y) + 1u) & yMask;
    const uint8_t* row0 = pixels + y0 * width * 3;
    const uint8_t* row1 = pixels + y1 * width * 3;
    const double ax = 1.0 - wx, ay = 1.0 - wy;
    const double w00 = static_cast<float>(ax * ay);
    const double w10 = static_cast<float>(wx * ay);
    const double w01 = static_cast<float>(ax * wy);
    const double w11 = static_cast<float>(static_cast<double>(wx) * wy);
    const Doubles p00 = __builtin_convertvector(Load(row0 + 3 * x0), Doubles);
    const Doubles p10 = __builtin_convertvector(Load(row0 + 3 * x1), Doubles);
    const Doubles p01 = __builtin_convertvector(Load(row1 + 3 * x0), Doubles);
    const Doubles p11 = __builtin_convertvector(Load(row1 + 3 * x1), Doubles);
    Doubles sum = p00 * w00 + p10 * w10;
    sum = sum + p01 * w01;
    sum = sum + p11 * w11;
    // In range or NaN (whose low byte comes out 0, as in TexTrunc).
    const Ints v = __builtin_convertvector(sum, Ints);
    out[0] = static_cast<uint8_t>(v[0]);
    out[1] = static_cast<uint8_t>(v[1]);
    out[2] = static_cast<uint8_t>(v[2]);
  }

  // Lane 3 holds the next pixel's first byte and is never used. Two
  // interleaves with zeros widen the bytes (punpcklbw, punpcklwd).
  static Ints Load(const uint8_t* p) {
    Bytes16 bytes = {};
    std::memcpy(&bytes, p, 4);
    const Bytes16 pairs = __builtin_shufflevector(bytes, Bytes16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4,
                                                  20, 5, 21, 6, 22, 7, 23);
    const Shorts8 words = std::bit_cast<Shorts8>(pairs);
    return std::bit_cast<Ints>(
        Shorts8{__builtin_shufflevector(words, Shorts8{}, 0, 8, 1, 9, 2, 10, 3, 11)});
  }
};
