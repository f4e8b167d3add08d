// hwl_load.cpp - LoadHwl: a whole file to packed pixels.
//
// Equal, sample for sample, to DecodePlane, DequantisePlane, InverseHaar (or
// InverseTransformColour) and PackGrey / PackBgr in turn, but the
// coefficients are dequantised as the stages read them, and the finest stage
// of every plane runs in step, one row pair at a time, straight into the
// pixel buffer. Working memory: 16-bit coefficient planes, a quarter-size plane per
// image plane and a few rows.
//
// Larger images share the work with ParallelFor's helper: planes are decoded
// and their coarse stages run one plane per task, then the finest stage runs
// in chunks of row pairs, each written by one thread.
// Everything the tasks touch is allocated beforehand, so they cannot fail.
#include "hwl_dispatch.h"
#include "hwl_pixels.h"
#include "parallel.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

// Below this a load is over before the helper wakes.
constexpr size_t kSharedPixels = 256 * 256;

// Row pairs of the finest stage per task: enough that a cursor's start
// (refilling its rows) costs little, few enough to even out the threads.
constexpr int kChunkPairs = 32;

struct PlaneWork {
  double factor[kHwlScaleCapacity];
  StageSource ll;                   // stage 0's low-low quadrant
  double* out1;                     // stage 1's output
  double* spare;                    // coarser stages' outputs
  double* scratch[kParallelSlots];  // one cursor per thread
  double* rows[kParallelSlots];     // two output rows per thread
};

// Doubles of work space per plane for a w x h image.
size_t PlaneDoubles(int w, int h) {
  const size_t quarter = size_t(w / 2) * (h / 2);
  return quarter + quarter / 4 + 1 + kParallelSlots * (StageScratchSize(w) + 2 * size_t(w));
}

struct Reconstruction {
  const HwlHeader* header;
  const RawPlane* raw;
  int16_t* const* coefficients;
  uint8_t* pixels;
  PlaneWork work[3];
  int count, chunks;
};

// Decodes plane p and runs its coarse stages.
void PlaneTask(Reconstruction& r, int p) {
  const int w = r.header->width, h = r.header->height;
  PlaneWork& pw = r.work[p];
  DecodeRawPlane(r.raw[p], size_t(w) * h, r.coefficients[p]);
  const HaarInput in{nullptr, r.coefficients[p], size_t(w), pw.factor};
  pw.ll = CoarseStages(in, w, h, r.header->levels, pw.out1, pw.spare, pw.scratch[0]);
}

// The finest stage of every plane for one chunk of row pairs, packed.
void ChunkTask(Reconstruction& r, int chunk, int thread) {
  const int w = r.header->width, h = r.header->height, count = r.count;
  const size_t rowBytes = size_t(w) * (count == 3 ? 4 : 1);
  StageRows cursors[3];
  double* out[3][2];
  for (int p = 0; p < count; ++p) {
    PlaneWork& pw = r.work[p];
    const HaarInput in{nullptr, r.coefficients[p], size_t(w), pw.factor};
    StageRowsInit(&cursors[p], pw.ll, SourceForBand(in, 0), w, h, pw.scratch[thread]);
    out[p][0] = pw.rows[thread];
    out[p][1] = pw.rows[thread] + w;
  }
  const int end = std::min(h / 2, (chunk + 1) * kChunkPairs);
  for (int k = chunk * kChunkPairs; k < end; ++k) {
    for (int p = 0; p < count; ++p) StageRowsPair(&cursors[p], k, out[p][0], out[p][1]);
    for (int j = 0; j < 2; ++j) {
      uint8_t* row = r.pixels + size_t(2 * k + j) * rowBytes;
      if (count == 1) PackGreyRows(out[0][j], w, row);
      else PackBgrRows(out[0][j], out[1][j], out[2][j], w, row);
    }
  }
}

