// bench_hwl - decodes one 512 x 512 colour picture as HWL, as JPEG with
// libjpeg-turbo and as JPEG with stb_image, times the HWL encoder, then
// prints the decode ratios and a size / quality table of HWL settings next
// to JPEG files of matching size.
#include "hwl.h"

#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Used as width, height and row length throughout, so changing it resizes the picture, every
// benchmark and the trade-off table together.
constexpr int kSize = 512;

// A picture with what photographs have: smooth shading, hard edges, fine
// texture and a little noise. Interleaved R, G, B.
std::vector<uint8_t> MakePicture() {
  // Three bytes per pixel, interleaved: 512 * 512 * 3 = 786432 bytes.
  std::vector<uint8_t> rgb(kSize * kSize * 3);
  // A fixed seed makes the noise, and so every encoded size and PSNR, the same on each run.
  uint32_t seed = 12345;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double fx = x / double(kSize), fy = y / double(kSize);
      double sky = 0.5 + 0.5 * std::sin(fx * 5.1 + std::sin(fy * 3.7) * 2.0);
      // 1 below a wavy horizon that swings 0.08 of the height around 0.55, 0 above it.
      double hills = fy > 0.55 + 0.08 * std::sin(fx * 13.0) ? 1 : 0;
      double dx = fx - 0.68, dy = fy - 0.3;
      // A disc of radius sqrt(0.012), about 0.11 of the side or 56 pixels, centred near pixel
      // (348, 154).
      double sun = dx * dx + dy * dy < 0.012 ? 1 : 0;
      double grain = 0.5 + 0.5 * std::sin(x * 0.9) * std::sin(y * 1.3);
      seed = seed * 1664525u + 1013904223u;
      // The top byte of the generator gives 0..255, so noise lies in [-0.25, 0.25] and moves each
      // channel by at most 3 levels.
      double noise = ((seed >> 24) / 255.0 - 0.5) * 0.5;
      double r = 60 + 120 * sky + 70 * sun - 40 * hills + 12 * noise;
      double g = 90 + 80 * sky + 60 * hills * grain + 50 * sun + 12 * noise;
      double b = 200 - 60 * sky - 150 * hills + 12 * noise;
      double* c[3] = {&r, &g, &b};
      // Clamping comes before the cast because channels leave 0..255: with sky = 1 and hills = 1,
      // blue is 200 - 60 - 150 = -10 before noise and becomes 0.
      for (int k = 0; k < 3; ++k)
        rgb[(y * kSize + x) * 3 + k] = static_cast<uint8_t>(std::fmin(255, std::fmax(0, *c[k])));
    }
  }
  return rgb;
}

// One row of the trade-off table; a threshold of 0 skips coefficient zeroing entirely.
struct HwlSetting {
  const char* name;
  int levels, bits;
  double threshold;
};

// Splits the interleaved bytes into three double planes, transforms them together, then zeroes and
// quantises each plane with its own band scales, all at the same bit depth, and returns the
// stream's bytes as a string.
std::string EncodeHwl(const std::vector<uint8_t>& rgb, const HwlSetting& s) {
  const size_t n = size_t(kSize) * kSize;
  std::vector<double> planes[3], t[3];
  std::vector<int32_t> q[3];
  for (int p = 0; p < 3; ++p) {
    planes[p].resize(n);
    t[p].resize(n);
    q[p].resize(n);
    for (size_t i = 0; i < n; ++i) planes[p][i] = rgb[3 * i + p];
  }
  ForwardTransformColour(planes[0].data(), planes[1].data(), planes[2].data(), t[0].data(),
                         t[1].data(), t[2].data(), kSize, kSize, kSize, kSize, s.levels);
  BandScales scales[3];
  for (int p = 0; p < 3; ++p) {
    if (s.threshold > 0) ZeroSmallCoefficients(t[p].data(), s.threshold, kSize, kSize, s.levels);
    QuantisePlane(t[p].data(), q[p].data(), kSize, kSize, s.levels, s.bits, &scales[p]);
  }
  const int32_t* qp[3] = {q[0].data(), q[1].data(), q[2].data()};
  const BandScales* sp[3] = {&scales[0], &scales[1], &scales[2]};
  const int bits[3] = {s.bits, s.bits, s.bits};
  std::stringstream out;
  WriteHwlStream(out, qp, kSize, kSize, 24, s.levels, sp, bits);
  return out.str();
}

