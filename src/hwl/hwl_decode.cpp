// hwl_decode.cpp - symbols and values back to coefficients.
#include "hwl_decoders.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#define HWL_DECODE_INLINE inline __attribute__((always_inline))

namespace {

// Applies symbol j (with a run's high part, symbol j + 1) at coefficient i.
// Returns false when the symbols or values run out first.
template <typename SymbolAt, typename T>
inline bool Step(SymbolAt symbolAt, uint64_t symbolCount, const uint8_t* values,
                 uint64_t valueCount, int bits, uint64_t n, T* plane, uint64_t& i, uint64_t& j,
                 uint64_t& k) {
  const uint32_t symbol = symbolAt(j);
  if (symbol == 0) {
    plane[i] = 0;
  } else if (symbol >= 2) {
    if (k == valueCount) return false;
    plane[i] = static_cast<T>(symbol == 2 ? values[k] : -int32_t{values[k]});
    ++k;
  } else {
    if (k == valueCount || j + 1 == symbolCount) return false;
    const uint64_t run = (uint64_t{symbolAt(++j)} << bits) + values[k++] + 1;
    const uint64_t end = std::min(i + run, n);
    std::fill(plane + i, plane + end, T{0});
    i = end - 1;
  }
  ++j;
  ++i;
  return true;
}

// Four symbols up to the first run among them: per symbol the sign (0 for a
// zero) and which of the group's values it takes; how many symbols precede
// the run (4: none) and how many values they use. `shuffle` and `negate`
// build the four 16-bit coefficients from eight value bytes in one step.
struct Group {
  uint8_t shuffle[8];  // byte sources of the 16-bit lanes, 0x80: zero
  int16_t negate[4];   // -1 in the lanes of negative symbols
  int8_t sign[4];
  uint8_t offset[4];
  uint8_t length;
  uint8_t count;
};

constexpr std::array<Group, 256> MakeGroups() {
  std::array<Group, 256> groups{};
  for (int b = 0; b < 256; ++b) {
    Group& g = groups[b];
    g.length = 4;
    for (int t = 0; t < 4; ++t) {
      const int symbol = (b >> (2 * t)) & 3;
      g.shuffle[2 * t] = g.shuffle[2 * t + 1] = 0x80;
      if (symbol == 1 && g.length == 4) g.length = static_cast<uint8_t>(t);
      if (t >= g.length) continue;
      g.sign[t] = static_cast<int8_t>(symbol == 2 ? 1 : symbol == 3 ? -1 : 0);
      g.negate[t] = static_cast<int16_t>(symbol == 3 ? -1 : 0);
      g.offset[t] = g.count;
      if (symbol >= 2) g.shuffle[2 * t] = g.count++;
    }
  }
  return groups;
}

constexpr std::array<Group, 256> kGroups = MakeGroups();

// The four coefficients of group g from the values at `values`.
template <bool kShuffle>
HWL_DECODE_INLINE void PutGroup(const Group& g, const uint8_t* values, int16_t* out) {
  if constexpr (kShuffle) {
#if defined(__x86_64__)
    __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values));
    // pshufb (SSSE3) as asm: this code is built for baseline x86-64 and runs
    // only where AVX2 was found.
    const __m128i control = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g.shuffle));
    asm("pshufb %1, %0" : "+x"(v) : "x"(control));
    const __m128i negate = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g.negate));
    v = _mm_sub_epi16(_mm_xor_si128(v, negate), negate);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
#endif
  } else {
    for (int t = 0; t < 4; ++t) out[t] = static_cast<int16_t>(g.sign[t] * values[g.offset[t]]);
  }
}

// Coefficient, symbol and value indices of a decode in progress.
struct Cursor {
  uint64_t i, j, k;
};

// Decodes from `from` to the end of the plane.
template <bool kShuffle>
HWL_DECODE_INLINE void DecodeGroups(const RawPlane& raw, uint64_t n, int16_t* plane, Cursor from) {
  const uint8_t* values = raw.values;
  const uint8_t* packed = raw.symbols;
  const uint64_t symbolCount = raw.symbolCount, valueCount = raw.valueCount;
  auto at = [packed](uint64_t index) {
    return uint32_t{packed[index >> 2]} >> (2 * (index & 3)) & 3;
  };
  uint64_t i = from.i, j = from.j, k = from.k;
  while (i < n && j < symbolCount) {
    // Four symbols from any position while four coefficients, symbols and
    // values are left; the packed arrays are padded, so reading past the
    // last symbol byte and eight value bytes at k is safe.
    if (j + 4 <= symbolCount && i + 4 <= n && k + 4 <= valueCount) {
      const uint32_t window = packed[j >> 2] | uint32_t{packed[(j >> 2) + 1]} << 8;
      const uint32_t four = window >> (2 * (j & 3)) & 0xff;
      const Group& g = kGroups[four];
      if (g.length > 0) {
        // All four lanes are written; lanes past a run are rewritten later.
        PutGroup<kShuffle>(g, values + k, plane + i);
        k += g.count;
        // Separate constant steps while no run is near keep the next
        // window's load off a chain through the table.
        if (g.length == 4) {
          i += 4;
          j += 4;
        } else {
          i += g.length;
          j += g.length;
        }
        continue;
      }
      const uint64_t run = (uint64_t{(four >> 2) & 3} << raw.bits) + values[k] + 1;
      const uint64_t end = std::min(i + run, n);
      // Short runs as one fixed-size store (a call to memset costs more);
      // zeros past the run's end are rewritten like the lanes above.
      if (run <= 16 && i + 16 <= n) memset(plane + i, 0, 16 * sizeof(int16_t));
      else std::fill(plane + i, plane + end, int16_t{0});
      i = end;
      j += 2;
      ++k;
      continue;
    }
    if (!Step(at, symbolCount, values, valueCount, raw.bits, n, plane, i, j, k)) break;
  }
  if (i < n) std::fill(plane + i, plane + n, int16_t{0});
}

