// byte_wide.cpp - the AVX-512 build of each byte kernel (x86-64 only).
//
// The wide build needs AVX-512 F, BW, VL and VBMI (vpermi2b looks up 128
// table entries for 64 bytes at once; a 256-entry table is two lookups and a
// blend on the index's top bit). Without them everything runs plain.
// Products and weighted sums run in 16 single lanes per 64 bytes, the bytes
// placed in the bits of a single beside a fixed exponent (no conversion
// instruction), one fused multiply-add rounding the exact value once, and
// saturating packs clamping the truncated results back into bytes.
#include "kernel_sets.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "byte_kernels.h"
#include "wide.h"

namespace {

// Works the count (below kBlock) bytes from a, b into out in zero-padded copies.
template <size_t kBlock, class Block>
WIDE_INLINE void PartialBlock(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count,
                              const Block& block) {
  uint8_t ta[kBlock] = {}, tb[kBlock] = {}, to[kBlock];
  std::memcpy(ta, a, count);
  std::memcpy(tb, b, count);
  block(ta, tb, to);
  std::memcpy(out, to, count);
}

// Runs block(a + i, b + i, out + i) over n bytes in blocks of kBlock bytes (a
// multiple of 64). 64-byte accesses that straddle cache lines cost about
// twice as much; layers start on 64-byte boundaries, and for any other start
// a first part, worked like the last one, brings out to a 64-byte boundary;
// it is a whole number of kBlock / 64, which keeps the channel of each
// block's first byte.
template <size_t kBlock, class Block>
WIDE_INLINE void ForEachBlock(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n,
                              const Block& block) {
  size_t i = (0 - reinterpret_cast<uintptr_t>(out)) % 64;
  while (i % (kBlock / 64) != 0) i += 64;
  i = std::min(i, n);
  if (i != 0) PartialBlock<kBlock>(a, b, out, i, block);
  for (; i + kBlock <= n; i += kBlock) block(a + i, b + i, out + i);
  if (i != n) PartialBlock<kBlock>(a + i, b + i, out + i, n - i, block);
}

struct Table256 {
  __m512i part[4];
};

WIDE_INLINE Table256 LoadTable(const uint8_t table[256]) {
  Table256 t;
  for (int k = 0; k < 4; ++k) t.part[k] = _mm512_loadu_si512(table + 64 * k);
  return t;
}

// 64 bytes loaded once and kept in a register: each vpermi2b overwrites its
// index, and left alone the compiler loads the bytes again for every lookup
// (twice as dear where they straddle cache lines).
WIDE_INLINE __m512i LoadIndex(const uint8_t* p) {
  __m512i v = _mm512_loadu_si512(p);
  asm("" : "+v"(v));
  return v;
}

WIDE_INLINE __m512i Lookup(const Table256& t, __m512i index) {
  const __m512i low = _mm512_permutex2var_epi8(t.part[0], index, t.part[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.part[2], index, t.part[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// Byte j of vector k in a run of three lies at 64k + j, in channel (k + j) % 3.
constexpr __mmask64 ChannelMask(int k, int channel) {
  return 0x9249249249249249ull << ((channel - k + 3) % 3);
}

struct MapChannelsBlock {
  Table256 t[3];
  WIDE_INLINE void operator()(const uint8_t* in, const uint8_t*, uint8_t* out) const {
    for (int k = 0; k < 3; ++k) {
      const __m512i x = LoadIndex(in + 64 * k);
      __m512i r = Lookup(t[0], x);
      r = _mm512_mask_blend_epi8(ChannelMask(k, 1), r, Lookup(t[1], x));
      r = _mm512_mask_blend_epi8(ChannelMask(k, 2), r, Lookup(t[2], x));
      _mm512_storeu_si512(out + 64 * k, r);
    }
  }
};

struct MapBlock {
  Table256 t;
  WIDE_INLINE void operator()(const uint8_t* in, const uint8_t*, uint8_t* out) const {
    _mm512_storeu_si512(out, Lookup(t, LoadIndex(in)));
  }
};

}  // namespace

WIDE void MapChannelsWide(const uint8_t* in, uint8_t* out, size_t n, const uint8_t tables[3][256]) {
  // Grey operations give three equal tables: one lookup serves every byte.
  if (std::memcmp(tables[0], tables[1], 256) == 0 && std::memcmp(tables[0], tables[2], 256) == 0) {
    ForEachBlock<64>(in, in, out, n, MapBlock{LoadTable(tables[0])});
    return;
  }
  ForEachBlock<192>(
      in, in, out, n,
      MapChannelsBlock{{LoadTable(tables[0]), LoadTable(tables[1]), LoadTable(tables[2])}});
}

namespace {

struct CombineMappedBlock {
  Table256 ta, tb;
  ByteOp op;
  WIDE_INLINE void operator()(const uint8_t* a, const uint8_t* b, uint8_t* out) const {
    const __m512i x = Lookup(ta, LoadIndex(a)), y = Lookup(tb, LoadIndex(b));
    const __m512i r = op == ByteOp::kXor  ? _mm512_xor_si512(x, y)
                      : op == ByteOp::kOr ? _mm512_or_si512(x, y)
                                          : _mm512_and_si512(x, y);
    _mm512_storeu_si512(out, r);
  }
};

}  // namespace

WIDE void CombineMappedWide(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n,
                            const uint8_t ta[256], const uint8_t tb[256], ByteOp op) {
  ForEachBlock<64>(a, b, out, n, CombineMappedBlock{LoadTable(ta), LoadTable(tb), op});
}

namespace {

// For finite factors, whether a wins (a fa > b fb, ties to b) moves one way
// along a for each b: with a' := a, or 255 - a where fa < 0, the products
// a fa ascend along a', so a wins exactly when a' >= u[b], u[b] the number
// of a whose product is at or below b fb (0 to 256). Along b the same holds
// for b wins (b fb >= a fa): with b' := b, or 255 - b where fb < 0, b wins
// exactly when b' >= w[a], w[a] the number of b whose product lies below a
// fa. One table of a byte and one byte comparison then decide. A u[b] of
// 256 (b beats every a) and a w[a] of 256 (a beats every b) exclude each
// other, so one of the two tables always fits in bytes.
struct Threshold {
  uint8_t table[256];
  bool keyedByB;  // a wins where a' >= table[b]; else where b' < table[a]
  uint8_t flip;   // 0xFF where the compared byte counts down (a' or b' above)
};

// p(i) := (f < 0 ? 255 - i : i) x f for 8 indices i, exact (9 by 24 bits).
WIDE_INLINE __m512d Product(__m256i i, double f, __m512d factor) {
  return _mm512_mul_pd(_mm512_cvtepi32_pd(f < 0 ? _mm256_sub_epi32(_mm256_set1_epi32(255), i) : i),
                       factor);
}

// table[k] := how many i in 0 to 255 have p(i) below k x g (at or below with
// kOrEqual), p ascending along i; each count must lie below 256.
// Branches on the data would mispredict about once per k, which costs as much
// as the layer pass: a quotient estimates each count to within one, and two
// exact comparisons of neighbouring products put it right, 8 counts at once.
template <bool kOrEqual>
WIDE void CountBelow(double f, double g, uint8_t table[256]) {
  constexpr int kBelow = kOrEqual ? _CMP_LE_OQ : _CMP_LT_OQ;
  const __m512d factor = _mm512_set1_pd(f), inverse = _mm512_set1_pd(f != 0 ? 1.0 / f : 0.0);
  const __m256i one = _mm256_set1_epi32(1), all = _mm256_set1_epi32(256);
  for (int k = 0; k < 256; k += 8) {
    const __m512d key =
        _mm512_mul_pd(_mm512_cvtepi32_pd(_mm256_add_epi32(
                          _mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                      _mm512_set1_pd(g));
    __m256i count;
    if (f == 0) {
      count = _mm256_maskz_mov_epi32(_mm512_cmp_pd_mask(_mm512_setzero_pd(), key, kBelow), all);
    } else {
      // p(i) at or below the key: i <= key / f for f > 0, i <= 255 - key / f for f < 0.
      const __m512d quotient = _mm512_mul_pd(key, inverse);
      __m512d estimate = f > 0 ? _mm512_add_pd(quotient, _mm512_set1_pd(1.0))
                               : _mm512_sub_pd(_mm512_set1_pd(256.0), quotient);
      estimate = _mm512_min_pd(_mm512_max_pd(estimate, _mm512_setzero_pd()), _mm512_set1_pd(256.0));
      count = _mm512_cvttpd_epi32(estimate);
      const __mmask8 up = _mm256_cmplt_epi32_mask(count, all) &
                          _mm512_cmp_pd_mask(Product(count, f, factor), key, kBelow);
      count = _mm256_mask_add_epi32(count, up, count, one);
      const __m256i previous = _mm256_sub_epi32(count, one);
      const __mmask8 down = _mm256_cmpgt_epi32_mask(count, _mm256_setzero_si256()) &
                            ~_mm512_cmp_pd_mask(Product(previous, f, factor), key, kBelow);
      count = _mm256_mask_mov_epi32(count, down, previous);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(table + k), _mm256_cvtepi32_epi8(count));
  }
}

WIDE Threshold Thresholds(double fa, double fb) {
  // Some b beats every a exactly when the largest b fb reaches the largest a fa.
  Threshold t;
  t.keyedByB = std::max(255 * fb, 0.0) < std::max(255 * fa, 0.0);
  if (t.keyedByB) CountBelow<true>(fa, fb, t.table);
  else CountBelow<false>(fb, fa, t.table);
  t.flip = (t.keyedByB ? fa : fb) < 0 ? 0xFF : 0;
  return t;
}

template <bool kKeyedByB>
struct PickBlock {
  Table256 t;
  __m512i flip;
  WIDE_INLINE void operator()(const uint8_t* a, const uint8_t* b, uint8_t* out) const {
    const __m512i x = _mm512_loadu_si512(a), y = _mm512_loadu_si512(b);
    const __mmask64 pickA = kKeyedByB
                                ? _mm512_cmpge_epu8_mask(_mm512_xor_si512(x, flip), Lookup(t, y))
                                : _mm512_cmplt_epu8_mask(_mm512_xor_si512(y, flip), Lookup(t, x));
    _mm512_storeu_si512(out, _mm512_mask_blend_epi8(pickA, y, x));
  }
};

// Without NaN both rules pick a exactly where a fa' > b fb': the maximum with
// fa' = fa, fb' = fb; the minimum with both negated (b fb > a fa), ties to b
// in both. Factors that are not finite take the plain loop.
}  // namespace

WIDE void PickWide(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float s1, float s2,
                   bool max) {
  if (!std::isfinite(s1) || !std::isfinite(s2)) {
    PickPlain(a, b, out, n, s1, s2, max);
    return;
  }
  const double fa = max ? s1 : -static_cast<double>(s1), fb = max ? s2 : -static_cast<double>(s2);
  const Threshold t = Thresholds(fa, fb);
  const __m512i flip = _mm512_set1_epi8(static_cast<char>(t.flip));
  if (t.keyedByB) ForEachBlock<64>(a, b, out, n, PickBlock<true>{LoadTable(t.table), flip});
  else ForEachBlock<64>(a, b, out, n, PickBlock<false>{LoadTable(t.table), flip});
}

namespace {

// 16 bytes widened to 32-bit lanes.
WIDE_INLINE __m512i Widen16(const uint8_t* p) {
  return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// ClampSingle of 16 lanes: max(v, 0) gives 0 for NaN; truncation gives
// 0x80000000 from 2^31 on, which unsigned saturation turns into 255 as well.
WIDE_INLINE void StoreClamped16(uint8_t* p, __m512 v) {
  const __m512i t = _mm512_cvttps_epi32(_mm512_max_ps(v, _mm512_setzero_ps()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_cvtusepi32_epi8(t));
}

struct AddDoubleBlock {
  __m512d fa, fb;
  WIDE_INLINE __m256 Sum8(__m256i x, __m256i y) const {
    const __m512d sum = _mm512_add_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(x), fa),
                                      _mm512_mul_pd(_mm512_cvtepi32_pd(y), fb));
    return _mm512_cvtpd_ps(sum);
  }
  WIDE_INLINE void operator()(const uint8_t* a, const uint8_t* b, uint8_t* out) const {
    for (int q = 0; q < 64; q += 16) {
      const __m512i x = Widen16(a + q), y = Widen16(b + q);
      const __m256 low = Sum8(_mm512_castsi512_si256(x), _mm512_castsi512_si256(y));
      const __m256 high = Sum8(_mm512_extracti64x4_epi64(x, 1), _mm512_extracti64x4_epi64(y, 1));
      const __m512 v = _mm512_castpd_ps(_mm512_insertf64x4(
          _mm512_castpd256_pd512(_mm256_castps_pd(low)), _mm256_castps_pd(high), 1));
      StoreClamped16(out + q, v);
    }
  }
};

struct AddSingleBlock {
  __m512 fa, fb;
  WIDE_INLINE void operator()(const uint8_t* a, const uint8_t* b, uint8_t* out) const {
    for (int q = 0; q < 64; q += 16) {
      const __m512 x = _mm512_cvtepi32_ps(Widen16(a + q)), y = _mm512_cvtepi32_ps(Widen16(b + q));
      StoreClamped16(out + q, _mm512_add_ps(_mm512_mul_ps(x, fa), _mm512_mul_ps(y, fb)));
    }
  }
};

// Every product of a byte with f is exact in single: f is 0, or normal, below
// 2^120 and with at most 16 significant bits (8 + 16 fit in 24).
bool ProductsExactInSingle(float f) {
  if (f == 0.0f) return true;
  if (std::fpclassify(f) != FP_NORMAL || std::fabs(f) >= 0x1p120f) return false;
  return (std::bit_cast<uint32_t>(f) & 0xFFu) == 0;
}

// Bytes x[i], y[i] as singles in 16 lanes of 32 bits, unpacked within
// 128-bit lanes as in MulPackedBlock (so the packs restore the byte order):
// with kHighByte the byte v lies in bits 8 to 15 beside the exponent word
// 0x3F80 and the single is 1 + v / 2^15, else in bits 0 to 7 beside 0x4B00,
// giving 2^23 + v. Lanes turns a pair into truncated 32-bit results, which the
// saturating packs clamp to bytes (they must lie below 2^31).
WIDE_INLINE __m512 Single(__m512i bits) { return _mm512_castsi512_ps(bits); }

template <bool kHighByte, class Lanes>
struct BytePairBlock {
  Lanes lanes;
  WIDE_INLINE __m512i Words(__m512i x, __m512i y) const {
    const __m512i exponent = _mm512_set1_epi16(kHighByte ? 0x3F80 : 0x4B00);
    return _mm512_packs_epi32(lanes.Truncated(Single(_mm512_unpacklo_epi16(x, exponent)),
                                              Single(_mm512_unpacklo_epi16(y, exponent))),
                              lanes.Truncated(Single(_mm512_unpackhi_epi16(x, exponent)),
                                              Single(_mm512_unpackhi_epi16(y, exponent))));
  }
  WIDE_INLINE void operator()(const uint8_t* a, const uint8_t* b, uint8_t* out) const {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i x = _mm512_loadu_si512(a), y = _mm512_loadu_si512(b);
    const __m512i low = kHighByte
                            ? Words(_mm512_unpacklo_epi8(zero, x), _mm512_unpacklo_epi8(zero, y))
                            : Words(_mm512_unpacklo_epi8(x, zero), _mm512_unpacklo_epi8(y, zero));
    const __m512i high = kHighByte
                             ? Words(_mm512_unpackhi_epi8(zero, x), _mm512_unpackhi_epi8(zero, y))
                             : Words(_mm512_unpackhi_epi8(x, zero), _mm512_unpackhi_epi8(y, zero));
    _mm512_storeu_si512(out, _mm512_packus_epi16(low, high));
  }
};

// x fa + y fb from 2^23 + x and 2^23 + y, with y fb exact in single: y fb is
// (2^23 + y) fb less 2^23 fb in one exact fused step, x is 2^23 + x less
// 2^23, and a second fused step rounds x fa + y fb once, to single.
struct AddOneShortLanes {
  __m512 fa, fb, offset;  // offset = -2^23 fb
  WIDE_INLINE __m512i Truncated(__m512 x, __m512 y) const {
    const __m512 product = _mm512_fmadd_ps(y, fb, offset);
    return _mm512_cvttps_epi32(
        _mm512_fmadd_ps(_mm512_sub_ps(x, _mm512_set1_ps(0x1p23f)), fa, product));
  }
};

// x fa + y fb from 1 + x / 2^15 and 1 + y / 2^15, with ga = 2^15 fa, gb =
// 2^15 fb and h = -(ga + gb): (1 + y / 2^15) gb + h is y fb - ga, which the
// caller has checked to be a single for every byte y, so the first fused step
// is exact; the second adds (1 + x / 2^15) ga = ga + x fa and rounds once.
struct AddOffsetLanes {
  __m512 ga, gb, h;
  WIDE_INLINE __m512i Truncated(__m512 x, __m512 y) const {
    return _mm512_cvttps_epi32(_mm512_fmadd_ps(x, ga, _mm512_fmadd_ps(y, gb, h)));
  }
};

// Exponents of the highest and lowest set bits of a normal single.
int TopBit(float f) { return std::ilogb(f); }
int LowBit(float f) {
  return std::ilogb(f) - 23 +
         std::countr_zero((std::bit_cast<uint32_t>(f) & 0x7FFFFFu) | 0x800000u);
}

// x fa + y fb for bytes x, y is exact in double: its set bits lie between
// the lowest bit of either factor and 2^10 above the higher one, at most 53
// bits. Zero factors add nothing; others must be normal and below 2^23, which
// also keeps every sum below 2^31.
bool SumExactInDouble(float fa, float fb) {
  int top = -1000, low = 1000;
  for (float f : {fa, fb}) {
    if (f == 0.0f) continue;
    if (std::fpclassify(f) != FP_NORMAL || std::fabs(f) >= 0x1p23f) return false;
    top = std::max(top, TopBit(f));
    low = std::min(low, LowBit(f));
  }
  return top + 10 - low <= 53;
}

// The offset lanes need h = -2^15 (fa + fb) and every y fb - 2^15 fa to be
// singles (factors as SumExactInDouble allows). Each y fb - 2^15 fa is a
// multiple of 2^low, low the lower of the lowest bits of fb and 2^15 fa, and
// at most 255 |fb| + 2^15 |fa| in size (that sum rounded in double cannot fall
// below a power of two the exact sum reaches): below 2^(low + 24) it has at
// most 24 significant bits.
bool OffsetLanesExact(float fa, float fb) {
  const float ga = 0x1p15f * fa;
  int low = 1000;
  for (float f : {ga, fb})
    if (f != 0.0f) low = std::min(low, LowBit(f));
  const double h = -(static_cast<double>(ga) + 0x1p15 * fb);
  return static_cast<float>(h) == h &&
         255.0 * std::fabs(fb) + std::fabs(ga) < std::ldexp(1.0, low + 24);
}

// With both products exact in single, the single sum is the double sum
// rounded to single: two singles whose exponents lie at most 29 apart add
// exactly in double, and when they lie further apart the smaller is below
// half an ulp of the larger, so both roundings give the larger.
// The packed lanes need the double sum exact (then rounding it once to single
// is the rule); the sum commutes, so A and B may trade places.
}  // namespace

WIDE void AddWeightedWide(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float fa,
                          float fb) {
  const bool shortA = ProductsExactInSingle(fa), shortB = ProductsExactInSingle(fb);
  if (SumExactInDouble(fa, fb)) {
    for (bool swapped : {false, true}) {
      const float f1 = swapped ? fb : fa, f2 = swapped ? fa : fb;
      if (OffsetLanesExact(f1, f2)) {
        const float g1 = 0x1p15f * f1, g2 = 0x1p15f * f2;
        const AddOffsetLanes lanes{
            _mm512_set1_ps(g1), _mm512_set1_ps(g2),
            _mm512_set1_ps(static_cast<float>(-(static_cast<double>(g1) + g2)))};
        ForEachBlock<64>(swapped ? b : a, swapped ? a : b, out, n,
                         BytePairBlock<true, AddOffsetLanes>{lanes});
        return;
      }
    }
    if (shortA || shortB) {
      const float f1 = shortB ? fa : fb, f2 = shortB ? fb : fa;
      const AddOneShortLanes lanes{_mm512_set1_ps(f1), _mm512_set1_ps(f2),
                                   _mm512_set1_ps(-0x1p23f * f2)};
      ForEachBlock<64>(shortB ? a : b, shortB ? b : a, out, n,
                       BytePairBlock<false, AddOneShortLanes>{lanes});
      return;
    }
  }
  if (shortA && shortB)
    ForEachBlock<64>(a, b, out, n, AddSingleBlock{_mm512_set1_ps(fa), _mm512_set1_ps(fb)});
  else ForEachBlock<64>(a, b, out, n, AddDoubleBlock{_mm512_set1_pd(fa), _mm512_set1_pd(fb)});
}

namespace {

struct MulScaledBlock {
  __m512 k;
  WIDE_INLINE void operator()(const uint8_t* a, const uint8_t* b, uint8_t* out) const {
    for (int q = 0; q < 64; q += 16) {
      const __m512 product = _mm512_cvtepi32_ps(_mm512_mullo_epi32(Widen16(a + q), Widen16(b + q)));
      StoreClamped16(out + q, _mm512_mul_ps(product, k));
    }
  }
};

// The product in 16-bit lanes, then each word w as the single 2^23 + w (its
// bits beside the exponent word 0x4B00). One fused step gives round(w x k):
// (2^23 + w) x k less 2^23 x k is w x k exactly before its one rounding, and
// 2^23 x k is exact. Unpacking within 128-bit lanes and packing back keeps
// the byte order. Results up to 2^31 truncate to 32-bit integers that the
// saturating packs turn into 255; below 0 and NaN (0x80000000) into 0.
struct MulPackedBlock {
  __m512 k, offset;
  WIDE_INLINE __m512i Truncated(__m512i bits) const {
    return _mm512_cvttps_epi32(_mm512_fmadd_ps(_mm512_castsi512_ps(bits), k, offset));
  }
  WIDE_INLINE __m512i Words(__m512i product) const {
    const __m512i exponent = _mm512_set1_epi16(0x4B00);
    return _mm512_packs_epi32(Truncated(_mm512_unpacklo_epi16(product, exponent)),
                              Truncated(_mm512_unpackhi_epi16(product, exponent)));
  }
  WIDE_INLINE void operator()(const uint8_t* a, const uint8_t* b, uint8_t* out) const {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i x = _mm512_loadu_si512(a), y = _mm512_loadu_si512(b);
    const __m512i low =
        _mm512_mullo_epi16(_mm512_unpacklo_epi8(x, zero), _mm512_unpacklo_epi8(y, zero));
    const __m512i high =
        _mm512_mullo_epi16(_mm512_unpackhi_epi8(x, zero), _mm512_unpackhi_epi8(y, zero));
    _mm512_storeu_si512(out, _mm512_packus_epi16(Words(low), Words(high)));
  }
};

// The packed block needs 2^23 x k finite and every product below 2^31 (65025
// x 2^14 is); an infinite k would also make 2^23 x k less 2^23 x k NaN.
}  // namespace

WIDE void MulScaledWide(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float k) {
  if (std::fabs(k) < 0x1p14f)
    ForEachBlock<64>(a, b, out, n, MulPackedBlock{_mm512_set1_ps(k), _mm512_set1_ps(-0x1p23f * k)});
  else ForEachBlock<64>(a, b, out, n, MulScaledBlock{_mm512_set1_ps(k)});
}

namespace {

// The plain loop's arithmetic, the 8 chains in the lanes of one register.
}  // namespace

WIDE void SineChainsWide(const double start[8], const double startCos[8], double stepSin,
                         double stepCos, uint8_t table[256], uint64_t nearWhole[4]) {
  __m512d s = _mm512_loadu_pd(start), c = _mm512_loadu_pd(startCos);
  const __m512d sinStep = _mm512_set1_pd(stepSin), cosStep = _mm512_set1_pd(stepCos);
  const __m512d one = _mm512_set1_pd(1.0), half = _mm512_set1_pd(127.5),
                margin = _mm512_set1_pd(kSineMargin);
  uint64_t near[4] = {};
  for (int base = 0; base < 256; base += 8) {
    const __m512d v = _mm512_mul_pd(_mm512_add_pd(s, one), half), low = _mm512_sub_pd(v, margin);
    const __m256i byte = _mm512_cvttpd_epi32(low);
    const __mmask8 sure =
        _mm512_cmp_pd_mask(low, _mm512_setzero_pd(), _CMP_GE_OQ) &
        _mm256_cmpeq_epi32_mask(byte, _mm512_cvttpd_epi32(_mm512_add_pd(v, margin)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(table + base), _mm256_cvtepi32_epi8(byte));
    near[base / 64] |= uint64_t{static_cast<uint8_t>(~sure)} << (base % 64);
    const __m512d next = _mm512_add_pd(_mm512_mul_pd(s, cosStep), _mm512_mul_pd(c, sinStep));
    c = _mm512_sub_pd(_mm512_mul_pd(c, cosStep), _mm512_mul_pd(s, sinStep));
    s = next;
  }
  std::copy(near, near + 4, nearWhole);
}
