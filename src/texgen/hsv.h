// hsv.h - the per-pixel round trip of scaleLayerHSV and adjustLayerHSV: RGB
// to HSV, the change, the limits on s and v, and back to RGB. One pixel at a
// time in ops_colour.cpp; eight at a time in AVX-512 double lanes in
// hsv_wide.cpp, which repeats every IEEE operation of the pixel rule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "texgen.h"

struct HsvChange {
  bool scale;  // multiply h, s and v by these; else add them
  float h, s, v;
};

Rgb ChangeHsv(Rgb in, const HsvChange& change);

// ChangeHsv of `pixels` RGB pixels from `in` into `out` (the same array or
// apart). False, having done nothing, when the wide build is off or missing.
bool ChangeHsvWide(const uint8_t* in, uint8_t* out, size_t pixels, const HsvChange& change);
