// hwl_kernels.h - the inner loops of reconstruction, written once over a lane
// count with GCC/clang vector extensions and instantiated for plain x86-64
// (2 lanes) and AVX2 (4 lanes); hwl_wide.cpp has the AVX-512 form. Every lane
// performs the same IEEE operations in the same order as the scalar rule, so
// all give identical doubles.
#pragma once

#include "hwl.h"
#include "hwl_pixels.h"

#include <bit>
#include <cstring>

#define HWL_INLINE inline __attribute__((always_inline))

// Four-lane vectors are only ever used inside AVX2 functions, after inlining.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace hwlk {

constexpr double r = kHwlSynthesis;
constexpr double wNear = 0.8;
constexpr double wFar = 0.2;

template <int kLanes>
struct Vec {
  typedef double V __attribute__((vector_size(8 * kLanes)));
  typedef long long M __attribute__((vector_size(8 * kLanes)));
  typedef int32_t I __attribute__((vector_size(4 * kLanes)));
  typedef int32_t H __attribute__((vector_size(8 * kLanes)));  // an M as 32-bit halves
  typedef uint8_t B __attribute__((vector_size(kLanes)));
};

template <typename V>
HWL_INLINE V Load(const double* p) {
  V v;
  memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
HWL_INLINE void Store(double* p, V v) {
  memcpy(p, &v, sizeof v);
}

// A vector conditional, so AVX2 builds get one blend instead of three logic ops.
template <typename V, typename M>
HWL_INLINE V Select(M mask, V yes, V no) {
  return mask ? yes : no;
}

// Inner pair k (1 <= k <= h-2). checkPrev2 is false when k = 1 and
// checkNext2 false when k = h-2: those tests then count as passed. When
// hi[k] = 0 the plain rule equals lo[k] * r, so "not smoothed" and "plain"
// share one expression.
HWL_INLINE void SmoothPair(double lm2, double lm1, double l0, double lp1, double lp2, double hm1,
                           double h0, double hp1, bool checkPrev2, bool checkNext2, double* even,
                           double* odd) {
  bool flat = h0 == 0;
  bool smoothEven = flat && hm1 == 0 && l0 != lp1 && (!checkNext2 || lp1 != lp2);
  bool smoothOdd = flat && hp1 == 0 && l0 != lm1 && (!checkPrev2 || lm1 != lm2);
  *even = smoothEven ? (wNear * l0 + wFar * lm1) * r : (l0 + h0) * r;
  *odd = smoothOdd ? (wNear * l0 + wFar * lp1) * r : (l0 - h0) * r;
}

// Pairs k0 .. k0+n-1, all inner, of one line: lo[j] points at low-pass value
// k0 + j - 2, hi[j] at high-pass value k0 + j - 1, each advancing by one per
// pair; lines the rule does not read may be null. Results go to even[x] and
// odd[x], or with kInterleave to even[2x] and even[2x + 1].
template <int kLanes, bool kCheckPrev2, bool kCheckNext2, bool kInterleave = false>
HWL_INLINE void SmoothRun(const double* const lo[5], const double* const hi[3], int n, double* even,
                          double* odd) {
  using V = typename Vec<kLanes>::V;
  using M = typename Vec<kLanes>::M;
  const double *lm2 = lo[0], *lm1 = lo[1], *l0 = lo[2], *lp1 = lo[3], *lp2 = lo[4];
  const double *hm1 = hi[0], *h0 = hi[1], *hp1 = hi[2];
  const V zero = {};
  int x = 0;
  for (; x + kLanes <= n; x += kLanes) {
    const V vl0 = Load<V>(l0 + x), vh0 = Load<V>(h0 + x);
    const M flat = vh0 == zero;
    V e = (vl0 + vh0) * r;
    V o = (vl0 - vh0) * r;
    // Always both forms: a branch on "any flat lane" mispredicts on real
    // detail, where zero and non-zero coefficients mix.
    const V vlm1 = Load<V>(lm1 + x), vlp1 = Load<V>(lp1 + x);
    M smoothEven = flat & (Load<V>(hm1 + x) == zero) & (vl0 != vlp1);
    M smoothOdd = flat & (Load<V>(hp1 + x) == zero) & (vl0 != vlm1);
    if (kCheckNext2) smoothEven &= vlp1 != Load<V>(lp2 + x);
    if (kCheckPrev2) smoothOdd &= vlm1 != Load<V>(lm2 + x);
    e = Select(smoothEven, (wNear * vl0 + wFar * vlm1) * r, e);
    o = Select(smoothOdd, (wNear * vl0 + wFar * vlp1) * r, o);
    if constexpr (!kInterleave) {
      Store(even + x, e);
      Store(odd + x, o);
    } else if constexpr (kLanes == 4) {
      // In-lane unpacks, then whole-half moves: four shuffles per 8 outputs.
      const V low = __builtin_shufflevector(e, o, 0, 4, 2, 6);
      const V high = __builtin_shufflevector(e, o, 1, 5, 3, 7);
      Store(even + 2 * x, V(__builtin_shufflevector(low, high, 0, 1, 4, 5)));
      Store(even + 2 * x + 4, V(__builtin_shufflevector(low, high, 2, 3, 6, 7)));
    } else {
      static_assert(kLanes == 2);
      Store(even + 2 * x, V(__builtin_shufflevector(e, o, 0, 2)));
      Store(even + 2 * x + 2, V(__builtin_shufflevector(e, o, 1, 3)));
    }
  }
  for (; x < n; ++x)
    SmoothPair(kCheckPrev2 ? lm2[x] : 0, lm1[x], l0[x], lp1[x], kCheckNext2 ? lp2[x] : 0, hm1[x],
               h0[x], hp1[x], kCheckPrev2, kCheckNext2, kInterleave ? &even[2 * x] : &even[x],
               kInterleave ? &even[2 * x + 1] : &odd[x]);
}

HWL_INLINE void PlainRun(const double* lo, const double* hi, int n, double* even, double* odd) {
  for (int x = 0; x < n; ++x) {
    even[x] = (lo[x] + hi[x]) * r;
    odd[x] = (lo[x] - hi[x]) * r;
  }
}

// Vertical synthesis of pair k of h across n columns (lo/hi as in SmoothRun).
template <int kLanes>
HWL_INLINE void SynthesiseColumns(const double* const lo[5], const double* const hi[3], int k,
                                  int h, int n, double* even, double* odd) {
  if (k == 0 || k == h - 1) PlainRun(lo[2], hi[1], n, even, odd);
  else if (k == 1 && k == h - 2) SmoothRun<kLanes, false, false>(lo, hi, n, even, odd);
  else if (k == 1) SmoothRun<kLanes, false, true>(lo, hi, n, even, odd);
  else if (k == h - 2) SmoothRun<kLanes, true, false>(lo, hi, n, even, odd);
  else SmoothRun<kLanes, true, true>(lo, hi, n, even, odd);
}

// Horizontal synthesis of one row: lo = in[0, h), hi = in[h, 2h); pair k
// goes to out[2k] and out[2k + 1].
template <int kLanes>
HWL_INLINE void SynthesiseRow(const double* in, int h, double* out) {
  const double* lo = in;
  const double* hi = in + h;
  if (h <= 0) return;
  out[0] = (lo[0] + hi[0]) * r;
  out[1] = (lo[0] - hi[0]) * r;
  if (h >= 3)
    SmoothPair(0, lo[0], lo[1], lo[2], h > 3 ? lo[3] : 0, hi[0], hi[1], hi[2], false, h > 3,
               &out[2], &out[3]);
  if (h >= 5) {
    const double* l[5] = {lo, lo + 1, lo + 2, lo + 3, lo + 4};
    const double* m[3] = {hi + 1, hi + 2, hi + 3};
    SmoothRun<kLanes, true, true, true>(l, m, h - 4, out + 4, nullptr);
  }
  if (h >= 4) {
    const int k = h - 2;
    SmoothPair(lo[k - 2], lo[k - 1], lo[k], lo[k + 1], 0, hi[k - 1], hi[k], hi[k + 1], true, false,
               &out[2 * k], &out[2 * k + 1]);
  }
  if (h >= 2) {
    const int k = h - 1;
    out[2 * k] = (lo[k] + hi[k]) * r;
    out[2 * k + 1] = (lo[k] - hi[k]) * r;
  }
}

template <typename T>
HWL_INLINE void ScaleRow(const T* in, double factor, int n, double* out) {
  for (int x = 0; x < n; ++x) out[x] = in[x] * factor;
}

// PackByte on every lane, left in the low byte of the lane's 64 bits: 0 for
// v <= 0 or NaN, 255 for v >= 255, else the nearest integer with halves to
// even. For 0 <= v <= 255 the double v + 2^52 holds that integer in its low
// mantissa bits and zeros above them up to bit 52.
template <int kLanes>
HWL_INLINE typename Vec<kLanes>::M PackLanes(typename Vec<kLanes>::V v) {
  using V = typename Vec<kLanes>::V;
  using M = typename Vec<kLanes>::M;
  const V zero = {}, top = zero + 255.0, big = zero + 4503599627370496.0;
  v = Select<V, M>(v > zero, v, zero);
  v = Select<V, M>(v >= top, top, v);
  return reinterpret_cast<M>(v + big);
}

// The low 32 bits of every 64-bit lane (one permute rather than a generic
// narrowing).
template <int kLanes>
HWL_INLINE typename Vec<kLanes>::I LowHalves(typename Vec<kLanes>::M m) {
  const typename Vec<kLanes>::H h = reinterpret_cast<typename Vec<kLanes>::H>(m);
  if constexpr (kLanes == 4) {
    return __builtin_shufflevector(h, h, 0, 2, 4, 6);
  } else {
    static_assert(kLanes == 2);
    return __builtin_shufflevector(h, h, 0, 2);
  }
}

template <int kLanes>
HWL_INLINE void PackBgrRow(const double* y, const double* u, const double* v, int n, uint8_t* out) {
  using V = typename Vec<kLanes>::V;
  using M = typename Vec<kLanes>::M;
  using I = typename Vec<kLanes>::I;
  int x = 0;
  for (; x + kLanes <= n; x += kLanes) {
    const V vy = Load<V>(y + x), vu = Load<V>(u + x), vv = Load<V>(v + x);
    const V red = vy + kRV * vv;
    const V blue = vy + kBU * vu;
    const V green = (vy - 0.3 * red - 0.11 * blue) * kG;
    // Bits 8 to 31 of each packed lane are 0, so the shifted lanes do not
    // overlap below bit 32.
    const M wide =
        PackLanes<kLanes>(blue) | PackLanes<kLanes>(green) << 8 | PackLanes<kLanes>(red) << 16;
    const I pixel = LowHalves<kLanes>(wide);
    if constexpr (std::endian::native == std::endian::little) {
      memcpy(out + 4 * x, &pixel, sizeof pixel);
    } else {
      for (int j = 0; j < kLanes; ++j) {
        const uint32_t p = static_cast<uint32_t>(pixel[j]);
        const uint8_t bytes[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 0};
        memcpy(out + 4 * (x + j), bytes, 4);
      }
    }
  }
  for (; x < n; ++x) {
    double red, green, blue;
    YuvToRgb(y[x], u[x], v[x], &red, &green, &blue);
    const uint8_t bytes[4] = {PackByte(blue), PackByte(green), PackByte(red), 0};
    memcpy(out + 4 * x, bytes, 4);
  }
}

template <int kLanes>
HWL_INLINE void PackGreyRow(const double* in, int n, uint8_t* out) {
  using V = typename Vec<kLanes>::V;
  using B = typename Vec<kLanes>::B;
  int x = 0;
  for (; x + kLanes <= n; x += kLanes) {
    const B bytes = __builtin_convertvector(PackLanes<kLanes>(Load<V>(in + x)), B);
    memcpy(out + x, &bytes, sizeof bytes);
  }
  for (; x < n; ++x) out[x] = PackByte(in[x]);
}

}  // namespace hwlk
