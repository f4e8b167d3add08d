#include "reload.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "show.h"

namespace {

constexpr const char* kFolder = "data";
constexpr const char* kTrack = "diravuder.mp3";
constexpr int64_t kPollNs = 250'000'000;

struct WatchedFile {
  const char* name;
  emkTexture* image;  // one of these two, or neither for the track
  emkGenTexture* program;
};

const WatchedFile kFiles[] = {
    {"logo1.hwl", &texLogo1, nullptr},
    {"logo2.hwl", &texLogo2, nullptr},
    {"logo3.hwl", &texLogo3, nullptr},
    {"flare.hwl", &texFlare, nullptr},
    {"flare_big.hwl", &texFlareBig, nullptr},
    {"glare.hwl", &texGlare, nullptr},
    {"alpha1.hwl", &texAlpha1, nullptr},
    {"bw_one.tex", nullptr, &texBwOne},
    {kTrack, nullptr, nullptr},
};
constexpr int kFileCount = sizeof kFiles / sizeof kFiles[0];

struct Reload {
  int inotify;  // -1: polling
  int64_t nextPollNs;
  struct timespec modified[kFileCount];
  bool changed[kFileCount];
};

Reload reload = {-1, 0, {}, {}};

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string PathOf(const WatchedFile& file) { return std::string(kFolder) + "/" + file.name; }

struct timespec ModifiedTime(const WatchedFile& file) {
  struct stat info;
  if (stat(PathOf(file).c_str(), &info) != 0) return {};
  return info.st_mtim;
}

void MarkChanged(const char* name) {
  for (int i = 0; i < kFileCount; ++i)
    if (std::strcmp(name, kFiles[i].name) == 0) reload.changed[i] = true;
}

void ReadEvents() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(reload.inotify, buffer, sizeof buffer);
    if (n <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0) MarkChanged(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
}

void PollTimes() {
  int64_t now = NowNs();
  if (now < reload.nextPollNs) return;
  reload.nextPollNs = now + kPollNs;
  for (int i = 0; i < kFileCount; ++i) {
    struct timespec t = ModifiedTime(kFiles[i]);
    if (t.tv_sec != reload.modified[i].tv_sec || t.tv_nsec != reload.modified[i].tv_nsec)
      reload.changed[i] = true;
    reload.modified[i] = t;
  }
}

std::string ReloadFile(const WatchedFile& file) {
  std::string path = PathOf(file);
  if (!file.image && !file.program) return path + " changed: restart to hear it";
  auto begin = std::chrono::steady_clock::now();
  std::string problem = file.image ? emkTextureReload(file.image, path.c_str())
                                   : emkGenTextureReload(file.program, path.c_str());
  if (!problem.empty()) return path + ": " + problem + " - the old image stays";
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  return path + " reloaded in " + std::to_string(static_cast<int>(ms + 0.5)) + " ms";
}

}  // namespace

void StartReload() {
  reload = Reload{-1, 0, {}, {}};
  reload.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (reload.inotify >= 0 &&
      inotify_add_watch(reload.inotify, kFolder, IN_CLOSE_WRITE | IN_MOVED_TO) >= 0)
    return;
  if (reload.inotify >= 0) close(reload.inotify);
  reload.inotify = -1;
  for (int i = 0; i < kFileCount; ++i) reload.modified[i] = ModifiedTime(kFiles[i]);
  reload.nextPollNs = NowNs() + kPollNs;
}

std::vector<std::string> ReloadChangedData() {
  if (reload.inotify >= 0) {
    ReadEvents();
  } else {
    PollTimes();
  }
  std::vector<std::string> said;
  for (int i = 0; i < kFileCount; ++i) {
    if (!reload.changed[i]) continue;
    reload.changed[i] = false;
    said.push_back(ReloadFile(kFiles[i]));
  }
  return said;
}

void StopReload() {
  if (reload.inotify >= 0) close(reload.inotify);
  reload.inotify = -1;
}