// Pitch 0 asks TurboJPEG for tightly packed rows; the library's buffer is copied into a vector so
// it can be released with tjFree before returning.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int quality) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), kSize, 0, kSize, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality,
              TJFLAG_ACCURATEDCT);
  std::vector<uint8_t> bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return bytes;
}

// PSNR over R, G, B; `stride` and `order` describe the decoded layout.
double Psnr(const std::vector<uint8_t>& rgb, const uint8_t* decoded, int stride,
            const int order[3]) {
  // Squared error summed over all 3n samples, averaged, then 10 log10(255^2 / MSE): an MSE of 6.5
  // gives 10 log10(10004), about 40.0 dB. Identical images divide by zero and print inf.
  double sum = 0;
  const size_t n = size_t(kSize) * kSize;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      // `order` maps R, G, B to byte offsets within a pixel of `stride` bytes, so one routine
      // reads both 4-byte B, G, R and 3-byte R, G, B layouts.
      double d = double(rgb[3 * i + c]) - decoded[stride * i + order[c]];
      sum += d * d;
    }
  return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * n)));
}

const std::vector<uint8_t>& Picture() {
  // Built once, on the first call, and shared by every benchmark and by the table.
  static const std::vector<uint8_t> picture = MakePicture();
  return picture;
}

const HwlSetting kDefault = {"L3 B8", 3, 8, 0};     // the tool's defaults
const HwlSetting kCompact = {"L4 B5 T6", 4, 5, 6};  // about JPEG's size
constexpr int kJpegQuality = 90;

// The picture is encoded once, outside the loop, so only decoding is timed.
void BM_HwlDecode(benchmark::State& state, const HwlSetting& setting) {
  std::istringstream in(EncodeHwl(Picture(), setting));
  std::vector<uint8_t> pixels;
  HwlHeader header;
  for (auto _ : state) {
    // The previous decode leaves end or fail flags set; clearing them lets seekg rewind to the
    // first byte.
    in.clear();
    in.seekg(0);
    if (LoadHwlStream(pixels, header, in, true) != HwlStatus::kOk) state.SkipWithError("decode");
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_TurboJpegDecode(benchmark::State& state) {
  std::vector<uint8_t> jpeg = EncodeJpeg(Picture(), kJpegQuality);
  std::vector<uint8_t> pixels(kSize * kSize * 4);
  tjhandle tj = tjInitDecompress();
  for (auto _ : state) {
    // The output buffer is allocated once, so each iteration times decoding alone.
    tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), kSize, 0, kSize, TJPF_BGRX, 0);
    benchmark::DoNotOptimize(pixels.data());
  }
  tjDestroy(tj);
}

void BM_StbJpegDecode(benchmark::State& state) {
  std::vector<uint8_t> jpeg = EncodeJpeg(Picture(), kJpegQuality);
  for (auto _ : state) {
    int w, h, comp;
    // stb allocates a fresh buffer per call, so its allocation and free fall inside the timed
    // loop.
    stbi_uc* pixels =
        stbi_load_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &w, &h, &comp, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

void BM_HwlEncode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeHwl(Picture(), kDefault));
}