#if defined(__x86_64__)
// Symbol bits j .. j + 63 (32 symbols); the packed symbols are padded, so
// the ninth byte is there.
HWL_TARGET_AVX512 HWL_DECODE_INLINE uint64_t SymbolWindow(const uint8_t* packed, uint64_t j) {
  const uint8_t* p = packed + (j >> 2);
  uint64_t word;
  memcpy(&word, p, 8);
  const unsigned shift = 2 * (j & 3);
  return word >> shift | uint64_t{p[8]} << 1 << (63 - shift);
}
#endif

}  // namespace

void DecodeRawPlain(const RawPlane& raw, uint64_t n, int16_t* plane) {
  DecodeGroups<false>(raw, n, plane, Cursor{0, 0, 0});
}

#if defined(__x86_64__)
void DecodeRawShuffled(const RawPlane& raw, uint64_t n, int16_t* plane) {
  DecodeGroups<true>(raw, n, plane, Cursor{0, 0, 0});
}

// Up to 32 coefficients a step: the symbols before the first run expand
// their values into 16-bit lanes (VBMI2), signed under a mask; then the run,
// if its high part is in the same window. Lanes past the symbols used are
// rewritten by later steps, as are zeros a run stores past its end.
HWL_TARGET_AVX512 void DecodeRawWide(const RawPlane& raw, uint64_t n, int16_t* plane) {
  const uint8_t* values = raw.values;
  const uint64_t symbolCount = raw.symbolCount, valueCount = raw.valueCount;
  const __m512i zero = _mm512_setzero_si512();
  uint64_t i = 0, j = 0, k = 0;
  while (j + 32 <= symbolCount && i + 32 <= n && k + 32 <= valueCount) {
    const uint64_t window = SymbolWindow(raw.symbols, j);
    const uint32_t low = static_cast<uint32_t>(_pext_u64(window, 0x5555555555555555u));
    const uint32_t high = static_cast<uint32_t>(_pext_u64(window, 0xaaaaaaaaaaaaaaaau));
    const uint32_t runs = low & ~high;
    const unsigned used = _tzcnt_u32(runs);  // symbols before the first run, 32 for none
    const uint32_t before = used == 32 ? ~0u : (1u << used) - 1;
    const __mmask32 taking = high & before, negative = low & high & before;
    const __m512i magnitudes =
        _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + k)));
    __m512i lanes = _mm512_maskz_expand_epi16(taking, magnitudes);
    lanes = _mm512_mask_sub_epi16(lanes, negative, zero, lanes);
    _mm512_storeu_si512(plane + i, lanes);
    i += used;
    j += used;
    k += _mm_popcnt_u32(taking);
    if (used >= 31) continue;
    const uint64_t run = (uint64_t{(window >> (2 * used + 2)) & 3} << raw.bits) + values[k] + 1;
    const uint64_t end = std::min(i + run, n);
    if (i + ((run + 31) & ~uint64_t{31}) <= n) {
      for (uint64_t z = i; z < end; z += 32) _mm512_storeu_si512(plane + z, zero);
    } else {
      std::fill(plane + i, plane + end, int16_t{0});
    }
    i = end;
    j += 2;
    ++k;
  }
  DecodeGroups<true>(raw, n, plane, Cursor{i, j, k});
}
#endif

void DecodePlane(int32_t* plane, const uint8_t* symbols, uint32_t symbolCount,
                 const uint8_t* values, uint32_t valueCount, int width, int height, int valueBits) {
  const uint64_t n = uint64_t(width) * height;
  uint64_t i = 0, j = 0, k = 0;
  auto at = [symbols](uint64_t index) { return uint32_t{symbols[index]}; };
  while (i < n && j < symbolCount &&
         Step(at, symbolCount, values, valueCount, valueBits, n, plane, i, j, k)) {
  }
  if (i < n) std::fill(plane + i, plane + n, 0);
}
