// hwl_load.cpp - LoadHwl: a whole file to packed pixels.
//
// Equal, sample for sample, to DequantisePlane, InverseHaar (or
// InverseTransformColour) and PackGrey / PackBgr in turn, but the
// coefficients are dequantised as the stages read them and the finest stage
// of every plane runs in step, one row pair at a time, straight into the
// pixel buffer. Working memory: the integer planes, one quarter-size plane per
// image plane and a few rows.
#include "hwl_pixels.h"
#include "hwl_stage.h"

#include <cstring>
#include <fstream>
#include <memory>

namespace {

struct PlaneWork {
  double factor[kHwlScaleCapacity];
  StageRows rows;
  double* out[2];  // the finest stage's current row pair
};

void Reconstruct(const HwlHeader& header, int32_t* const coefficients[3],
                 const BandScales scales[3], uint8_t* pixels) {
  const int w = header.width, h = header.height, levels = header.levels;
  const int count = HwlPlaneCount(header.bitsPerPixel);
  const size_t quarter = size_t(w / 2) * (h / 2), spareSize = quarter / 4 + 1;
  const size_t perPlane = quarter + StageScratchSize(w) + 2 * size_t(w);
  std::unique_ptr<double[]> buffer(new double[spareSize + count * perPlane]);
  double* spare = buffer.get();

  PlaneWork work[3];
  for (int p = 0; p < count; ++p) {
    PlaneWork& pw = work[p];
    double* out1 = spare + spareSize + p * perPlane;
    double* scratch = out1 + quarter;
    pw.out[0] = scratch + StageScratchSize(w);
    pw.out[1] = pw.out[0] + w;
    for (int band = 0; band <= levels + 1; ++band) pw.factor[band] = BandFactor(scales[p].scale[band]);
    const HaarInput in{nullptr, coefficients[p], size_t(w), pw.factor};
    StageSource ll = CoarseStages(in, w, h, levels, out1, spare, scratch);
    StageRowsInit(&pw.rows, ll, SourceForBand(in, 0), w, h, scratch);
  }

  const size_t rowBytes = size_t(w) * (count == 3 ? 4 : 1);
  for (int k = 0; k < h / 2; ++k) {
    for (int p = 0; p < count; ++p) StageRowsPair(&work[p].rows, k, work[p].out[0], work[p].out[1]);
    for (int j = 0; j < 2; ++j) {
      uint8_t* row = pixels + size_t(2 * k + j) * rowBytes;
      if (count == 1)
        PackGreyRow(work[0].out[j], w, row);
      else
        PackBgrRow(work[0].out[j], work[1].out[j], work[2].out[j], w, row);
    }
  }
  // An odd last row is 0 in every plane, which packs to 0.
  if (h & 1) memset(pixels + size_t(h - 1) * rowBytes, 0, rowBytes);
}

}  // namespace

HwlStatus LoadHwlStream(std::vector<uint8_t>& pixels, HwlHeader& header, std::istream& in,
                        bool allocate) {
  HwlStatus status = ReadHeaderFrom(in, &header);
  if (status == HwlStatus::kOk) status = CheckHwlHeader(header);
  if (status != HwlStatus::kOk) return status;
  const size_t n = size_t(header.width) * header.height;
  const int count = HwlPlaneCount(header.bitsPerPixel);
  const size_t bytes = count == 3 ? 4 * n : n;
  if (!allocate && pixels.size() != bytes) return HwlStatus::kBufferSize;

  std::unique_ptr<int32_t[]> coefficients(new int32_t[count * n]);
  int32_t* const planes[3] = {coefficients.get(), count == 3 ? coefficients.get() + n : nullptr,
                              count == 3 ? coefficients.get() + 2 * n : nullptr};
  BandScales scales[3];
  status = ReadHwlTables(in, header, scales);
  for (int p = 0; p < count && status == HwlStatus::kOk; ++p) {
    RawPlane raw;
    status = ReadRawPlane(in, header, p, &raw);
    if (status == HwlStatus::kOk) DecodeRawPlane(raw, n, planes[p]);
  }
  if (status != HwlStatus::kOk) return status;
  pixels.resize(bytes);
  Reconstruct(header, planes, scales, pixels.data());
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
