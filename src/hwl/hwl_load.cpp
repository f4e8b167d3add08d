// hwl_load.cpp - LoadHwl: a whole file to packed pixels.
//
// Equal, sample for sample, to DecodePlane, DequantisePlane, InverseHaar (or
// InverseTransformColour) and PackGrey / PackBgr in turn, but the
// coefficients are dequantised as the stages read them, and the finest stage
// of every plane runs in step, one row pair at a time, straight into the
// pixel buffer. Working memory: 16-bit coefficient planes, a quarter-size plane per
// image plane and a few rows.
//
// Larger images use up to three threads, joined before returning: one per
// plane for decoding and the coarse stages, then two halves of the rows.
// Everything they touch is allocated beforehand, so they cannot fail.
#include "hwl_dispatch.h"
#include "hwl_pixels.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// A thread costs 50-100 us of CPU to start. At 512 x 512 (about 1.5 ms of
// work) the three threads of a load cost more CPU than they save in wall time
// on a shared two-core machine, so only larger images use them.
constexpr size_t kThreadedPixels = 1024 * 1024;

// Runs task(0) .. task(n - 1), all but the first on threads of their own when
// `parallel` (or inline when no thread can be started).
template <typename Task>
void RunTasks(int n, bool parallel, const Task& task) {
  std::thread threads[3];
  for (int i = 1; i < n; ++i) {
    if (parallel) {
      try {
        threads[i] = std::thread(task, i);
        continue;
      } catch (const std::system_error&) {
      }
    }
    task(i);
  }
  task(0);
  for (int i = 1; i < n; ++i)
    if (threads[i].joinable()) threads[i].join();
}

struct PlaneWork {
  double factor[kHwlScaleCapacity];
  StageSource ll;            // stage 0's low-low quadrant
  double* out1;              // stage 1's output
  double* spare;             // coarser stages' outputs
  double* scratch[2];        // one cursor per half of the rows
  double* rows[2];           // two output rows per half
};

// Doubles of work space per plane for a w x h image.
size_t PlaneDoubles(int w, int h) {
  const size_t quarter = size_t(w / 2) * (h / 2);
  return quarter + quarter / 4 + 1 + 2 * (StageScratchSize(w) + 2 * size_t(w));
}

void Reconstruct(const HwlHeader& header, const RawPlane raw[3], int16_t* const coefficients[3],
                 const BandScales scales[3], double* memory, uint8_t* pixels) {
  const int w = header.width, h = header.height, levels = header.levels;
  const int count = HwlPlaneCount(header.bitsPerPixel);
  const size_t n = size_t(w) * h;
  const bool parallel = n >= kThreadedPixels;
  const size_t quarter = size_t(w / 2) * (h / 2);

  PlaneWork work[3];
  for (int p = 0; p < count; ++p) {
    PlaneWork& pw = work[p];
    pw.out1 = memory + p * PlaneDoubles(w, h);
    pw.spare = pw.out1 + quarter;
    pw.scratch[0] = pw.spare + quarter / 4 + 1;
    pw.rows[0] = pw.scratch[0] + StageScratchSize(w);
    pw.scratch[1] = pw.rows[0] + 2 * size_t(w);
    pw.rows[1] = pw.scratch[1] + StageScratchSize(w);
    for (int band = 0; band <= levels + 1; ++band)
      pw.factor[band] = BandFactor(scales[p].scale[band]);
  }

  RunTasks(count, parallel, [&](int p) {
    PlaneWork& pw = work[p];
    DecodeRawPlane(raw[p], n, coefficients[p]);
    const HaarInput in{nullptr, coefficients[p], size_t(w), pw.factor};
    pw.ll = CoarseStages(in, w, h, levels, pw.out1, pw.spare, pw.scratch[0]);
  });

  const size_t rowBytes = size_t(w) * (count == 3 ? 4 : 1);
  const int pairs = h / 2;
  RunTasks(2, parallel, [&](int half) {
    StageRows cursors[3];
    double* out[3][2];
    for (int p = 0; p < count; ++p) {
      PlaneWork& pw = work[p];
      const HaarInput in{nullptr, coefficients[p], size_t(w), pw.factor};
      StageRowsInit(&cursors[p], pw.ll, SourceForBand(in, 0), w, h, pw.scratch[half]);
      out[p][0] = pw.rows[half];
      out[p][1] = pw.rows[half] + w;
    }
    for (int k = half * (pairs / 2); k < (half ? pairs : pairs / 2); ++k) {
      for (int p = 0; p < count; ++p) StageRowsPair(&cursors[p], k, out[p][0], out[p][1]);
      for (int j = 0; j < 2; ++j) {
        uint8_t* row = pixels + size_t(2 * k + j) * rowBytes;
        if (count == 1)
          PackGreyRows(out[0][j], w, row);
        else
          PackBgrRows(out[0][j], out[1][j], out[2][j], w, row);
      }
    }
  });
  // An odd last row is 0 in every plane, which packs to 0.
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