// Process CPU time counts the decoder's worker threads too; wall time is what
// a caller waits, and on a busy machine it mostly measures the other load.
BENCHMARK_CAPTURE(BM_HwlDecode, default, kDefault)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_HwlDecode, compact, kCompact)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_TurboJpegDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StbJpegDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_HwlEncode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Keeps each benchmark's wall and CPU seconds per iteration for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Times arrive in the unit set at registration, milliseconds here, so dividing by 1e3 gives
  // seconds.
  std::map<std::string, double> wall, cpu;  // seconds per iteration
  std::set<std::string> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_repetitions the median stands for the benchmark.
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Keeps a median aggregate or a plain run that actually iterated; other aggregates and
      // zero-iteration runs are dropped.
      if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0)) continue;
      const std::string name = run.run_name.function_name;
      // Once a median has been stored for a name, later plain runs of that name cannot overwrite
      // it.
      if (!median && medians.count(name)) continue;
      if (median) medians.insert(name);
      wall[name] = run.GetAdjustedRealTime() / 1e3;
      cpu[name] = run.GetAdjustedCPUTime() / 1e3;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintTradeOff() {
  const std::vector<uint8_t>& rgb = Picture();
  // Ordered from the defaults to the smallest files: more levels, fewer bits, higher thresholds.
  const HwlSetting settings[] = {kDefault,
                                 {"L3 B7 T1", 3, 7, 1},
                                 {"L4 B6 T3", 4, 6, 3},
                                 {"L4 B5 T6", 4, 5, 6},
                                 {"L5 B4 T12", 5, 4, 12}};
  // The HWL decoder's pixels are read as 4 bytes in B, G, R order; stb returns 3 bytes in R, G, B
  // order.
  const int bgr0[3] = {2, 1, 0}, rgbOrder[3] = {0, 1, 2};
  printf("\n%-10s %9s %7s   %7s %9s %7s\n", "HWL", "bytes", "PSNR", "JPEG q", "bytes", "PSNR");
  for (const HwlSetting& s : settings) {
    std::string file = EncodeHwl(rgb, s);
    std::istringstream in(file);
    std::vector<uint8_t> pixels;
    HwlHeader header;
    LoadHwlStream(pixels, header, in, true);
    // The JPEG quality whose size comes closest to the HWL file.
    int best = 1;
    // SIZE_MAX makes the first quality win; the strict < keeps the lower quality on a tie.
    size_t bestGap = SIZE_MAX;
    std::vector<uint8_t> bestJpeg;
    // One encode for every quality from 1 to 100, so each row costs 100 JPEG encodes.
    for (int quality = 1; quality <= 100; ++quality) {
      std::vector<uint8_t> jpeg = EncodeJpeg(rgb, quality);
      // Subtracts the smaller size from the larger so the unsigned difference cannot wrap.
      size_t gap =
          jpeg.size() > file.size() ? jpeg.size() - file.size() : file.size() - jpeg.size();
      if (gap < bestGap) {
        bestGap = gap;
        best = quality;
        bestJpeg = std::move(jpeg);
      }
    }
    int w, h, comp;
    stbi_uc* decoded =
        stbi_load_from_memory(bestJpeg.data(), static_cast<int>(bestJpeg.size()), &w, &h, &comp, 3);
    printf("%-10s %9zu %7.2f   %7d %9zu %7.2f\n", s.name, file.size(),
           Psnr(rgb, pixels.data(), 4, bgr0), best, bestJpeg.size(),
           Psnr(rgb, decoded, 3, rgbOrder));
    stbi_image_free(decoded);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& wall = reporter.wall;
  auto& cpu = reporter.cpu;
  // Ratios need both JPEG baselines; a benchmark filter that skips either one also skips this
  // block.
  if (wall.count("BM_TurboJpegDecode") && wall.count("BM_StbJpegDecode")) {
    printf("\n512 x 512 colour; JPEG quality %d 4:2:0, %zu bytes\n", kJpegQuality,
           EncodeJpeg(Picture(), kJpegQuality).size());
    printf("%-28s %7s %7s   goal\n", "decode ratio", "wall", "CPU");
    for (const HwlSetting* s : {&kDefault, &kCompact}) {
      // Matches the names BENCHMARK_CAPTURE gives, the function name plus "/default" or
      // "/compact".
      const std::string name =
          std::string("BM_HwlDecode/") + (s == &kDefault ? "default" : "compact");
      if (!wall.count(name)) continue;
      const std::string label = std::string("HWL ") + s->name + " (" +
                                std::to_string(EncodeHwl(Picture(), *s).size()) + " B)";
      printf("%-28s\n", label.c_str());
      printf("  / libjpeg-turbo            %7.2f %7.2f   <= 1.5\n",
             wall[name] / wall["BM_TurboJpegDecode"], cpu[name] / cpu["BM_TurboJpegDecode"]);
      printf("  / stb_image                %7.2f %7.2f   < 1\n",
             wall[name] / wall["BM_StbJpegDecode"], cpu[name] / cpu["BM_StbJpegDecode"]);
    }
  }
  if (wall.count("BM_HwlEncode"))
    printf("encode HWL: %.2f ms wall, %.2f ms CPU\n", wall["BM_HwlEncode"] * 1e3,
           cpu["BM_HwlEncode"] * 1e3);
  // Runs even when a filter skipped every benchmark, and costs 500 JPEG encodes over its five
  // settings.
  PrintTradeOff();
  benchmark::Shutdown();
  return 0;
}
