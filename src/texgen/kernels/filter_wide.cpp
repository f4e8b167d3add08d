// filter_wide.cpp - the streaming AVX-512 VBMI kernels of embossLayer,
// sharpenLayer and medianLayer (x86-64 only), walked by Walk3x3Rows like the
// plain ones in filter_plain.cpp, whose bytes they repeat.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "build.h"
#include "kernel_sets.h"
#include "texgen.h"
#include "walk3x3.h"
#include "wide.h"

namespace {

using Bytes = uint8_t* __restrict;
using Row = const uint8_t* __restrict;

#define WIDE_STEP [[TEX_WIDE_BUILD, gnu::always_inline]] static inline

WIDE_STEP __m512i Load(const void* p) { return _mm512_loadu_si512(p); }

// The streaming kernels use VBMI (vpermt2b picks any 64 of 128 bytes in
// one step). Column values stay in registers, one vector (entries 64k ..
// 64k + 63) at a time, and the taps 3 and 6 entries on are picked from it
// and the next one: only the three row loads and the store touch memory, and
// the run's last vectors are masked.
#define VBMI_STEP \
  [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] static inline

// Bytes kBy .. kBy + 63 of the 128 bytes `now` then `next`.
template <int kBy>
VBMI_STEP __m512i Later(__m512i now, __m512i next) {
  alignas(64) static constexpr auto kIndex = [] {
    std::array<uint8_t, 64> index{};
    for (int i = 0; i < 64; ++i) index[i] = static_cast<uint8_t>(i + kBy);
    return index;
  }();
  return _mm512_permutex2var_epi8(now, Load(kIndex.data()), next);
}

template <class K>
struct Stream3x3 {
  VBMI_STEP typename K::Column At(Row u, Row m, Row d, ptrdiff_t j, ptrdiff_t entries) {
    const ptrdiff_t left = entries - j;
    if (left >= 64) return K::Columns(Load(u + j), Load(m + j), Load(d + j));
    const __mmask64 k = left > 0 ? (__mmask64{1} << left) - 1 : 0;
    return K::Columns(_mm512_maskz_loadu_epi8(k, u + j), _mm512_maskz_loadu_epi8(k, m + j),
                      _mm512_maskz_loadu_epi8(k, d + j));
  }
  [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] void operator()(Bytes o, Row u, Row m,
                                                                          Row d,
                                                                          ptrdiff_t n) const {
    if (n <= 0) return;
    u -= 3, m -= 3, d -= 3;
    typename K::Column now = At(u, m, d, 0, n + 6);
    ptrdiff_t i = 0;
    // Two vectors a step: the processor overlaps their long dependency chains better.
    for (; i + 128 <= n; i += 128) {
      const typename K::Column next = At(u, m, d, i + 64, n + 6),
                               after = At(u, m, d, i + 128, n + 6);
      _mm512_storeu_si512(o + i, K::Combine(now, next));
      _mm512_storeu_si512(o + i + 64, K::Combine(next, after));
      now = after;
    }
    for (; i + 64 <= n; i += 64) {
      const typename K::Column next = At(u, m, d, i + 64, n + 6);
      _mm512_storeu_si512(o + i, K::Combine(now, next));
      now = next;
    }
    if (i < n)
      _mm512_mask_storeu_epi8(o + i, (__mmask64{1} << (n - i)) - 1,
                              K::Combine(now, At(u, m, d, i + 64, n + 6)));
  }
};

WIDE_STEP __m512i Median3Wide(__m512i a, __m512i b, __m512i c) {
  return _mm512_max_epu8(_mm512_min_epu8(a, b), _mm512_min_epu8(_mm512_max_epu8(a, b), c));
}

struct MedianWide {
  struct Column {
    __m512i low, middle, high;
  };
  WIDE_STEP Column Columns(__m512i u, __m512i m, __m512i d) {
    const __m512i lo = _mm512_min_epu8(u, m), hi = _mm512_max_epu8(u, m);
    return {_mm512_min_epu8(lo, d), _mm512_max_epu8(lo, _mm512_min_epu8(hi, d)),
            _mm512_max_epu8(hi, d)};
  }
  VBMI_STEP __m512i Combine(const Column& now, const Column& next) {
    const __m512i lows = _mm512_max_epu8(_mm512_max_epu8(now.low, Later<3>(now.low, next.low)),
                                         Later<6>(now.low, next.low));
    const __m512i highs = _mm512_min_epu8(_mm512_min_epu8(now.high, Later<3>(now.high, next.high)),
                                          Later<6>(now.high, next.high));
    const __m512i middles = Median3Wide(now.middle, Later<3>(now.middle, next.middle),
                                        Later<6>(now.middle, next.middle));
    return Median3Wide(lows, middles, highs);
  }
};

// Words in two halves: the even bytes of 64 (zero-extended) and the odd ones.
// Column values stored this way keep the taps three bytes apart within
// reach: for output byte i = 2s the left, centre and right entries are even
// s, odd s + 1 and even s + 3; for i = 2s + 1 they are odd s, even s + 2 and
// odd s + 3.
WIDE_STEP __m512i EvenBytes(__m512i v) { return _mm512_and_si512(v, _mm512_set1_epi16(0xFF)); }
WIDE_STEP __m512i OddBytes(__m512i v) { return _mm512_srli_epi16(v, 8); }
// The bytes of words packed from the even and odd halves (in each 128-bit
// lane eight from the even words, then eight from the odd ones) back in turn.
WIDE_STEP __m512i InTurn(__m512i packed) {
  const __m512i order =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
  return _mm512_shuffle_epi8(packed, order);
}

// sharpenLayer on the even and odd bytes' words (as embossLayer below): the
// column values u + d and m, from whose vectors now and next Later picks the
// taps 1 to 3 words on. v is at least -510 and at most 637, so the
// saturating pack is the clamp; it leaves each lane's even bytes before its
// odd ones, and a byte shuffle within lanes puts them back in turn.
struct SharpenWide {
  struct Column {
    __m512i sumEven, sumOdd, midEven, midOdd;  // u + d, m
  };
  WIDE_STEP Column Columns(__m512i u, __m512i m, __m512i d) {
    return {_mm512_add_epi16(EvenBytes(u), EvenBytes(d)),
            _mm512_add_epi16(OddBytes(u), OddBytes(d)), EvenBytes(m), OddBytes(m)};
  }
  // Outputs from the left (at), centre and right column values.
  WIDE_STEP __m512i Sharpen(__m512i sumLeft, __m512i sumCentre, __m512i sumRight, __m512i midLeft,
                            __m512i midCentre, __m512i midRight) {
    const __m512i centre =
        _mm512_srli_epi16(_mm512_mullo_epi16(midCentre, _mm512_set1_epi16(5)), 1);
    const __m512i corners = _mm512_srli_epi16(_mm512_add_epi16(sumLeft, sumRight), 3);
    const __m512i sides =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(midLeft, midRight), sumCentre), 2);
    return _mm512_sub_epi16(_mm512_sub_epi16(centre, corners), sides);
  }
  VBMI_STEP __m512i Combine(const Column& now, const Column& next) {
    const __m512i even = Sharpen(
        now.sumEven, Later<2>(now.sumOdd, next.sumOdd), Later<6>(now.sumEven, next.sumEven),
        now.midEven, Later<2>(now.midOdd, next.midOdd), Later<6>(now.midEven, next.midEven));
    const __m512i odd =
        Sharpen(now.sumOdd, Later<4>(now.sumEven, next.sumEven), Later<6>(now.sumOdd, next.sumOdd),
                now.midOdd, Later<4>(now.midEven, next.midEven), Later<6>(now.midOdd, next.midOdd));
    return InTurn(_mm512_packus_epi16(even, odd));
  }
};

