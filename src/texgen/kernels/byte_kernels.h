// byte_kernels.h - what the plain and the wide byte kernels share (their
// rules are in kernels.h).
//
// Tables are worked out with exact rules (by the operations, or for min/max
// from exact products in the wide build itself); the wide lookups only apply
// them, and the wide arithmetic either repeats the scalar IEEE operations
// lane by lane or reaches the same one rounding through steps that are exact
// (checked per call where that depends on the factors), so both sets give
// the same bytes.
#pragma once

#include <cstdint>

// ClampByte of a single, inline so that loops over it vectorise: 0 for NaN
// and up to 0, 255 from 255 on, else truncated.
inline uint8_t ClampSingle(float v) {
  v = v > 0.0f ? v : 0.0f;
  v = v < 255.0f ? v : 255.0f;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// How far the sine chains' value may lie from the true one: where the value
// less and plus this truncate differently, the chain leaves the byte to the caller.
constexpr double kSineMargin = 1e-9;

// Turns (s, c), a sine and its cosine, on by the angle whose sine and cosine
// are stepSin and stepCos: the sine table's chains, built and run, take this
// one step in this one order.
inline void RotateSine(double& s, double& c, double stepSin, double stepCos) {
  const double next = s * stepCos + c * stepSin;
  c = c * stepCos - s * stepSin;
  s = next;
}
