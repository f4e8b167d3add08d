// ops_filter.cpp - filter operations (opcodes 30-39).
//
// invertLayer and woodLayer map each byte on its own and touch no other layer.
// The neighbourhood filters copy their source into layer 5 and compute from
// the source as it was (scratch.h), so any layer may be source and
// destination. The 3 x 3 filters are straight byte loops the compiler
// vectorises (in the plain and the wide build, kernels/build.h), except
// embossLayer, sharpenLayer and medianLayer, whose rows are kernels of the
// table (kernels/filter_plain.cpp, and filter_wide.cpp in AVX-512
// intrinsics); only the two border columns of each row take the wrapped
// path. They share their rows with the helper thread (parallel.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernels/kernels.h"
#include "kernels/walk3x3.h"
#include "ops.h"
#include "scratch.h"

namespace {

using Bytes = uint8_t* __restrict;
using Row = const uint8_t* __restrict;

// The 3 x 3 filters share their rows with the helper thread in two blocks (each
// further block costs more in hand-overs than it gains), or one below 64 rows.
int FilterBlockRows() { return std::max(32, texGen.height / 2); }

// One kernel for both builds, compiled for each.
void Filter3x3(int32_t source, int32_t dest, auto kernel) {
  RunCopyFirstByRows(source, dest, FilterBlockRows(),
                     [&](const uint8_t* src, uint8_t* out, int first, int last) {
                       RunKernel([&] { Walk3x3Rows(src, out, kernel, first, last); });
                     });
}

// A filter whose rows are a kernel of the set in use.
void FilterRows3x3(int32_t source, int32_t dest, Rows3x3Kernel* rows) {
  RunCopyFirstByRows(source, dest, FilterBlockRows(), rows);
}

// min(2e, 255) for e = |v|, in 16-bit lanes.
int16_t DoubledCapped(int16_t v) {
  const int16_t e = std::min<int16_t>(std::max<int16_t>(v, static_cast<int16_t>(-v)), 128);
  return std::min<int16_t>(static_cast<int16_t>(2 * e), 255);
}

// The kernel of blurLayer and edgeVLayer: column values u + 2m + d, then
// combine(left, centre, right) of those per byte.
auto CentreWeighted(auto combine) {
  return [combine](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    int16_t v[kChunk + 6];
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      Row up = u + start - 3, mid = m + start - 3, down = d + start - 3;
      ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i)
          v[i] = static_cast<int16_t>(up[i] + 2 * mid[i] + down[i]);
      });
      Bytes out = o + start;
      ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i) out[i] = combine(v[i], v[i + 3], v[i + 6]);
      });
    });
  };
}

// motionBlur's rows for a tent of at most 16 taps a side: the weighted sum
// of each byte's row neighbours (extended by r wrapped pixels at each end)
// is at most 255 x 16^2, so 16-bit lanes hold it, and for a sum n below 2^16
// and a divisor d up to 256 the single (n + 0.5) x (1 / d) is within 2^-15
// of n / d + 0.5 / d, which truncates to n div d.
inline void MotionBlurShort(const uint8_t* __restrict src, uint8_t* __restrict out, int r) {
  const int w = texGen.width;
  const size_t row = RowBytes();
  std::vector<uint8_t> extended((static_cast<size_t>(w) + 2 * r) * 3);
  std::vector<uint16_t> sums(row);
  uint8_t* __restrict ext = extended.data();
  uint16_t* __restrict acc = sums.data();
  const float reciprocal = 1.0f / static_cast<float>((r + 1) * (r + 1));
  for (int y = 0; y < texGen.height; ++y) {
    const uint8_t* s = src + y * row;
    if (r <= w) {
      std::memcpy(ext, s + 3 * (w - r), 3 * r);
      std::memcpy(ext + 3 * r, s, row);
      std::memcpy(ext + 3 * r + row, s, 3 * r);
    } else {
      for (int j = 0; j < w + 2 * r; ++j)
        std::memcpy(ext + 3 * j, s + 3 * ((j - r) & texGen.xMask), 3);
    }
    const uint8_t* centre = ext + 3 * r;
    for (size_t i = 0; i < row; ++i) acc[i] = static_cast<uint16_t>((r + 1) * centre[i]);
    for (int k = 1; k <= r; ++k) {
      const uint8_t *left = centre - 3 * k, *right = centre + 3 * k;
      const uint16_t weight = static_cast<uint16_t>(r + 1 - k);
      for (size_t i = 0; i < row; ++i)
        acc[i] = static_cast<uint16_t>(acc[i] + weight * (left[i] + right[i]));
    }
    uint8_t* o = out + y * row;
    for (size_t i = 0; i < row; ++i)
      o[i] = static_cast<uint8_t>(static_cast<int>((acc[i] + 0.5f) * reciprocal));
  }
}

