#include "random.h"

namespace {
uint32_t state = 1;
}

void SeedRandom(uint32_t seed) { state = seed; }

uint32_t RandomState() { return state; }

int32_t RandomInt(int32_t n) {
  if (n <= 0) return 0;
  // 32-bit linear congruential step; the high bits are the well-mixed ones.
  state = state * 134775813u + 1u;
  return static_cast<int32_t>((static_cast<uint64_t>(state) * static_cast<uint32_t>(n)) >> 32);
}
