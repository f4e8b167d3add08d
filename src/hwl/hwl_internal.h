// hwl_internal.h - pieces shared by the HWL reader, reconstruction and writer.
#pragma once

#include "hwl.h"

#include <istream>

// Number of planes a bitsPerPixel value stores (0: not an image).
inline int HwlPlaneCount(int bitsPerPixel) {
  return bitsPerPixel == 8 ? 1 : bitsPerPixel == 24 ? 3 : 0;
}

// Calls f(y, x0, x1) for every row segment of a band: detail band i <= L is
// the region (W >> i) x (H >> i) less its top-left (W >> (i+1)) x (H >> (i+1))
// quadrant; band L+1 is the approximation band.
template <typename F>
void ForBandRows(int width, int height, int levels, int band, F f) {
  if (band > levels) {
    for (int y = 0; y < (height >> (levels + 1)); ++y) f(y, 0, width >> (levels + 1));
    return;
  }
  int innerW = width >> (band + 1), innerH = height >> (band + 1);
  for (int y = 0; y < innerH; ++y) f(y, innerW, width >> band);
  for (int y = innerH; y < (height >> band); ++y) f(y, 0, width >> band);
}

// Refusals in the documented order; kOk when the header can be decoded.
HwlStatus CheckHwlHeader(const HwlHeader& header);

// Reads the 36 header bytes (zeroing the header when the stream is shorter).
HwlStatus ReadHeaderFrom(std::istream& in, HwlHeader* header);

// Reads everything after a checked header: the scale tables, then each
// plane's blocks, decoded into planes[p] (resized to W x H).
HwlStatus ReadHwlBody(std::istream& in, const HwlHeader& header,
                      std::vector<int32_t> planes[3], BandScales scales[3]);
