#include <chrono>
#include <cstdio>
#include <vector>

#include "bench.h"
#include "gl.h"
#include "gl_record.h"
#include "gl_warmup.h"
#include "preload.h"
#include "settings.h"
#include "show_loop.h"
#include "timeline.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFramesPerScene = 40;
constexpr int32_t kFrameStep = 20;

struct BenchScene {
  const char* name;
  int32_t start;  // inside the scene's set-up window, so its set-up runs
};

constexpr BenchScene kScenes[] = {
    {"S1 opening captions", 50},    {"S2 particle spindle", 14200},   {"S5 glare burst", 35880},
    {"S3 spiral web", 49540},       {"S4 light volume rings", 68560}, {"S6 square vortex", 98930},
    {"S7 closing picture", 140058},
};
constexpr int kSceneCount = sizeof kScenes / sizeof kScenes[0];

struct Size {
  int32_t width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1280, 960}};

// Seconds between consecutive finished frames of one scene; its first frame
// (set-up included) only starts the count.
std::vector<Clock::time_point> frameEnds;

// The main loop, noting when each frame is finished, before the swap.
void RunTimedLoop(const ShowClock& clock) {
  for (int32_t t; (t = BeginMainLoopPass(clock)) >= 0;) {
    gl.glFinish();
    frameEnds.push_back(Clock::now());
    if (!EndMainLoopPass(t)) return;
  }
}

std::vector<int32_t> BenchTimes() {
  std::vector<int32_t> times;
  for (const BenchScene& scene : kScenes)
    for (int i = 0; i < kFramesPerScene; ++i) times.push_back(scene.start + i * kFrameStep);
  return times;
}

// Mean seconds per frame of each scene, from the frame ends of one run.
std::vector<double> SecondsPerFrame() {
  std::vector<double> seconds(kSceneCount, 0);
  for (int s = 0; s < kSceneCount; ++s) {
    size_t first = static_cast<size_t>(s) * kFramesPerScene;
    size_t last = first + kFramesPerScene - 1;
    if (last >= frameEnds.size()) break;
    std::chrono::duration<double> span = frameEnds[last] - frameEnds[first];
    seconds[s] = span.count() / (kFramesPerScene - 1);
  }
  return seconds;
}

struct SizeResult {
  double loadMs;
  std::vector<double> rendered;  // seconds per frame through the rasteriser
  std::vector<double> ownCpu;    // seconds per frame through the null GL table
};

SizeResult BenchOneSize(Size size) {
  SizeResult result;
  showSettings.width = size.width;
  showSettings.height = size.height;
  ShowClock clock = SteppedClock(BenchTimes());

  StartPreload();
  WaitPreload();
  frameEnds.clear();
  Clock::time_point loadStart = Clock::now();
  StartShow(clock);
  RunTimedLoop(clock);
  result.loadMs =
      frameEnds.empty()
          ? 0
          : std::chrono::duration<double, std::milli>(frameEnds.front() - loadStart).count();
  result.rendered = SecondsPerFrame();

  GlTable real = gl;
  UseNullGl();
  frameEnds.clear();
  BuildTimeline();  // every scene sets up again
  clock.start();
  RunTimedLoop(clock);
  result.ownCpu = SecondsPerFrame();
  gl = real;

  StopShow(clock);
  return result;
}

double Fps(double seconds) { return seconds > 0 ? 1 / seconds : 0; }

}  // namespace

int RunBench() {
  // A real start loads the GL driver and the images while the dialog is open;
  // the bench has no dialog, so it waits for them here and says how long.
  Clock::time_point aheadStart = Clock::now();
  StartGlWarmup();
  StartPreload();
  FinishGlWarmup();
  WaitPreload();
  double aheadMs = std::chrono::duration<double, std::milli>(Clock::now() - aheadStart).count();

  SizeResult results[2];
  for (int i = 0; i < 2; ++i) results[i] = BenchOneSize(kSizes[i]);

  std::printf("kestrel --bench: %d frames per scene, %d ms of show time apart\n", kFramesPerScene,
              kFrameStep);
  std::printf("%-22s %12s %12s %8s %12s %12s %8s\n", "scene", "640x480 fps", "own us/frame",
              "own %", "1280x960 fps", "own us/frame", "own %");
  for (int s = 0; s < kSceneCount; ++s) {
    std::printf("%-22s", kScenes[s].name);
    for (const SizeResult& r : results) {
      double share = r.rendered[s] > 0 ? 100 * r.ownCpu[s] / r.rendered[s] : 0;
      std::printf(" %12.1f %12.1f %7.2f%%", Fps(r.rendered[s]), r.ownCpu[s] * 1e6, share);
    }
    std::printf("\n");
  }
  std::printf("load time, dialog end to first frame: %.1f ms at 640x480, %.1f ms at 1280x960\n",
              results[0].loadMs, results[1].loadMs);
  std::printf("loaded ahead, as while the dialog is open (GL driver, images): %.1f ms\n", aheadMs);
  return 0;
}
