// hwl_wide.cpp - the AVX-512 build of the reconstruction kernels, eight
// doubles a vector. The smoothing rule's tests become mask registers and the
// smoothed values are computed under those masks; row ends use masked loads
// and stores instead of a scalar tail. Every lane performs the IEEE operations
// of the scalar rule in its order, so the doubles equal the other builds'.
#include "hwl_wide.h"

#if defined(__x86_64__)

#include "hwl_kernels.h"

// GCC 12 reports its own intrinsic headers' placeholder vectors as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#define WIDE_INLINE HWL_TARGET_AVX512 inline __attribute__((always_inline))

namespace {

// Lanes x .. x+7 of a row of n, masked past its end.
WIDE_INLINE __mmask8 Tail(int x, int n) {
  return n - x >= 8 ? __mmask8(0xff) : __mmask8((1u << (n - x)) - 1);
}

WIDE_INLINE __m512d LoadLanes(const double* p, __mmask8 m) { return _mm512_maskz_loadu_pd(m, p); }

WIDE_INLINE __m512d Splat(double v) { return _mm512_set1_pd(v); }

// The rule of SmoothRun in hwl_kernels.h on eight lanes: "==" tests are
// ordered (false on NaN) and "!=" tests unordered (true on NaN), as in C.
template <bool kCheckPrev2, bool kCheckNext2, bool kInterleave>
WIDE_INLINE void SmoothRun(const double* const lo[5], const double* const hi[3], int n,
                           double* even, double* odd) {
  const double *lm2 = lo[0], *lm1 = lo[1], *l0 = lo[2], *lp1 = lo[3], *lp2 = lo[4];
  const double *hm1 = hi[0], *h0 = hi[1], *hp1 = hi[2];
  const __m512d zero = _mm512_setzero_pd(), r = Splat(hwlk::r), wNear = Splat(hwlk::wNear),
                wFar = Splat(hwlk::wFar);
  const __m512i first = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
  const __m512i second = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
  for (int x = 0; x < n; x += 8) {
    const __mmask8 m = Tail(x, n);
    const __m512d vl0 = LoadLanes(l0 + x, m), vh0 = LoadLanes(h0 + x, m);
    const __m512d vlm1 = LoadLanes(lm1 + x, m), vlp1 = LoadLanes(lp1 + x, m);
    const __mmask8 flat = _mm512_cmp_pd_mask(vh0, zero, _CMP_EQ_OQ);
    __mmask8 smoothEven = _mm512_mask_cmp_pd_mask(flat, LoadLanes(hm1 + x, m), zero, _CMP_EQ_OQ);
    __mmask8 smoothOdd = _mm512_mask_cmp_pd_mask(flat, LoadLanes(hp1 + x, m), zero, _CMP_EQ_OQ);
    smoothEven = _mm512_mask_cmp_pd_mask(smoothEven, vl0, vlp1, _CMP_NEQ_UQ);
    smoothOdd = _mm512_mask_cmp_pd_mask(smoothOdd, vl0, vlm1, _CMP_NEQ_UQ);
    if (kCheckNext2)
      smoothEven = _mm512_mask_cmp_pd_mask(smoothEven, vlp1, LoadLanes(lp2 + x, m), _CMP_NEQ_UQ);
    if (kCheckPrev2)
      smoothOdd = _mm512_mask_cmp_pd_mask(smoothOdd, vlm1, LoadLanes(lm2 + x, m), _CMP_NEQ_UQ);
    const __m512d nearPart = _mm512_mul_pd(wNear, vl0);
    __m512d e = _mm512_mul_pd(_mm512_add_pd(vl0, vh0), r);
    __m512d o = _mm512_mul_pd(_mm512_sub_pd(vl0, vh0), r);
    e = _mm512_mask_mul_pd(e, smoothEven, _mm512_add_pd(nearPart, _mm512_mul_pd(wFar, vlm1)), r);
    o = _mm512_mask_mul_pd(o, smoothOdd, _mm512_add_pd(nearPart, _mm512_mul_pd(wFar, vlp1)), r);
    if constexpr (kInterleave) {
      const __m512d a = _mm512_permutex2var_pd(e, first, o);
      const __m512d b = _mm512_permutex2var_pd(e, second, o);
      // Lane j goes to outputs 2j and 2j + 1.
      const uint32_t outputs = n - x >= 8 ? 0xffff : (1u << (2 * (n - x))) - 1;
      _mm512_mask_storeu_pd(even + 2 * x, __mmask8(outputs), a);
      _mm512_mask_storeu_pd(even + 2 * x + 8, __mmask8(outputs >> 8), b);
    } else {
      _mm512_mask_storeu_pd(even + x, m, e);
      _mm512_mask_storeu_pd(odd + x, m, o);
    }
  }
}

WIDE_INLINE void PlainRun(const double* lo, const double* hi, int n, double* even, double* odd) {
  const __m512d r = Splat(hwlk::r);
  for (int x = 0; x < n; x += 8) {
    const __mmask8 m = Tail(x, n);
    const __m512d l = LoadLanes(lo + x, m), h = LoadLanes(hi + x, m);
    _mm512_mask_storeu_pd(even + x, m, _mm512_mul_pd(_mm512_add_pd(l, h), r));
    _mm512_mask_storeu_pd(odd + x, m, _mm512_mul_pd(_mm512_sub_pd(l, h), r));
  }
}

WIDE_INLINE void SynthesiseColumns(const double* const lo[5], const double* const hi[3], int k,
                                   int h, int n, double* even, double* odd) {
  if (k == 0 || k == h - 1) PlainRun(lo[2], hi[1], n, even, odd);
  else if (k == 1 && k == h - 2) SmoothRun<false, false, false>(lo, hi, n, even, odd);
  else if (k == 1) SmoothRun<false, true, false>(lo, hi, n, even, odd);
  else if (k == h - 2) SmoothRun<true, false, false>(lo, hi, n, even, odd);
  else SmoothRun<true, true, false>(lo, hi, n, even, odd);
}

// As hwlk::SynthesiseRow: the first two and last two pairs by the scalar
// rule, the inner pairs eight at a time.
WIDE_INLINE void SynthesiseRow(const double* in, int h, double* out) {
  const double* lo = in;
  const double* hi = in + h;
  if (h < 5) return hwlk::SynthesiseRow<2>(in, h, out);
  out[0] = (lo[0] + hi[0]) * hwlk::r;
  out[1] = (lo[0] - hi[0]) * hwlk::r;
  hwlk::SmoothPair(0, lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], false, true, &out[2],
                   &out[3]);
  const double* l[5] = {lo, lo + 1, lo + 2, lo + 3, lo + 4};
  const double* m[3] = {hi + 1, hi + 2, hi + 3};
  SmoothRun<true, true, true>(l, m, h - 4, out + 4, nullptr);
  const int k = h - 2;
  hwlk::SmoothPair(lo[k - 2], lo[k - 1], lo[k], lo[k + 1], 0, hi[k - 1], hi[k], hi[k + 1], true,
                   false, &out[2 * k], &out[2 * k + 1]);
  out[2 * k + 2] = (lo[k + 1] + hi[k + 1]) * hwlk::r;
  out[2 * k + 3] = (lo[k + 1] - hi[k + 1]) * hwlk::r;
}

