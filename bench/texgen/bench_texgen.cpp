// Times every TexGen operation at 256 x 256 and whole programs. MP/s is
// megapixels a second; x_memcpy is the time of one run over the time of a
// memcpy of one layer (196608 bytes) into another, measured in the same
// process, between the generator's own layers and as a mean over many runs
// like every operation (memcpy_layer shows about 1). Both use the calling
// thread's CPU time, which other processes on a busy machine disturb least.
// The heaviest operations and the streaming 3 x 3 filters share their rows
// with a worker thread (parallel.h); the calling thread waits for it without
// sleeping, so its time is close to the wall time, but x_memcpy_wall,
// wall_ms and cpu_ms (from the wall time and the whole process's CPU time of
// one run) are the honest figures for those. --row_worker=0 runs everything on one thread.
// Last, plain/wide gives each operation's time with the plain kernel set over
// its time with the wide one (kernels/kernels.h), both timed in turn in this
// run on one thread: where it stays near 1 the wide path does not earn its lines.
//   bench_texgen [--row_worker=0] [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "kernels/kernels.h"
#include "parallel.h"
#include "texgen.h"

namespace {

constexpr int kSize = 256;
constexpr double kPixels = kSize * kSize;
double memcpySeconds = 0;  // one layer into another, median of batch means

double Seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

double ThreadSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

// Runs `body` as the benchmark loop and reports its counters.
template <typename Body>
void Timed(benchmark::State& state, Body body) {
  const double start = ThreadSeconds(), wall = Seconds(CLOCK_MONOTONIC),
               cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  const double runs = static_cast<double>(state.iterations());
  const double perRun = (ThreadSeconds() - start) / runs;
  state.counters["MP/s"] = kPixels / 1e6 / perRun;
  state.counters["x_memcpy"] = perRun / memcpySeconds;
  const double wallPerRun = (Seconds(CLOCK_MONOTONIC) - wall) / runs;
  state.counters["wall_ms"] = wallPerRun * 1e3;
  state.counters["x_memcpy_wall"] = wallPerRun / memcpySeconds;
  state.counters["cpu_ms"] = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / runs * 1e3;
}

struct BenchOp {
  int32_t opcode;
  std::vector<float> slots;
};

// Source 0, destination 1 (map 2), so the input stays the same from run to run.
const BenchOp kOps[] = {
    {0, {0, 16, 3, 256, 1}},
    {1, {0, 0.05f, 0.08f, 256}},
    {2, {0, 32, 3, 256, 160, 5, 1}},
    {3, {0, 1}},
    {4, {0, 10, 20, 30}},
    {5, {0, 16, 16, 255, 255, 255, 0, 0, 0}},
    {6, {0, 5, 8, 1}},
    {7, {0, -2, -1.5f, 1, 1.5f}},
    {8, {0, 5, 30}},
    {10, {0, 2, 1, 0.6f, 0.5f}},
    {11, {0, 2, 1, 0.6f, 0.5f}},
    {12, {0, 2, 1, 0.3f, 0.2f}},
    {13, {0, 2, 1, 0.6f, 0.5f}},
    {14, {0, 2, 1, 0.6f, 0.5f}},
    {15, {0, 2, 1, 0.6f, 0.5f}},
    {16, {0, 2, 1, 0.6f, 0.5f}},
    {17, {0, 2, 1, 0.6f, 0.5f}},
    {20, {0, 1, 1.2f, 0.9f, 0.7f}},
    {21, {0, 1, 1.1f, 0.5f, 1}},
    {22, {0, 1, -20, 10, 30}},
    {23, {0, 1, 40, 0.2f, -10}},
    {24, {0, 1, 0.5f, 0.7f, 0.9f}},
    {25, {0, 1}},
    {26, {0, 1}},
    {30, {0, 1}},
    {31, {0, 1}},
    {32, {0, 1, 3}},
    {33, {0, 1}},
    {34, {0, 1}},
    {35, {0, 1}},
    {36, {0, 1}},
    {37, {0, 1, 3}},
    {38, {0, 1, 16}},
    {39, {0, 1}},
    {40, {0, 1, 0.1f, 4, 0.07f, 3}},
    {41, {0, 1, 2.5f, 0.6f}},
    {42, {0, 2, 1, 0.05f, 0.03f}},
    {43, {0, 1}},
    {44, {0, 1, 77, 4}},
    {45, {0, 1, 16, 8}},
    {46, {0, 1, 2}},
    {47, {0, 1, 20}},
    {48, {0, 1}},
    {49, {0, 1}},
    {50, {0, 1}},
    {51, {0, 1}},
};

// Thirty of the heaviest operations, each reading what earlier ones wrote.
const BenchOp kHeavyProgram[] = {
    {2, {0, 32, 3, 256, 160, 5, 1}},
    {7, {1, -2, -1.5f, 1, 1.5f}},
    {6, {2, 7, 16, 1}},
    {41, {0, 3, 2.5f, 0.6f}},
    {47, {1, 4, 20}},
    {49, {2, 0}},
    {48, {3, 1}},
    {40, {4, 2, 0.1f, 4, 0.07f, 3}},
    {42, {0, 1, 3, 0.05f, 0.03f}},
    {33, {3, 4}},
    {31, {4, 0}},
    {10, {0, 1, 2, 0.6f, 0.5f}},
    {7, {3, -0.76f, 0.08f, -0.74f, 0.1f}},
    {41, {2, 0, -4, 0.4f}},
    {47, {0, 1, 40}},
    {49, {1, 2}},
    {39, {2, 3}},
    {37, {3, 4, 5}},
    {6, {1, 11, 16, 0}},
    {11, {1, 4, 0, 0.6f, 0.5f}},
    {48, {0, 3}},
    {40, {3, 1, 0.2f, 6, 0.05f, 5}},
    {42, {1, 2, 4, 0.1f, -0.08f}},
    {38, {4, 0, 16}},
    {2, {2, 64, 9, 256, 128, 6, 1}},
    {41, {2, 1, 1.5f, 0.8f}},
    {34, {1, 3}},
    {47, {3, 2, 10}},
    {14, {2, 0, 1, 0.6f, 0.5f}},
    {49, {1, 4}},
};

void FillInputs() {
  std::string error;
  OpParams p = {};
  for (int layer = 0; layer < kTexLayerCount; ++layer) {
    const float slots[] = {static_cast<float>(layer), 8, static_cast<float>(layer + 1), 256, 1};
    std::copy(std::begin(slots), std::end(slots), p.slot);
    RunOperation(0, p, error);
  }
}

void Operation(benchmark::State& state, const BenchOp& op) {
  InitLayers(kSize, kSize);
  FillInputs();
  OpParams p = {};
  std::copy(op.slots.begin(), op.slots.end(), p.slot);
  std::string error;
  Timed(state, [&] { RunOperation(op.opcode, p, error); });
  FreeLayers();
}

// Layer 0 into layer 1: the operations' buffers, sizes and alignment.
void CopyOneLayer() { std::memcpy(texGen.layers[1], texGen.layers[0], TexLayerBytes()); }

void Memcpy(benchmark::State& state) {
  InitLayers(kSize, kSize);
  FillInputs();
  Timed(state, CopyOneLayer);
  FreeLayers();
}

// Times `run(out, error)`, a whole program into a kSize x kSize picture,
// after one untimed run that must succeed.
template <typename Run>
void TimedProgram(benchmark::State& state, Run run) {
  std::vector<uint32_t> pixels(kSize * kSize);
  uint32_t* out = pixels.data();
  std::string error;
  if (!run(&out, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Timed(state, [&] { run(&out, error); });
}

void Program(benchmark::State& state, const std::string& path) {
  TimedProgram(state, [&](uint32_t** out, std::string& error) {
    return LoadTex(out, path.c_str(), kSize, kSize, false, error);
  });
}

void HeavyProgram(benchmark::State& state) {
  std::vector<OpStack> stacks(kTexStackCount);
  std::memset(stacks.data(), 0, sizeof(OpStack) * kTexStackCount);
  for (const BenchOp& op : kHeavyProgram) {
    OpStack& stack = stacks[0];
    stack.opcodes[stack.count] = op.opcode;
    std::copy(op.slots.begin(), op.slots.end(), stack.params[stack.count++].slot);
  }
  TimedProgram(state, [&](uint32_t** out, std::string& error) {
    return RunTexProgram(out, stacks.data(), kSize, kSize, false, error);
  });
}

// The median of batch means: a best batch would hold the operations, timed
// as means over whole runs, to a figure they could never show themselves.
double MeasureMemcpy() {
  InitLayers(kSize, kSize);
  FillInputs();
  constexpr int kBatches = 9, kRuns = 20000;
  double perRun[kBatches];
  for (double& t : perRun) {
    const double start = ThreadSeconds();
    for (int i = 0; i < kRuns; ++i) {
      CopyOneLayer();
      benchmark::ClobberMemory();
    }
    t = (ThreadSeconds() - start) / kRuns;
  }
  FreeLayers();
  std::nth_element(perRun, perRun + kBatches / 2, perRun + kBatches);
  return perRun[kBatches / 2];
}

#if defined(__x86_64__)
// Seconds per run of one operation with `kernels`: the median of batch means.
double SecondsPerRun(const BenchOp& op, const TexKernels* kernels) {
  texKernels = kernels;
  OpParams p = {};
  std::copy(op.slots.begin(), op.slots.end(), p.slot);
  std::string error;
  constexpr int kBatches = 5;
  double perRun[kBatches];
  for (double& t : perRun) {
    const double start = ThreadSeconds();
    int runs = 0;
    do {
      RunOperation(op.opcode, p, error);
      ++runs;
    } while (ThreadSeconds() - start < 0.01);
    t = (ThreadSeconds() - start) / runs;
  }
  std::nth_element(perRun, perRun + kBatches / 2, perRun + kBatches);
  return perRun[kBatches / 2];
}

void PrintKernelRatios() {
  const TexKernels* chosen = texKernels;
  if (chosen != &kWideTexKernels) {
    std::printf("plain/wide: the wide kernel set is not in use here\n");
    return;
  }
  const bool helpers = UseParallelHelpers(false);
  InitLayers(kSize, kSize);
  FillInputs();
  std::printf("%-20s %10s %10s %10s\n", "plain/wide", "plain_us", "wide_us", "ratio");
  for (const BenchOp& op : kOps) {
    const double plain = SecondsPerRun(op, &kPlainTexKernels),
                 wide = SecondsPerRun(op, &kWideTexKernels);
    std::printf("%-20s %10.1f %10.1f %10.2f\n", FindTexOp(op.opcode)->name, plain * 1e6, wide * 1e6,
                plain / wide);
  }
  FreeLayers();
  texKernels = chosen;
  UseParallelHelpers(helpers);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--row_worker=0") {
      UseParallelHelpers(false);
      std::copy(argv + i + 1, argv + argc + 1, argv + i);
      --argc;
      break;
    }
  memcpySeconds = MeasureMemcpy();
  benchmark::RegisterBenchmark("memcpy_layer", Memcpy);
  for (const BenchOp& op : kOps)
    benchmark::RegisterBenchmark(FindTexOp(op.opcode)->name, Operation, op);
  const std::string root = KESTREL_SOURCE_DIR;
  benchmark::RegisterBenchmark("program/every_operation", Program,
                               root + "/fuzz/texgen/corpus/every_operation.tex")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("program/bw_one", Program, root + "/data/bw_one.tex")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("program/heavy_30", HeavyProgram)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#if defined(__x86_64__)
  PrintKernelRatios();
#endif
  return 0;
}