// motionBlur's rows. A tent of half-width r is a box of r + 1 taps run
// twice, so along a wrapped row of width w, with r + 1 = q w + m:
//   sum(x) = q R (r + 1 + m) + Q(x - r),
// R the row sum, P(p) the sum of m bytes from p, Q(p) the sum of m P's from
// p. Sliding P and Q costs O(w) per row for any radius. `divide` maps a sum
// (of type Sum, wide enough for every sum) to its byte.
template <class Sum, class Divide>
void MotionBlurRows(const uint8_t* src, uint8_t* out, uint64_t r, Divide divide) {
  const uint64_t w = static_cast<uint64_t>(texGen.width);
  const uint64_t mask = static_cast<uint64_t>(texGen.xMask);
  const uint64_t taps = r + 1, q = taps / w, m = taps % w;
  const uint64_t start = (0 - r) & mask;
  for (int y = 0; y < texGen.height; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * RowBytes();
    uint8_t* o = out + static_cast<size_t>(y) * RowBytes();
    auto at = [&](uint64_t p) { return s + 3 * (p & mask); };
    // Per channel; unsigned wrap-around in the sliding updates cancels out.
    uint64_t rowSum[3] = {}, pa[3] = {}, pb[3], sumQ[3] = {};
    for (uint64_t p = 0; p < w; ++p)
      for (int c = 0; c < 3; ++c) rowSum[c] += at(p)[c];
    for (uint64_t k = 0; k < m; ++k)
      for (int c = 0; c < 3; ++c) pa[c] += at(start + k)[c];
    std::copy(pa, pa + 3, pb);
    for (uint64_t k = 0; k < m; ++k)
      for (int c = 0; c < 3; ++c) {
        sumQ[c] += pb[c];
        pb[c] += at(start + k + m)[c] - at(start + k)[c];
      }
    Sum base[3];
    for (int c = 0; c < 3; ++c) base[c] = static_cast<Sum>(q * rowSum[c]) * (taps + m);
    for (uint64_t x = 0, p = start; x < w; ++x, ++p) {
      const uint8_t *leave = at(p), *enter = at(p + m), *ahead = at(p + 2 * m);
      for (int c = 0; c < 3; ++c) {
        o[3 * x + c] = divide(base[c] + sumQ[c]);
        sumQ[c] += pb[c] - pa[c];
        pa[c] += static_cast<uint64_t>(enter[c]) - leave[c];
        pb[c] += static_cast<uint64_t>(ahead[c]) - enter[c];
      }
    }
  }
}

// makeTilable's rows: per row the weights of each byte (a, t; a 0 marks the
// disc, which is not written: a is at least 0.25 elsewhere), the sums of the
// three mirrored bytes, then the blend. Sizes up to 4096 keep the squares
// below 2^24 and every blend below 1.61e9 in magnitude (a border beyond the
// middle makes k negative, and then 1 - a and -3 t are at most
// 0.75 (cx^2 + cy^2)), so 32-bit integers hold them.
inline void TilableRows(const uint8_t* __restrict s, uint8_t* __restrict out, float r2, float k,
                        float* __restrict a, float* __restrict t, uint16_t* __restrict pairs,
                        uint16_t* __restrict mirrors) {
  const int w = texGen.width, h = texGen.height;
  const int cx = w / 2, cy = h / 2;
  const size_t row = RowBytes();
  for (int y = 0; y < h; ++y) {
    const int32_t dy2 = (y - cy) * (y - cy);
    for (int x = 0; x < w; ++x) {
      const int32_t squares = (x - cx) * (x - cx) + dy2;
      const float d = static_cast<float>(static_cast<double>(squares) - r2);
      const float ramp = static_cast<float>(static_cast<double>(d) * k);
      // Both sides worked out, then chosen: selects the compiler vectorises.
      const float slope = static_cast<float>(1.0 - ramp),
                  third = static_cast<float>(ramp * 0.333333);
      const bool flat = ramp > 0.75f;
      const float pixelA = d <= 0 ? 0.0f : flat ? 0.25f : slope, pixelT = flat ? 0.25f : third;
      for (int c = 0; c < 3; ++c) {
        a[3 * x + c] = pixelA;
        t[3 * x + c] = pixelT;
      }
    }
    const uint8_t* here = s + y * row;
    const uint8_t* across = s + (h - 1 - y) * row;
    for (size_t i = 0; i < row; ++i) pairs[i] = static_cast<uint16_t>(here[i] + across[i]);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        mirrors[3 * x + c] = static_cast<uint16_t>(pairs[3 * (w - 1 - x) + c] + across[3 * x + c]);
    uint8_t* o = out + y * row;
    for (size_t i = 0; i < row; ++i) {
      const double v = static_cast<double>(here[i]) * a[i] + static_cast<double>(mirrors[i]) * t[i];
      o[i] = a[i] == 0.0f ? o[i] : static_cast<uint8_t>(static_cast<int32_t>(v));
    }
  }
}

// The pixel-wise filters' loops; `out` may be `in`.
inline void InvertBytes(const uint8_t* in, uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(255 - in[i]);
}

