#include "preload.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "timeline.h"

namespace {

// In the order the loading steps take them.
constexpr const char* kImageFiles[] = {
    "data/loading.hwl", "data/logo1.hwl",     "data/logo2.hwl", "data/logo3.hwl",
    "data/flare.hwl",   "data/flare_big.hwl", "data/glare.hwl", "data/alpha1.hwl",
};
constexpr int kImageCount = sizeof kImageFiles / sizeof kImageFiles[0];
constexpr const char* kProgramFile = "data/bw_one.tex";
constexpr int32_t kProgramSize = 256;

struct Preload {
  std::thread worker;
  std::mutex mutex;
  std::condition_variable progress;
  int finished;  // images done; kImageCount + 1 once the program ran too
  emkTextureImage images[kImageCount];
  emkGenTextureImage program;
};

Preload preload;

void Finished() {
  std::lock_guard<std::mutex> lock(preload.mutex);
  ++preload.finished;
  preload.progress.notify_all();
}

void WaitFor(int finished) {
  std::unique_lock<std::mutex> lock(preload.mutex);
  preload.progress.wait(lock, [&] { return preload.finished >= finished; });
}

void Work() {
  for (int i = 0; i < kImageCount; ++i) {
    preload.images[i] = emkTextureDecode(kImageFiles[i]);
    Finished();
  }
  preload.program = emkGenTextureGenerate(kProgramFile, kProgramSize);
  ClearTimeline();
  Finished();
}

}  // namespace

void StartPreload() {
#ifdef __EMSCRIPTEN__
  // The web build has no threads: the work is done here, once until FinishPreload.
  if (preload.finished == 0) Work();
  return;
#endif
  if (preload.worker.joinable()) return;
  preload.finished = 0;
  preload.worker = std::thread(Work);
}

void WaitPreload() { WaitFor(kImageCount + 1); }

emkTextureImage TakePreloadedImage(const char* fileName) {
  for (int i = 0; i < kImageCount; ++i) {
    if (std::strcmp(fileName, kImageFiles[i]) != 0) continue;
    WaitFor(i + 1);
    return std::move(preload.images[i]);
  }
  return emkTextureDecode(fileName);  // not one of the show's: decoded here
}

emkGenTextureImage TakePreloadedProgram() {
  WaitFor(kImageCount + 1);
  return std::move(preload.program);
}

void FinishPreload() {
#ifdef __EMSCRIPTEN__
  preload.finished = 0;
#endif
  if (preload.worker.joinable()) preload.worker.join();
}