// Byte of eight samples, as PackByte: NaN and v <= 0 give 0 (max returns
// its second operand for NaN), v >= 255 gives 255, the rest round to
// nearest, halves to even, in the default rounding mode.
WIDE_INLINE __m256i PackLanes(__m512d v) {
  v = _mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), Splat(255));
  return _mm512_cvtpd_epi32(v);
}

}  // namespace

void WidePair(const StageRows& s, const PairInput& in, int k, double* out0, double* out1) {
  const int hw = s.hw;
  SynthesiseColumns(in.loLeft, in.hiLeft, k, s.hh, hw, s.even, s.odd);
  SynthesiseColumns(in.loRight, in.hiRight, k, s.hh, hw, s.even + hw, s.odd + hw);
  SynthesiseRow(s.even, hw, out0);
  SynthesiseRow(s.odd, hw, out1);
}

void WideScale(const StageSource& src, size_t at, int n, double* out) {
  const __m512d factor = Splat(src.factor);
  if (src.real) {
    for (int x = 0; x < n; x += 8) {
      const __mmask8 m = Tail(x, n);
      _mm512_mask_storeu_pd(out + x, m, _mm512_mul_pd(LoadLanes(src.real + at + x, m), factor));
    }
    return;
  }
  const int16_t* in = src.integer + at;
  for (int x = 0; x < n; x += 8) {
    const __mmask8 m = Tail(x, n);
    const __m128i q = _mm_maskz_loadu_epi16(m, in + x);
    const __m512d d = _mm512_cvtepi32_pd(_mm256_cvtepi16_epi32(q));
    _mm512_mask_storeu_pd(out + x, m, _mm512_mul_pd(d, factor));
  }
}

void WidePackBgr(const double* y, const double* u, const double* v, int n, uint8_t* out) {
  const __m512d rv = Splat(kRV), bu = Splat(kBU), g = Splat(kG), red03 = Splat(0.3),
                blue011 = Splat(0.11);
  for (int x = 0; x < n; x += 8) {
    const __mmask8 m = Tail(x, n);
    const __m512d vy = LoadLanes(y + x, m), vu = LoadLanes(u + x, m), vv = LoadLanes(v + x, m);
    const __m512d red = _mm512_add_pd(vy, _mm512_mul_pd(rv, vv));
    const __m512d blue = _mm512_add_pd(vy, _mm512_mul_pd(bu, vu));
    const __m512d green = _mm512_mul_pd(
        _mm512_sub_pd(_mm512_sub_pd(vy, _mm512_mul_pd(red03, red)), _mm512_mul_pd(blue011, blue)),
        g);
    const __m256i pixel =
        _mm256_or_si256(PackLanes(blue), _mm256_or_si256(_mm256_slli_epi32(PackLanes(green), 8),
                                                         _mm256_slli_epi32(PackLanes(red), 16)));
    _mm256_mask_storeu_epi32(out + 4 * x, m, pixel);
  }
}

void WidePackGrey(const double* in, int n, uint8_t* out) {
  for (int x = 0; x < n; x += 8) {
    const __mmask8 m = Tail(x, n);
    _mm256_mask_cvtepi32_storeu_epi8(out + x, m, PackLanes(LoadLanes(in + x, m)));
  }
}

#endif
