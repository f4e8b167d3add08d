// hwl_pixels.h - dequantisation factor, colour conversion and byte packing,
// shared by the whole-plane operations and the row-by-row decoder.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// The reciprocal is rounded to a double first; a scale of 0 gives 0.
inline double BandFactor(double scale) { return scale != 0 ? 1 / scale : 0; }

constexpr double kRV = 1.140251;  // R = Y + kRV V
constexpr double kBU = 2.028398;  // B = Y + kBU U
constexpr double kG = 1.694915;   // G = (Y - 0.3 R - 0.11 B) kG

// R and B are stored first; G uses the stored values.
inline void YuvToRgb(double y, double u, double v, double* r, double* g, double* b) {
  *r = y + kRV * v;
  *b = y + kBU * u;
  *g = (y - 0.3 * *r - 0.11 * *b) * kG;
}

// 0 for v <= 0 (and NaN), 255 for v >= 255, else nearest with halves to even.
// Adding and removing 2^52 rounds 0 < v < 255 to the nearest integer, halves
// to even, in the default rounding mode.
inline uint8_t PackByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const double big = 4503599627370496.0;
  return static_cast<uint8_t>((v + big) - big);
}
