// hwl_load.cpp - LoadHwl: a whole file to packed pixels.
#include "hwl_internal.h"

#include <fstream>

HwlStatus LoadHwlStream(std::vector<uint8_t>& pixels, HwlHeader& header, std::istream& in,
                        bool allocate) {
  HwlStatus status = ReadHeaderFrom(in, &header);
  if (status == HwlStatus::kOk) status = CheckHwlHeader(header);
  if (status != HwlStatus::kOk) return status;
  const int w = header.width, h = header.height, levels = header.levels;
  const size_t n = size_t(w) * h;
  const bool colour = header.bitsPerPixel == 24;
  if (!allocate && pixels.size() != (colour ? 4 * n : n)) return HwlStatus::kBufferSize;

  std::vector<int32_t> coefficients[3];
  BandScales scales[3];
  status = ReadHwlBody(in, header, coefficients, scales);
  if (status != HwlStatus::kOk) return status;

  std::vector<double> planes[3];
  for (int p = 0; p < (colour ? 3 : 1); ++p) {
    planes[p].resize(n);
    DequantisePlane(coefficients[p].data(), planes[p].data(), w, h, levels, scales[p]);
  }
  if (!colour) {
    std::vector<double> grey(n);
    InverseHaar(planes[0].data(), grey.data(), w, h, w, h, levels);
    pixels.resize(n);
    PackGrey(grey.data(), pixels.data(), w, h);
    return HwlStatus::kOk;
  }
  std::vector<double> r(n), g(n), b(n);
  InverseTransformColour(planes[0].data(), planes[1].data(), planes[2].data(), r.data(),
                         g.data(), b.data(), w, h, levels);
  pixels.resize(4 * n);
  PackBgr(r.data(), g.data(), b.data(), pixels.data(), w, h);
  return HwlStatus::kOk;
}

HwlStatus LoadHwl(std::vector<uint8_t>& pixels, HwlHeader& header, const char* fileName,
                  bool allocate) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    header = HwlHeader{};
    return HwlStatus::kCannotOpen;
  }
  return LoadHwlStream(pixels, header, in, allocate);
}