// embossLayer. ApproxIntSqrt(n) is the integer root r of n, except that for
// n = k^2 - 1 with k in one of kRootOneEarly's ranges it is already k, so
// it is r + 1 exactly when (r + 1)^2 - n is at most the early bit of r + 1.
// Words in two halves as sharpenLayer; n = gx^2 + gy^2 is exact in 32-bit
// lanes (vpmaddwd on gx, gy pairs). Its float times the reciprocal root
// estimate (relative error below 2^-14 on any processor) is within 0.08 of
// the root for every n below 893^2 * 2, so the nearest integer is r or
// r + 1; the check above, on the sum cut to 16 bits, decides, in bytes for
// the even and odd words together. That nearest integer comes from one fused
// multiply-add onto 2^23, where a float's step is 1: the low word of the
// result's bits is the integer (a zero sum estimates NaN, whose low word is
// 0). Sums from 65025 on come out 255 (the check cannot lower a root of 255
// there), and larger roots are cut to 255. A test runs every n.
constexpr uint16_t kRootOneEarly[][2] = {{3, 3},   {7, 8},   {11, 12},   {19, 21},
                                         {33, 36}, {56, 63}, {100, 110}, {177, 196}};

// Byte k: whether k is in kRootOneEarly.
alignas(64) constexpr auto kEarly = [] {
  std::array<uint8_t, 256> early{};
  for (const auto& range : kRootOneEarly)
    for (int k = range[0]; k <= range[1]; ++k) early[k] = 1;
  return early;
}();

