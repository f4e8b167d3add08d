// ops_filter.cpp - filter operations (opcodes 30-39).
//
// invertLayer and woodLayer map each byte on its own and touch no other layer.
// The neighbourhood filters copy their source into layer 5 and compute from
// the source as it was (scratch.h), so any layer may be source and
// destination. The 3 x 3 filters are straight byte loops the compiler
// vectorises (in the plain and the wide build, scratch.h), except
// embossLayer, sharpenLayer and medianLayer, whose wide build is written out
// in AVX-512 intrinsics with VBMI; only the two border columns of each row
// take the wrapped path. They share their rows with the helper thread (parallel.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ops.h"
#include "scratch.h"
#if defined(__x86_64__)
#include "wide.h"
#endif

namespace {

using Bytes = uint8_t* __restrict;
using Row = const uint8_t* __restrict;

#if defined(__x86_64__)
#define WIDE_STEP [[TEX_WIDE_BUILD, gnu::always_inline]] static inline

WIDE_STEP __m512i Load(const void* p) { return _mm512_loadu_si512(p); }

// The streaming kernels need VBMI as well (vpermt2b picks any 64 of 128
// bytes in one step); without it those filters take their plain loops,
// compiled wide. Column values stay in registers, one vector (entries 64k ..
// 64k + 63) at a time, and the taps 3 and 6 entries on are picked from it
// and the next one: only the three row loads and the store touch memory, and
// the run's last vectors are masked.
inline const bool kTexHasVbmi = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512vbmi");
}();

