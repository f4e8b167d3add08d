// mandel_plain.cpp - mandelBrot's escape count, one point at a time: the
// rule as written (mandel_wide.cpp repeats it in AVX-512 lanes).
#include <cstring>

#include "kernel_sets.h"

namespace {

uint64_t StateBits(float zr, float zi) {
  uint32_t r, i;
  std::memcpy(&r, &zr, 4);
  std::memcpy(&i, &zi, 4);
  return static_cast<uint64_t>(r) << 32 | i;
}

// The state (zr, zi) alone decides every later step, so once it repeats
// (bit for bit) the point cycles without escaping: the answer is 255 at once.
// Brent's scheme keeps one saved state, refreshed at powers of two.
int MandelEscape(float cr, float ci, float bailout) {
  float zr = cr, zi = ci;
  uint64_t saved = StateBits(zr, zi);
  int power = 1, distance = 0;
  for (int i = 0; i < 256; ++i) {
    const float zr2 = static_cast<float>(static_cast<double>(zr) * zr);
    const float zi2 = static_cast<float>(static_cast<double>(zi) * zi);
    if (static_cast<double>(zr2) + zi2 > bailout) return i;
    zi = static_cast<float>(static_cast<double>(zr) * 2 * zi + ci);
    zr = static_cast<float>(static_cast<double>(zr2) - zi2 + cr);
    const uint64_t state = StateBits(zr, zi);
    if (state == saved) return 255;
    if (++distance == power) {
      saved = state;
      power *= 2;
      distance = 0;
    }
  }
  return 255;
}

}  // namespace

void MandelRowPlain(const float* crs, float ci, float bailout, int w, uint8_t* counts) {
  for (int x = 0; x < w; ++x) counts[x] = static_cast<uint8_t>(MandelEscape(crs[x], ci, bailout));
}
