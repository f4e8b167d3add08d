// hsv.h - the per-pixel round trip of scaleLayerHSV and adjustLayerHSV: RGB
// to HSV, the change, the limits on s and v, and back to RGB. One pixel at a
// time in ops_colour.cpp; eight at a time in AVX-512 double lanes in
// kernels/hsv_wide.cpp, which repeats every IEEE operation of the pixel rule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "texgen.h"

struct HsvChange {
  bool scale;  // multiply h, s and v by these; else add them
  float h, s, v;
};

Rgb ChangeHsv(Rgb in, const HsvChange& change);
