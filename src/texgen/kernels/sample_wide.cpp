// sample_wide.cpp - LayerSampler::Blend for eight pixels at a time (AVX-512).
//
// Each lane does Blend's operations in its order: the four weights as double
// products rounded to single, then per channel p00 w00 + p10 w10, plus
// p01 w01, plus p11 w11, truncated (NaN and out of range give the integer
// indefinite, whose low byte is 0, as cvttpd2dq gives Blend). The corners
// are gathered as 4-byte words, as Blend loads them.
#include "build.h"
#include "kernel_sets.h"
#include "sampler.h"
#include "wide.h"

namespace {

#define SAMPLE_INLINE [[TEX_WIDE_BUILD, gnu::always_inline]] inline

SAMPLE_INLINE __m512d Channel(__m256i words, int shift) {
  return _mm512_cvtepi32_pd(
      _mm256_and_si256(_mm256_srli_epi32(words, shift), _mm256_set1_epi32(0xFF)));
}

SAMPLE_INLINE __m512d Single(__m512d v) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(v)); }

}  // namespace

[[TEX_WIDE_BUILD]] void BlendRunWide(const LayerSampler& sampler, uint8_t* out,
                                     const int32_t* points, const float* ramps, int n) {
  const __m256i xMask = _mm256_set1_epi32(static_cast<int>(sampler.xMask));
  const __m256i yMask = _mm256_set1_epi32(static_cast<int>(sampler.yMask));
  const __m256i one = _mm256_set1_epi32(1), three = _mm256_set1_epi32(3);
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(sampler.width * 3));
  const int* base = reinterpret_cast<const int*>(sampler.pixels);
  // Bytes 0-2 of each pixel word, the 12 bytes of four pixels in each half.
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                        1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512i xy = _mm512_loadu_si512(points + 2 * i);
    const __m256i xs = _mm512_cvtepi64_epi32(xy),
                  ys = _mm512_cvtepi64_epi32(_mm512_srli_epi64(xy, 32));
    const __m512i w = _mm512_loadu_si512(ramps + 2 * i);
    const __m512d wx = _mm512_cvtps_pd(_mm256_castsi256_ps(_mm512_cvtepi64_epi32(w)));
    const __m512d wy =
        _mm512_cvtps_pd(_mm256_castsi256_ps(_mm512_cvtepi64_epi32(_mm512_srli_epi64(w, 32))));
    const __m256i x0 = _mm256_mullo_epi32(_mm256_and_si256(xs, xMask), three);
    const __m256i x1 =
        _mm256_mullo_epi32(_mm256_and_si256(_mm256_add_epi32(xs, one), xMask), three);
    const __m256i y0 = _mm256_mullo_epi32(_mm256_and_si256(ys, yMask), stride);
    const __m256i y1 =
        _mm256_mullo_epi32(_mm256_and_si256(_mm256_add_epi32(ys, one), yMask), stride);
    const __m256i g00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(y0, x0), 1);
    const __m256i g10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(y0, x1), 1);
    const __m256i g01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(y1, x0), 1);
    const __m256i g11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(y1, x1), 1);
    const __m512d ax = _mm512_sub_pd(_mm512_set1_pd(1.0), wx),
                  ay = _mm512_sub_pd(_mm512_set1_pd(1.0), wy);
    const __m512d w00 = Single(_mm512_mul_pd(ax, ay)), w10 = Single(_mm512_mul_pd(wx, ay));
    const __m512d w01 = Single(_mm512_mul_pd(ax, wy)), w11 = Single(_mm512_mul_pd(wx, wy));
    __m256i bytes = _mm256_setzero_si256();
    for (int c = 0; c < 3; ++c) {
      __m512d sum = _mm512_add_pd(_mm512_mul_pd(Channel(g00, 8 * c), w00),
                                  _mm512_mul_pd(Channel(g10, 8 * c), w10));
      sum = _mm512_add_pd(sum, _mm512_mul_pd(Channel(g01, 8 * c), w01));
      sum = _mm512_add_pd(sum, _mm512_mul_pd(Channel(g11, 8 * c), w11));
      const __m256i v = _mm256_and_si256(_mm512_cvttpd_epi32(sum), _mm256_set1_epi32(0xFF));
      bytes = _mm256_or_si256(bytes, _mm256_slli_epi32(v, 8 * c));
    }
    const __m256i packed = _mm256_shuffle_epi8(bytes, pack);
    _mm_mask_storeu_epi8(out + 3 * i, 0x0FFF, _mm256_castsi256_si128(packed));
    _mm_mask_storeu_epi8(out + 3 * i + 12, 0x0FFF, _mm256_extracti128_si256(packed, 1));
  }
  for (; i < n; ++i)
    sampler.Blend(out + 3 * i, points[2 * i], points[2 * i + 1], ramps[2 * i], ramps[2 * i + 1]);
}