struct EmbossWide {
  struct Column {
    __m512i sumEven, sumOdd, belowEven, belowOdd;  // u + m + d, d - u
  };
  // The nearest integer r to the estimated root of each sum, cut to 255, and
  // r^2 - n, as words: in each 128-bit lane the four of nLow, then the four
  // of nHigh.
  struct Rough {
    __m512i root, over;
  };
  WIDE_STEP Column Columns(__m512i u, __m512i m, __m512i d) {
    const __m512i ue = EvenBytes(u), uo = OddBytes(u), de = EvenBytes(d), do_ = OddBytes(d);
    return {_mm512_add_epi16(_mm512_add_epi16(ue, de), EvenBytes(m)),
            _mm512_add_epi16(_mm512_add_epi16(uo, do_), OddBytes(m)), _mm512_sub_epi16(de, ue),
            _mm512_sub_epi16(do_, uo)};
  }
  WIDE_STEP __m512i Estimate(__m512i n) {
    const __m512 f = _mm512_cvtepi32_ps(n);
    return _mm512_castps_si512(
        _mm512_fmadd_ps(f, _mm512_rsqrt14_ps(f), _mm512_set1_ps(8388608.0f)));
  }
  // The low words of the estimates in the order the unsigned pack of nLow
  // and nHigh gives their sums.
  VBMI_STEP Rough Estimates(__m512i nLow, __m512i nHigh) {
    alignas(64) static constexpr auto kLowWords = [] {
      std::array<uint16_t, 32> index{};
      for (int lane = 0; lane < 4; ++lane)
        for (int k = 0; k < 4; ++k) {
          index[8 * lane + k] = static_cast<uint16_t>(8 * lane + 2 * k);
          index[8 * lane + 4 + k] = static_cast<uint16_t>(32 + 8 * lane + 2 * k);
        }
      return index;
    }();
    const __m512i estimates =
        _mm512_permutex2var_epi16(Estimate(nLow), Load(kLowWords.data()), Estimate(nHigh));
    const __m512i root = _mm512_min_epu16(estimates, _mm512_set1_epi16(255));
    return {root,
            _mm512_sub_epi16(_mm512_mullo_epi16(root, root), _mm512_packus_epi32(nLow, nHigh))};
  }
  // Unpacking each 128-bit lane's low and high halves and packing them back
  // keeps the words in place.
  VBMI_STEP Rough Estimates16(__m512i gx, __m512i gy) {
    const __m512i low = _mm512_unpacklo_epi16(gx, gy), high = _mm512_unpackhi_epi16(gx, gy);
    return Estimates(_mm512_madd_epi16(low, low), _mm512_madd_epi16(high, high));
  }
  // Byte 2s from word s of even, 2s + 1 from word s of odd. r^2 - n is
  // packed with signed saturation: only its sign and whether it is 0 or 1
  // count.
  VBMI_STEP __m512i Levels(const Rough& even, const Rough& odd) {
    const __m512i root = _mm512_packus_epi16(even.root, odd.root),
                  over = _mm512_packs_epi16(even.over, odd.over);
    const __m512i early = _mm512_mask_blend_epi8(
        _mm512_movepi8_mask(root),
        _mm512_permutex2var_epi8(Load(kEarly.data()), root, Load(kEarly.data() + 64)),
        _mm512_permutex2var_epi8(Load(kEarly.data() + 128), root, Load(kEarly.data() + 192)));
    const __m512i level =
        _mm512_mask_sub_epi8(root, _mm512_cmpgt_epi8_mask(over, early), root, _mm512_set1_epi8(1));
    return InTurn(level);
  }
  VBMI_STEP __m512i Combine(const Column& now, const Column& next) {
    const __m512i bias = _mm512_set1_epi16(128);
    const __m512i gxEven =
        _mm512_add_epi16(bias, _mm512_sub_epi16(Later<6>(now.sumEven, next.sumEven), now.sumEven));
    const __m512i gxOdd =
        _mm512_add_epi16(bias, _mm512_sub_epi16(Later<6>(now.sumOdd, next.sumOdd), now.sumOdd));
    const __m512i gyEven =
        _mm512_add_epi16(_mm512_add_epi16(bias, now.belowEven),
                         _mm512_add_epi16(Later<2>(now.belowOdd, next.belowOdd),
                                          Later<6>(now.belowEven, next.belowEven)));
    const __m512i gyOdd = _mm512_add_epi16(_mm512_add_epi16(bias, now.belowOdd),
                                           _mm512_add_epi16(Later<4>(now.belowEven, next.belowEven),
                                                            Later<6>(now.belowOdd, next.belowOdd)));
    return Levels(Estimates16(gxEven, gyEven), Estimates16(gxOdd, gyOdd));
  }
};

}  // namespace

