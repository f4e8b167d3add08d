// hwl_decode.cpp - symbols and values back to coefficients.
#include "hwl_internal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Applies symbol j (with a run's high part, symbol j + 1) at coefficient i.
// Returns false when the symbols or values run out first.
template <typename SymbolAt, typename T>
inline bool Step(SymbolAt symbolAt, uint64_t symbolCount, const uint8_t* values,
                 uint64_t valueCount, int bits, uint64_t n, T* plane, uint64_t& i,
                 uint64_t& j, uint64_t& k) {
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

// For each packed symbol byte without a run: per symbol the sign (0 for a
// zero) and which of the byte's values it takes, and how many values it uses.
struct Quad {
  int8_t sign[4];
  uint8_t offset[4];
  uint8_t count;
  bool run;
};

constexpr std::array<Quad, 256> MakeQuads() {
  std::array<Quad, 256> quads{};
  for (int b = 0; b < 256; ++b) {
    Quad& q = quads[b];
    for (int t = 0; t < 4; ++t) {
      int symbol = (b >> (2 * t)) & 3;
      q.run = q.run || symbol == 1;
      q.sign[t] = static_cast<int8_t>(symbol == 2 ? 1 : symbol == 3 ? -1 : 0);
      q.offset[t] = q.count;
      if (symbol >= 2) ++q.count;
    }
  }
  return quads;
}

constexpr std::array<Quad, 256> kQuads = MakeQuads();

}  // namespace

void DecodePlane(int32_t* plane, const uint8_t* symbols, uint32_t symbolCount,
                 const uint8_t* values, uint32_t valueCount, int width, int height,
                 int valueBits) {
  const uint64_t n = uint64_t(width) * height;
  uint64_t i = 0, j = 0, k = 0;
  auto at = [symbols](uint64_t index) { return uint32_t{symbols[index]}; };
  while (i < n && j < symbolCount &&
         Step(at, symbolCount, values, valueCount, valueBits, n, plane, i, j, k)) {
  }
  if (i < n) std::fill(plane + i, plane + n, 0);
}

template <typename T>
void DecodeRawPlane(const RawPlane& raw, uint64_t n, T* plane) {
  const uint8_t* values = raw.values;
  const uint8_t* packed = raw.symbols;
  const uint64_t symbolCount = raw.symbolCount, valueCount = raw.valueCount;
  auto at = [packed](uint64_t index) {
    return uint32_t{packed[index >> 2]} >> (2 * (index & 3)) & 3;
  };
  uint64_t i = 0, j = 0, k = 0;
  while (i < n && j < symbolCount) {
    // Four symbols at once while a whole byte without a run is left.
    if ((j & 3) == 0 && j + 4 <= symbolCount && i + 4 <= n && k + 4 <= valueCount) {
      const Quad& q = kQuads[packed[j >> 2]];
      if (!q.run) {
        for (int t = 0; t < 4; ++t)
          plane[i + t] = static_cast<T>(q.sign[t] * values[k + q.offset[t]]);
        i += 4;
        j += 4;
        k += q.count;
        continue;
      }
    }
    if (!Step(at, symbolCount, values, valueCount, raw.bits, n, plane, i, j, k)) break;
  }
  if (i < n) std::fill(plane + i, plane + n, T{0});
}

template void DecodeRawPlane(const RawPlane&, uint64_t, int16_t*);
template void DecodeRawPlane(const RawPlane&, uint64_t, int32_t*);