#define VBMI_STEP [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] static inline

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
  [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] void operator()(Bytes o, Row u, Row m, Row d,
                                                                         ptrdiff_t n) const {
    if (n <= 0) return;
    u -= 3, m -= 3, d -= 3;
    typename K::Column now = At(u, m, d, 0, n + 6);
    ptrdiff_t i = 0;
    // Two vectors a step: the processor overlaps their long dependency chains better.
    for (; i + 128 <= n; i += 128) {
      const typename K::Column next = At(u, m, d, i + 64, n + 6), after = At(u, m, d, i + 128, n + 6);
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
      _mm512_mask_storeu_epi8(o + i, (__mmask64{1} << (n - i)) - 1, K::Combine(now, At(u, m, d, i + 64, n + 6)));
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
    return {_mm512_min_epu8(lo, d), _mm512_max_epu8(lo, _mm512_min_epu8(hi, d)), _mm512_max_epu8(hi, d)};
  }
  VBMI_STEP __m512i Combine(const Column& now, const Column& next) {
    const __m512i lows =
        _mm512_max_epu8(_mm512_max_epu8(now.low, Later<3>(now.low, next.low)), Later<6>(now.low, next.low));
    const __m512i highs =
        _mm512_min_epu8(_mm512_min_epu8(now.high, Later<3>(now.high, next.high)), Later<6>(now.high, next.high));
    const __m512i middles = Median3Wide(now.middle, Later<3>(now.middle, next.middle), Later<6>(now.middle, next.middle));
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
  const __m512i order = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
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
    return {_mm512_add_epi16(EvenBytes(u), EvenBytes(d)), _mm512_add_epi16(OddBytes(u), OddBytes(d)), EvenBytes(m),
            OddBytes(m)};
  }
  // Outputs from the left (at), centre and right column values.
  WIDE_STEP __m512i Sharpen(__m512i sumLeft, __m512i sumCentre, __m512i sumRight, __m512i midLeft,
                            __m512i midCentre, __m512i midRight) {
    const __m512i centre = _mm512_srli_epi16(_mm512_mullo_epi16(midCentre, _mm512_set1_epi16(5)), 1);
    const __m512i corners = _mm512_srli_epi16(_mm512_add_epi16(sumLeft, sumRight), 3);
    const __m512i sides = _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(midLeft, midRight), sumCentre), 2);
    return _mm512_sub_epi16(_mm512_sub_epi16(centre, corners), sides);
  }
  VBMI_STEP __m512i Combine(const Column& now, const Column& next) {
    const __m512i even = Sharpen(now.sumEven, Later<2>(now.sumOdd, next.sumOdd), Later<6>(now.sumEven, next.sumEven),
                                 now.midEven, Later<2>(now.midOdd, next.midOdd), Later<6>(now.midEven, next.midEven));
    const __m512i odd = Sharpen(now.sumOdd, Later<4>(now.sumEven, next.sumEven), Later<6>(now.sumOdd, next.sumOdd),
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
constexpr uint16_t kRootOneEarly[][2] = {{3, 3},   {7, 8},   {11, 12},  {19, 21},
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
    return _mm512_castps_si512(_mm512_fmadd_ps(f, _mm512_rsqrt14_ps(f), _mm512_set1_ps(8388608.0f)));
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
    const __m512i estimates = _mm512_permutex2var_epi16(Estimate(nLow), Load(kLowWords.data()), Estimate(nHigh));
    const __m512i root = _mm512_min_epu16(estimates, _mm512_set1_epi16(255));
    return {root, _mm512_sub_epi16(_mm512_mullo_epi16(root, root), _mm512_packus_epi32(nLow, nHigh))};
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
    const __m512i root = _mm512_packus_epi16(even.root, odd.root), over = _mm512_packs_epi16(even.over, odd.over);
    const __m512i early = _mm512_mask_blend_epi8(
        _mm512_movepi8_mask(root), _mm512_permutex2var_epi8(Load(kEarly.data()), root, Load(kEarly.data() + 64)),
        _mm512_permutex2var_epi8(Load(kEarly.data() + 128), root, Load(kEarly.data() + 192)));
    const __m512i level =
        _mm512_mask_sub_epi8(root, _mm512_cmpgt_epi8_mask(over, early), root, _mm512_set1_epi8(1));
    return InTurn(level);
  }
  VBMI_STEP __m512i Combine(const Column& now, const Column& next) {
    const __m512i bias = _mm512_set1_epi16(128);
    const __m512i gxEven = _mm512_add_epi16(bias, _mm512_sub_epi16(Later<6>(now.sumEven, next.sumEven), now.sumEven));
    const __m512i gxOdd = _mm512_add_epi16(bias, _mm512_sub_epi16(Later<6>(now.sumOdd, next.sumOdd), now.sumOdd));
    const __m512i gyEven =
        _mm512_add_epi16(_mm512_add_epi16(bias, now.belowEven),
                         _mm512_add_epi16(Later<2>(now.belowOdd, next.belowOdd), Later<6>(now.belowEven, next.belowEven)));
    const __m512i gyOdd =
        _mm512_add_epi16(_mm512_add_epi16(bias, now.belowOdd),
                         _mm512_add_epi16(Later<4>(now.belowEven, next.belowEven), Later<6>(now.belowOdd, next.belowOdd)));
    return Levels(Estimates16(gxEven, gyEven), Estimates16(gxOdd, gyOdd));
  }
};
#endif

#if defined(__x86_64__)
#define STREAM_KERNEL(K) Stream3x3<K>{}
#else
#define STREAM_KERNEL(K) nullptr
#endif

// The 3 x 3 filters share their rows with the helper thread in two blocks (each
// further block costs more in hand-overs than it gains), or one below 64 rows.
int FilterBlockRows() { return std::max(32, texGen.height / 2); }

// One kernel for both builds, compiled for each.
void Filter3x3(int32_t source, int32_t dest, auto kernel) {
  RunCopyFirstByRows(source, dest, FilterBlockRows(), [&](const uint8_t* src, uint8_t* out, int first, int last) {
    RunKernel([&] { Walk3x3Rows(src, out, kernel, first, last); });
  });
}

// The streaming kernel when wide kernels are in use and VBMI is there, else
// the plain one compiled for each build.
void FilterStream3x3(int32_t source, int32_t dest, [[maybe_unused]] const auto& stream, const auto& plain) {
#if defined(__x86_64__)
  if (texWideKernels && kTexHasVbmi) {
    RunCopyFirstByRows(source, dest, FilterBlockRows(), [&](const uint8_t* src, uint8_t* out, int first, int last) {
      Walk3x3Rows(src, out, stream, first, last);
    });
    return;
  }
#endif
  Filter3x3(source, dest, plain);
}

// min(2e, 255) for e = |v|, in 16-bit lanes.
int16_t DoubledCapped(int16_t v) {
  const int16_t e = std::min<int16_t>(std::max<int16_t>(v, static_cast<int16_t>(-v)), 128);
  return std::min<int16_t>(static_cast<int16_t>(2 * e), 255);
}

uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The kernel of blurLayer and edgeVLayer: column values u + 2m + d, then
// combine(left, centre, right) of those per byte.
auto CentreWeighted(auto combine) {
  return [combine](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    int16_t v[kChunk + 6];
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      Row up = u + start - 3, mid = m + start - 3, down = d + start - 3;
      ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i) v[i] = static_cast<int16_t>(up[i] + 2 * mid[i] + down[i]);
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
      for (int j = 0; j < w + 2 * r; ++j) std::memcpy(ext + 3 * j, s + 3 * ((j - r) & texGen.xMask), 3);
    }
    const uint8_t* centre = ext + 3 * r;
    for (size_t i = 0; i < row; ++i) acc[i] = static_cast<uint16_t>((r + 1) * centre[i]);
    for (int k = 1; k <= r; ++k) {
      const uint8_t *left = centre - 3 * k, *right = centre + 3 * k;
      const uint16_t weight = static_cast<uint16_t>(r + 1 - k);
      for (size_t i = 0; i < row; ++i) acc[i] = static_cast<uint16_t>(acc[i] + weight * (left[i] + right[i]));
    }
    uint8_t* o = out + y * row;
    for (size_t i = 0; i < row; ++i) o[i] = static_cast<uint8_t>(static_cast<int>((acc[i] + 0.5f) * reciprocal));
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
      const float slope = static_cast<float>(1.0 - ramp), third = static_cast<float>(ramp * 0.333333);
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
      for (int c = 0; c < 3; ++c) mirrors[3 * x + c] = static_cast<uint16_t>(pairs[3 * (w - 1 - x) + c] + across[3 * x + c]);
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

// The plain build's levels of sums cut at kPlainCut: ApproxIntSqrt is the
// integer root (sqrtf is exact on these integers) except just below a
// square, where it may be one more: those few call it. From 65025 on the
// capped root is 255, and 65534 is not below a square.
constexpr int kPlainCut = 65534;

inline void PlainLevels(const uint16_t* squares, uint8_t* out, ptrdiff_t count) {
  ForBlocks(count, [&](ptrdiff_t at, ptrdiff_t k) {
    int belowSquare = 0;  // an int: the compiler vectorises no bool reduction here
    for (ptrdiff_t i = at; i < at + k; ++i) {
      const int root = static_cast<int>(std::sqrt(static_cast<float>(squares[i])));
      out[i] = static_cast<uint8_t>(root);
      belowSquare |= squares[i] + 1 == (root + 1) * (root + 1);
    }
    if (belowSquare)
      for (ptrdiff_t i = at; i < at + k; ++i)
        if (squares[i] + 1 == (out[i] + 1) * (out[i] + 1)) out[i] = static_cast<uint8_t>(ApproxIntSqrt(squares[i]));
  });
}

#if defined(__x86_64__)
// EmbossWide::Levels over an array, 64 sums a step (the last step from a
// padded copy): sums 0 to 31 as the even words, 32 to 63 as the odd ones.
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] inline void WideLevels(const uint32_t* sums, uint8_t* levels,
                                                                               size_t count) {
  for (size_t start = 0; start < count; start += 64) {
    uint32_t n[64] = {};
    const size_t len = std::min<size_t>(64, count - start);
    std::copy(sums + start, sums + start + len, n);
    alignas(64) uint8_t bytes[64];
    _mm512_store_si512(bytes, EmbossWide::Levels(EmbossWide::Estimates(Load(n), Load(n + 16)),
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
#endif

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
  FilterStream3x3(source, dest, STREAM_KERNEL(SharpenWide), [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    uint16_t v[kChunk + 6];  // u + d
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      Row up = u + start - 3, down = d + start - 3, mid = m + start;
      ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i) v[i] = static_cast<uint16_t>(up[i] + down[i]);
      });
      Bytes out = o + start;
      ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i) {
          const uint16_t centre = static_cast<uint16_t>(5 * mid[i]) >> 1;
          const uint16_t corners = static_cast<uint16_t>(v[i] + v[i + 6]) >> 3;
          const uint16_t sides = static_cast<uint16_t>(mid[i - 3] + mid[i + 3] + v[i + 3]) >> 2;
          const int16_t value = static_cast<int16_t>(centre - corners - sides);
          out[i] = static_cast<uint8_t>(std::min<int16_t>(std::max<int16_t>(value, 0), 255));
        }
      });
    });
  });
}

