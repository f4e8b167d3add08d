// mandel_wide.cpp - MandelEscape (mandel_plain.cpp) for eight points at a
// time, one per lane (AVX-512).
//
// Each lane does the scalar step's IEEE operations in its order: singles
// widened to double (exact), double products and sums rounded to nearest as
// the scalar code rounds them (the same MXCSR), then narrowed to single
// (vcvtpd2ps rounds as cvtsd2ss does). The squares are single products: the
// double product of two singles is exact, so rounding it to single is the
// correctly rounded single product, overflow and subnormals included.
// Nothing is fused. The lanes of a group start together, so a lane's step
// count is its group's and Brent's refresh times are the same for every
// lane. A lane that has escaped or cycled keeps iterating but is masked out
// of every later decision; its count is final. Several groups run side by
// side, each moving on to the next eight points of the row when it is done,
// so that one group's steps fill the others' latency.
#include "build.h"
#include "kernel_sets.h"
#include "wide.h"

namespace {

#define LANES_INLINE [[TEX_WIDE_BUILD, gnu::always_inline]] inline

struct MandelGroup {
  __m256 zr, zi, savedR, savedI;
  __m512d cr;
  __m256i count;
  __mmask8 active;
  int x0, step, power, distance;
};

LANES_INLINE __m512d Widen(__m256 v) { return _mm512_cvtps_pd(v); }

LANES_INLINE void MandelStart(MandelGroup& g, const float* crs, int x0, __m256 ci) {
  g.zr = g.savedR = _mm256_loadu_ps(crs + x0);
  g.zi = g.savedI = ci;
  g.cr = Widen(g.zr);
  g.count = _mm256_set1_epi32(255);
  g.active = 0xFF;
  g.x0 = x0;
  g.step = 0;
  g.power = 1;
  g.distance = 0;
}

LANES_INLINE void MandelStep(MandelGroup& g, __m512d ci, __m512d bailout) {
  const __m512d r = Widen(g.zr), im = Widen(g.zi);
  const __m512d r2 = Widen(_mm256_mul_ps(g.zr, g.zr)), i2 = Widen(_mm256_mul_ps(g.zi, g.zi));
  const __mmask8 escaped =
      _mm512_mask_cmp_pd_mask(g.active, _mm512_add_pd(r2, i2), bailout, _CMP_GT_OQ);
  g.count = _mm256_mask_mov_epi32(g.count, escaped, _mm256_set1_epi32(g.step));
  g.zi =
      _mm512_cvtpd_ps(_mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(r, _mm512_set1_pd(2.0)), im), ci));
  g.zr = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_sub_pd(r2, i2), g.cr));
  const __mmask8 same =
      _mm256_cmpeq_epi32_mask(_mm256_castps_si256(g.zr), _mm256_castps_si256(g.savedR)) &
      _mm256_cmpeq_epi32_mask(_mm256_castps_si256(g.zi), _mm256_castps_si256(g.savedI));
  g.active &= static_cast<__mmask8>(~(escaped | same));  // cycled: the count stays 255
  if (++g.distance == g.power) {
    g.savedR = g.zr;
    g.savedI = g.zi;
    g.power *= 2;
    g.distance = 0;
  }
  if (++g.step == 256) g.active = 0;
}

LANES_INLINE void MandelStore(const MandelGroup& g, int w, uint8_t* counts) {
  alignas(32) int32_t n[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(n), g.count);
  for (int k = 0; k < 8 && g.x0 + k < w; ++k) counts[g.x0 + k] = static_cast<uint8_t>(n[k]);
}

}  // namespace

[[TEX_WIDE_BUILD]] void MandelRowWide(const float* crs, float ci, float bailout, int w,
                                      uint8_t* counts) {
  constexpr int kGroups = 4;
  const __m256 ciLanes = _mm256_set1_ps(ci);
  const __m512d ciWide = _mm512_set1_pd(ci), bail = _mm512_set1_pd(bailout);
  MandelGroup groups[kGroups] = {};
  int next = 0, running = 0;
  for (MandelGroup& g : groups) {
    if (next < w) {
      MandelStart(g, crs, next, ciLanes);
      next += 8;
      ++running;
    }
  }
  while (running > 0) {
    for (MandelGroup& g : groups) {
      if (!g.active) continue;
      MandelStep(g, ciWide, bail);
      if (g.active) continue;
      MandelStore(g, w, counts);
      if (next < w) {
        MandelStart(g, crs, next, ciLanes);
        next += 8;
      } else {
        --running;
      }
    }
  }
}