// Eight bytes at a time: shift the word, then mask off the bits that
// crossed into a neighbouring byte.
inline void RotateBytes(const uint8_t* in, uint8_t* out, size_t n, unsigned left, unsigned right) {
  const uint64_t ones = 0x0101010101010101u;
  const uint64_t keepLeft = ones * ((0xFFu << left) & 0xFFu);
  const uint64_t keepRight = ones * (0xFFu >> right);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, in + i, 8);
    v = ((v << left) & keepLeft) | ((v >> right) & keepRight);
    std::memcpy(out + i, &v, 8);
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>((in[i] << left) | (in[i] >> right));
}

}  // namespace

void invertLayer(int32_t source, int32_t dest) {
  const uint8_t* in = texGen.layers[source];
  uint8_t* out = texGen.layers[dest];
  RunKernel([&] { InvertBytes(in, out, TexLayerBytes()); });
}

void woodLayer(int32_t source, int32_t dest, int32_t shift) {
  // Of a byte shifted by 8 or more nothing is left in the low 8 bits, so both
  // counts stop at 8.
  const unsigned left = std::min(static_cast<uint32_t>(shift) & 31u, 8u);
  const unsigned right = std::min((8u - static_cast<uint32_t>(shift)) & 31u, 8u);
  const uint8_t* in = texGen.layers[source];
  uint8_t* out = texGen.layers[dest];
  RunKernel([&] { RotateBytes(in, out, TexLayerBytes(), left, right); });
}

void blurLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, CentreWeighted([](int16_t left, int16_t centre, int16_t right) {
              return static_cast<uint8_t>((left + 2 * centre + right) >> 4);
            }));
}

void sharpenLayer(int32_t source, int32_t dest) {
  FilterRows3x3(source, dest, texKernels->sharpenRows);
}

void embossLayer(int32_t source, int32_t dest) {
  FilterRows3x3(source, dest, texKernels->embossRows);
}

void edgeHLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row, Row d, ptrdiff_t n) {
    int16_t v[kChunk + 6];  // above - below
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      Row up = u + start - 3, down = d + start - 3;
      ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i) v[i] = static_cast<int16_t>(up[i] - down[i]);
      });
      Bytes out = o + start;
      ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i)
          out[i] = static_cast<uint8_t>(
              DoubledCapped(static_cast<int16_t>(v[i] + 2 * v[i + 3] + v[i + 6])));
      });
    });
  });
}

void edgeVLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, CentreWeighted([](int16_t left, int16_t, int16_t right) {
              return static_cast<uint8_t>(DoubledCapped(static_cast<int16_t>(left - right)));
            }));
}

void medianLayer(int32_t source, int32_t dest) {
  FilterRows3x3(source, dest, texKernels->medianRows);
}

void motionBlur(int32_t source, int32_t dest, int32_t radius) {
  // The loader refuses negative radii; a direct caller gets a plain copy.
  const uint64_t r = static_cast<uint64_t>(std::max(radius, 0));
  RunCopyFirst(source, dest, [r](uint8_t* out) {
    const uint8_t* src = texGen.layers[kTexScratchLayer];
    const uint64_t taps = r + 1;
    if (taps <= 16) {
      RunKernel([&] { MotionBlurShort(src, out, static_cast<int>(r)); });
      return;
    }
    // Up to 2^22 taps every sum is below 2^52: 64-bit sums, and the quotient
    // from the reciprocal as a double, put right by a comparison each way
    // (it is off by at most one). Beyond, 128-bit sums and division.
    if (taps <= (uint64_t{1} << 22)) {
      const uint64_t divisor = taps * taps;
      const double reciprocal = 1.0 / static_cast<double>(divisor);
      MotionBlurRows<uint64_t>(src, out, r, [divisor, reciprocal](uint64_t sum) {
        uint64_t quotient = static_cast<uint64_t>(static_cast<double>(sum) * reciprocal);
        quotient -= quotient * divisor > sum;
        quotient += (quotient + 1) * divisor <= sum;
        return static_cast<uint8_t>(quotient);
      });
    } else {
      const unsigned __int128 divisor = static_cast<unsigned __int128>(taps) * taps;
      MotionBlurRows<unsigned __int128>(src, out, r, [divisor](unsigned __int128 sum) {
        return static_cast<uint8_t>(sum / divisor);
      });
    }
  });
}

void makeTilable(int32_t source, int32_t dest, int32_t border) {
  RunCopyFirst(source, dest, [border](uint8_t* out) {
    const int cx = texGen.width / 2, cy = texGen.height / 2;
    const int32_t r =
        static_cast<int32_t>(static_cast<uint32_t>(cx) - static_cast<uint32_t>(border));
    const float r2 = static_cast<float>(static_cast<double>(r) * r);
    float k = static_cast<float>(static_cast<double>(cx) * cy - r2);
    k = k != 0 ? static_cast<float>(0.75 / k) : 75000.0f;
    std::vector<float> a(RowBytes()), t(RowBytes());
    std::vector<uint16_t> pairs(RowBytes()), mirrors(RowBytes());
    RunKernel([&] {
      TilableRows(texGen.layers[kTexScratchLayer], out, r2, k, a.data(), t.data(), pairs.data(),
                  mirrors.data());
    });
  });
}
