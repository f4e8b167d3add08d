// bench_dev - how fast the maker's mode answers, on a copy of data/ in a
// temporary folder, rendered headless at 640x480 while paused:
//   seek:   from a key press to the end of the frame at the new time, next to
//           a pass without a key;
//   reload: from a rewritten data/ file to the end of the first frame that
//           shows it, next to the file's own decode (or generation) time.
// The goal: each within one frame at 60 fps (16.7 ms) of the plain pass,
// plus the file's own decode time.
//   jumps:  landing on the show at 10 times spread over it (show_moment.h),
//           from the checkpoints and, beside it, by a replay from 0, then
//           drawing that frame; and 1 s steps forward (goal: a jump within
//           100 ms, a 1 s step within one frame), with the machine's load.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dev_show.h"
#include "gl.h"
#include "gl_load.h"
#include "options.h"
#include "settings.h"
#include "show.h"
#include "show_loop.h"
#include "show_moment.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Press(SDL_Keycode key) {
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

// A pass that has finished drawing: the rasteriser done, not just queued.
void Pass() {
  DevPass();
  gl.glFinish();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rewrites `file` with each of `versions` in turn; the time until the end of
// the pass that reloaded it.
double ReloadMs(const char* file, const std::vector<std::string>& versions) {
  std::vector<double> ms;
  for (int round = 0; round < kRounds; ++round) {
    int before = DevReloads();
    auto begin = Clock::now();
    std::ofstream(file, std::ios::binary) << versions[round % versions.size()];
    int passes = 0;
    while (DevReloads() == before && passes++ < 1000) Pass();
    ms.push_back(Ms(begin));
  }
  return Median(ms);
}

// The load averages over 1, 5 and 15 minutes, as uptime prints them.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  in >> one >> five >> fifteen;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

void BenchJumps() {
  std::printf("jumps, 640x480 headless, load average %s before\n", LoadAverage().c_str());
  std::printf("  %8s %12s %14s %10s\n", "show ms", "checkpoint", "replay from 0", "its frame");
  for (int i = 0; i < 10; ++i) {
    const int32_t t = 7000 + i * 15000 + i * 137;  // off the step, every scene
    ReleaseShowCheckpoints();
    auto begin = Clock::now();
    ReplayShowUpTo(t);
    double fromZero = Ms(begin);
    MakeShowCheckpoints();
    begin = Clock::now();
    ReplayShowUpTo(t);
    double fromCheckpoint = Ms(begin);
    begin = Clock::now();
    demoTime = t;
    DrawShowFrame(t);
    gl.glFinish();
    std::printf("  %8d %9.2f ms %11.2f ms %7.1f ms\n", t, fromCheckpoint, fromZero, Ms(begin));
  }
  std::vector<double> steps;
  for (int32_t t = 1000; t + 1000 <= kShowEnd; t += 1000) {
    ReplayShowUpTo(t - 510);
    auto begin = Clock::now();
    ReplayShowUpTo(t + 490);
    steps.push_back(Ms(begin));
  }
  std::printf("  1 s step forward, median of %zu: %.2f ms, the slowest %.2f ms\n", steps.size(),
              Median(steps), *std::max_element(steps.begin(), steps.end()));
  ReleaseShowCheckpoints();
  auto begin = Clock::now();
  MakeShowCheckpoints();
  std::printf("  checkpoints: %.0f ms to make, %.1f MB held\n", Ms(begin),
              ShowCheckpointBytes() / 1048576.0);
  std::printf("  load average %s after\n", LoadAverage().c_str());
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  fs::path folder = fs::temp_directory_path() / ("kestrel_bench_dev_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy(KESTREL_DATA, folder / "data", fs::copy_options::recursive);
  if (chdir(folder.c_str()) != 0) return 1;
  LoadOpenGL(kOpenGlLibrary);
  LoadGLU(kGluLibrary);

  Options options{};
  options.dev = options.noDialog = options.window = options.mute = true;
  options.width = 640;
  options.height = 480;
  showSettings = kDefaultShowSettings;
  ApplyOptions(options, &showSettings);
  StartDevShow(options);
  Press(SDLK_SPACE);
  Press(SDLK_7);  // the closing picture: logo3 fills the middle
  for (int i = 0; i < 10; ++i) Pass();

  std::vector<double> plain, seek;
  for (int round = 0; round < kRounds; ++round) {
    auto begin = Clock::now();
    Pass();
    plain.push_back(Ms(begin));
    int32_t before = demoTime;
    begin = Clock::now();
    Press(round % 2 ? SDLK_LEFT : SDLK_RIGHT);
    Pass();
    seek.push_back(Ms(begin));
    if (demoTime == before) std::printf("seek did not land in the next frame\n");
  }

  const std::string logo3 = ReadFile("data/logo3.hwl"), logo1 = ReadFile("data/logo1.hwl");
  std::vector<double> decodes;
  emkTextureImage decoded;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    decoded = emkTextureDecode("data/logo1.hwl");
    decodes.push_back(Ms(start));
  }
  double decodeMs = Median(decodes);
  double imageMs = ReloadMs("data/logo3.hwl", {logo1, logo3});
  const std::string program = ReadFile("data/bw_one.tex");
  std::vector<double> generations;
  emkGenTextureImage generated;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    generated = emkGenTextureGenerate("data/bw_one.tex", 256);
    generations.push_back(Ms(start));
  }
  double generateMs = Median(generations);
  double programMs = ReloadMs("data/bw_one.tex", {program});
  BenchJumps();
  StopDevShow();
  SDL_Quit();
  fs::remove_all(folder);

  std::printf("maker's mode, 640x480 headless, median of %d\n", kRounds);
  std::printf("  plain pass                      %7.1f ms\n", Median(plain));
  std::printf("  seek key -> frame at new time   %7.1f ms\n", Median(seek));
  std::printf("  logo3.hwl written -> on screen  %7.1f ms  (decode alone %.1f ms, %dx%d)\n",
              imageMs, decodeMs, decoded.header.width, decoded.header.height);
  std::printf("  bw_one.tex written -> on screen %7.1f ms  (generation alone %.1f ms, ok %d)\n",
              programMs, generateMs, generated.ok);
  return 0;
}