void Reconstruct(const HwlHeader& header, const RawPlane raw[3], int16_t* const coefficients[3],
                 const BandScales scales[3], double* memory, uint8_t* pixels) {
  const int w = header.width, h = header.height, levels = header.levels;
  const size_t quarter = size_t(w / 2) * (h / 2);
  Reconstruction r;
  r.header = &header;
  r.raw = raw;
  r.coefficients = coefficients;
  r.pixels = pixels;
  r.count = HwlPlaneCount(header.bitsPerPixel);
  r.chunks = (h / 2 + kChunkPairs - 1) / kChunkPairs;
  for (int p = 0; p < r.count; ++p) {
    PlaneWork& pw = r.work[p];
    pw.out1 = memory + p * PlaneDoubles(w, h);
    pw.spare = pw.out1 + quarter;
    double* next = pw.spare + quarter / 4 + 1;
    for (int t = 0; t < kParallelSlots; ++t) {
      pw.scratch[t] = next;
      pw.rows[t] = next + StageScratchSize(w);
      next = pw.rows[t] + 2 * size_t(w);
    }
    for (int band = 0; band <= levels + 1; ++band)
      pw.factor[band] = BandFactor(scales[p].scale[band]);
  }
  auto planes = [&r](int, int first, int last) {
    for (int p = first; p < last; ++p) PlaneTask(r, p);
  };
  auto chunks = [&r](int slot, int first, int last) {
    for (int c = first; c < last; ++c) ChunkTask(r, c, slot);
  };
  // Every plane's coarse stages are done before any chunk reads them.
  if (size_t(w) * h >= kSharedPixels) {
    ParallelFor(r.count, 1, planes);
    ParallelFor(r.chunks, 1, chunks);
  } else {
    planes(0, 0, r.count);
    chunks(0, 0, r.chunks);
  }
  // An odd last row is 0 in every plane, which packs to 0.
  const size_t rowBytes = size_t(w) * (r.count == 3 ? 4 : 1);
  if (h & 1) memset(pixels + size_t(h - 1) * rowBytes, 0, rowBytes);
}

}  // namespace

HwlStatus LoadHwlStream(std::vector<uint8_t>& pixels, HwlHeader& header, std::istream& in,
                        bool allocate) {
  HwlStatus status = ReadHeaderFrom(in, &header);
  if (status == HwlStatus::kOk) status = CheckHwlHeader(header);
  if (status != HwlStatus::kOk) return status;
  const int w = header.width, h = header.height;
  const size_t n = size_t(w) * h;
  const int count = HwlPlaneCount(header.bitsPerPixel);
  const size_t bytes = count == 3 ? 4 * n : n;
  if (!allocate && pixels.size() != bytes) return HwlStatus::kBufferSize;

  // One block for all work memory (bounded by the size limits), so repeated
  // loads reuse the same heap space instead of fresh pages.
  const size_t workDoubles = count * PlaneDoubles(w, h);
  size_t rawBytes = 0;
  for (int p = 0; p < count; ++p) rawBytes += RawPlaneBytes(header, p);
  const size_t byteDoubles = (count * n * sizeof(int16_t) + rawBytes + 7) / 8;
  std::unique_ptr<double[]> memory(new double[workDoubles + byteDoubles]);
  int16_t* coefficients = reinterpret_cast<int16_t*>(memory.get() + workDoubles);
  uint8_t* rawMemory = reinterpret_cast<uint8_t*>(coefficients + count * n);

  BandScales scales[3];
  RawPlane raw[3];
  status = ReadHwlTables(in, header, scales);
  for (int p = 0; p < count && status == HwlStatus::kOk; ++p) {
    status = ReadRawPlane(in, header, p, rawMemory, &raw[p]);
    rawMemory += RawPlaneBytes(header, p);
  }
  if (status != HwlStatus::kOk) return status;

  int16_t* const planes[3] = {coefficients, count == 3 ? coefficients + n : nullptr,
                              count == 3 ? coefficients + 2 * n : nullptr};
  pixels.resize(bytes);
  Reconstruct(header, raw, planes, scales, memory.get(), pixels.data());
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
