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

// Reads the scale tables that follow the header (one per stored plane).
HwlStatus ReadHwlTables(std::istream& in, const HwlHeader& header, BandScales scales[3]);

// One plane's blocks, cut to what decoding can use: the symbols as stored
// and the values one per byte, each followed by zeroed padding so the
// decoder may read a few bytes ahead.
constexpr int kRawPadding = 8;
struct RawPlane {
  uint8_t* symbols;  // four 2-bit symbols per byte
  uint8_t* values;   // one value per byte
  uint64_t symbolCount, valueCount;
  int bits;
};

// Bytes of memory ReadRawPlane needs for plane p of a checked header (about
// 1.5 W x H at most).
uint64_t RawPlaneBytes(const HwlHeader& header, int p);

// Reads plane p's symbol and value blocks into `memory` (RawPlaneBytes
// long); bytes beyond the usable counts are skipped. kTruncated when the
// stream ends inside them.
HwlStatus ReadRawPlane(std::istream& in, const HwlHeader& header, int p, uint8_t* memory,
                       RawPlane* raw);

// Rebuilds the n coefficients of a plane, exactly as DecodePlane does from
// the unpacked symbols and values. Every coefficient fits 16 bits (|c| <= 255).
void DecodeRawPlane(const RawPlane& raw, uint64_t n, int16_t* plane);