void embossLayer(int32_t source, int32_t dest) {
  FilterStream3x3(source, dest, STREAM_KERNEL(EmbossWide), [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    int16_t column[kChunk + 6], below[kChunk + 6];  // u + m + d, d - u
    uint16_t squares[kChunk];
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      Row up = u + start - 3, mid = m + start - 3, down = d + start - 3;
      ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i) {
          column[i] = static_cast<int16_t>(up[i] + mid[i] + down[i]);
          below[i] = static_cast<int16_t>(down[i] - up[i]);
        }
      });
      ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i) {
          const int gx = 128 - column[i] + column[i + 6];
          const int gy = 128 + below[i] + below[i + 3] + below[i + 6];
          squares[i] = static_cast<uint16_t>(std::min(gx * gx + gy * gy, kPlainCut));
        }
      });
      PlainLevels(squares, o + start, len);
    });
  });
}

void EmbossLevels(const uint32_t* sums, uint8_t* levels, size_t count) {
#if defined(__x86_64__)
  if (texWideKernels && kTexHasVbmi) {
    WideLevels(sums, levels, count);
    return;
  }
#endif
  for (size_t start = 0; start < count; start += kChunk) {
    const size_t len = std::min<size_t>(kChunk, count - start);
    uint16_t squares[kChunk];
    for (size_t i = 0; i < len; ++i) squares[i] = static_cast<uint16_t>(std::min<uint32_t>(sums[start + i], kPlainCut));
    RunPlainBody([&] { PlainLevels(squares, levels + start, static_cast<ptrdiff_t>(len)); });
  }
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
          out[i] = static_cast<uint8_t>(DoubledCapped(static_cast<int16_t>(v[i] + 2 * v[i + 3] + v[i + 6])));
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
  // Sort each column of three; the median of the nine is then the median of
  // the largest low, the middle middle and the smallest high.
  FilterStream3x3(source, dest, STREAM_KERNEL(MedianWide), [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    uint8_t low[kChunk + 6], middle[kChunk + 6], high[kChunk + 6];
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      Row up = u + start - 3, mid = m + start - 3, down = d + start - 3;
      ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i) {
          const uint8_t a = std::min(up[i], mid[i]), b = std::max(up[i], mid[i]), c = down[i];
          low[i] = std::min(a, c);
          high[i] = std::max(b, c);
          middle[i] = std::max(a, std::min(b, c));
        }
      });
      Bytes out = o + start;
      ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
        for (ptrdiff_t i = at; i < at + k; ++i) {
          const uint8_t lows = std::max({low[i], low[i + 3], low[i + 6]});
          const uint8_t highs = std::min({high[i], high[i + 3], high[i + 6]});
          out[i] = Median3(lows, Median3(middle[i], middle[i + 3], middle[i + 6]), highs);
        }
      });
    });
  });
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
    const int32_t r = static_cast<int32_t>(static_cast<uint32_t>(cx) - static_cast<uint32_t>(border));
    const float r2 = static_cast<float>(static_cast<double>(r) * r);
    float k = static_cast<float>(static_cast<double>(cx) * cy - r2);
    k = k != 0 ? static_cast<float>(0.75 / k) : 75000.0f;
    std::vector<float> a(RowBytes()), t(RowBytes());
    std::vector<uint16_t> pairs(RowBytes()), mirrors(RowBytes());
    RunKernel([&] {
      TilableRows(texGen.layers[kTexScratchLayer], out, r2, k, a.data(), t.data(), pairs.data(), mirrors.data());
    });
  });
}
