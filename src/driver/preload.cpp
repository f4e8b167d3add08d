#include "preload.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "timeline.h"

namespace {

struct Preload {
  std::thread worker;
  std::mutex mutex;
  std::condition_variable progress;
  int finished;  // files done; kShowFileCount + 1 once the Timeline is cleared too
  emkTextureImage images[kShowFileCount];
  emkGenTextureImage programs[kShowFileCount];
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
  for (int i = 0; i < kShowFileCount; ++i) {
    const ShowFile& file = kShowFiles[i];
    const std::string path = ShowFilePath(file);
    if (file.kind == ShowFileKind::kHwlImage) preload.images[i] = emkTextureDecode(path.c_str());
    if (file.kind == ShowFileKind::kTexProgram)
      preload.programs[i] = emkGenTextureGenerate(path.c_str(), file.side);
    Finished();
  }
  ClearTimeline();
  Finished();
}

// The file's place in the table, once the worker is past it.
int WaitForFile(const ShowFile& file) {
  const int index = static_cast<int>(&file - kShowFiles);
  WaitFor(index + 1);
  return index;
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

void WaitPreload() { WaitFor(kShowFileCount + 1); }

emkTextureImage TakePreloadedImage(const ShowFile& file) {
  return std::move(preload.images[WaitForFile(file)]);
}

emkGenTextureImage TakePreloadedProgram(const ShowFile& file) {
  return std::move(preload.programs[WaitForFile(file)]);
}

void FinishPreload() {
#ifdef __EMSCRIPTEN__
  preload.finished = 0;
#endif
  if (preload.worker.joinable()) preload.worker.join();
}