void SharpenRowsWide(const uint8_t* src, uint8_t* out, int first, int last) {
  Walk3x3Rows(src, out, Stream3x3<SharpenWide>{}, first, last);
}

void EmbossRowsWide(const uint8_t* src, uint8_t* out, int first, int last) {
  Walk3x3Rows(src, out, Stream3x3<EmbossWide>{}, first, last);
}

void MedianRowsWide(const uint8_t* src, uint8_t* out, int first, int last) {
  Walk3x3Rows(src, out, Stream3x3<MedianWide>{}, first, last);
}

// EmbossWide::Levels over an array, 64 sums a step (the last step from a
// padded copy): sums 0 to 31 as the even words, 32 to 63 as the odd ones.
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] void EmbossLevelsWide(const uint32_t* sums,
                                                                              uint8_t* levels,
                                                                              size_t count) {
  for (size_t start = 0; start < count; start += 64) {
    uint32_t n[64] = {};
    const size_t len = std::min<size_t>(64, count - start);
    std::copy(sums + start, sums + start + len, n);
    alignas(64) uint8_t bytes[64];
    _mm512_store_si512(bytes,
                       EmbossWide::Levels(EmbossWide::Estimates(Load(n), Load(n + 16)),
                                          EmbossWide::Estimates(Load(n + 32), Load(n + 48))));
    // Word s of a half is sum 4 (s / 8) + s % 8 of it, counting the low
    // sixteen's four then the high sixteen's four in each 128-bit lane.
    for (size_t s = 0; s < 32; ++s) {
      const size_t at = s % 8 < 4 ? 4 * (s / 8) + s % 8 : 16 + 4 * (s / 8) + s % 8 - 4;
      if (at < len) levels[start + at] = bytes[2 * s];
      if (32 + at < len) levels[start + 32 + at] = bytes[2 * s + 1];
    }
  }
}
