#include "reload.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "content.h"
#include "file_stamp.h"
#include "texture.h"

namespace {

constexpr int64_t kPollNs = 250'000'000;

struct Reload {
  int inotify;  // -1: polling
  int64_t nextPollNs;
  int watches[kShowFileCount];       // of each file's folder
  FileStamp loaded[kShowFileCount];  // the file its texture holds
  FileStamp polled[kShowFileCount];  // at the last poll
  bool writing[kShowFileCount];      // written in place, its writer not closed yet
  bool changed[kShowFileCount];
};

Reload reload = {-1, 0, {}, {}, {}, {}, {}};

// The loading image is gone once the show runs.
bool Watched(const ShowFile& file) { return file.release != ShowFileRelease::kAfterLoading; }

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

FileStamp Stamp(const ShowFile& file) { return StampFile(ShowFilePath(file)); }

bool WatchFolders() {
  for (int i = 0; i < kShowFileCount; ++i) {
    if (!Watched(kShowFiles[i])) continue;
    std::filesystem::path folder = std::filesystem::path(ShowFilePath(kShowFiles[i])).parent_path();
    reload.watches[i] =
        inotify_add_watch(reload.inotify, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY);
    if (reload.watches[i] < 0) return false;
  }
  return true;
}

// Only the show's own names count: the temporary files of our writers and
// editors' swap files have names of their own. A file written in place
// counts once its writer has closed it; one renamed over the name is whole.
void MarkChanged(const inotify_event& event) {
  for (int i = 0; i < kShowFileCount; ++i) {
    if (!Watched(kShowFiles[i]) || event.wd != reload.watches[i] ||
        std::filesystem::path(ShowFilePath(kShowFiles[i])).filename() != event.name)
      continue;
    reload.writing[i] = event.mask & IN_MODIFY;
    if (!reload.writing[i]) reload.changed[i] = true;
  }
}

void ReadEvents() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(reload.inotify, buffer, sizeof buffer);
    if (n <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0) MarkChanged(*event);
      at += sizeof(inotify_event) + event->len;
    }
  }
}

void PollStamps() {
  int64_t now = NowNs();
  if (now < reload.nextPollNs) return;
  reload.nextPollNs = now + kPollNs;
  for (int i = 0; i < kShowFileCount; ++i) {
    if (!Watched(kShowFiles[i])) continue;
    FileStamp stamp = Stamp(kShowFiles[i]);
    if (SettledSave(reload.loaded[i], reload.polled[i], stamp)) reload.changed[i] = true;
    reload.polled[i] = stamp;
  }
}

std::string ReloadFile(const ShowFile& file) {
  std::string path = ShowFilePath(file);
  if (file.kind == ShowFileKind::kTrack) return path + " changed: restart to hear it";
  auto begin = std::chrono::steady_clock::now();
  std::string problem = file.kind == ShowFileKind::kHwlImage
                            ? emkTextureReload(file.image, path.c_str())
                            : emkGenTextureReload(file.program, path.c_str());
  if (!problem.empty()) return path + ": " + problem + " - the old image stays";
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  return path + " reloaded in " + std::to_string(static_cast<int>(ms + 0.5)) + " ms";
}

}  // namespace

void StartReload() {
  reload = Reload{-1, 0, {}, {}, {}, {}, {}};
  for (int i = 0; i < kShowFileCount; ++i)
    reload.loaded[i] = reload.polled[i] = Stamp(kShowFiles[i]);
  reload.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (reload.inotify >= 0 && WatchFolders()) return;
  if (reload.inotify >= 0) close(reload.inotify);
  reload.inotify = -1;
  reload.nextPollNs = NowNs() + kPollNs;
}

std::vector<std::string> ReloadChangedData() {
  if (reload.inotify >= 0) {
    ReadEvents();
  } else {
    PollStamps();
  }
  std::vector<std::string> said;
  for (int i = 0; i < kShowFileCount; ++i) {
    if (!reload.changed[i] || reload.writing[i]) continue;
    reload.changed[i] = false;
    // The events of one save (a rename and a close, a writer closing twice)
    // find the file already loaded.
    FileStamp stamp = Stamp(kShowFiles[i]);
    if (SameStamp(stamp, reload.loaded[i])) continue;
    reload.loaded[i] = stamp;
    said.push_back(ReloadFile(kShowFiles[i]));
  }
  return said;
}

void StopReload() {
  if (reload.inotify >= 0) close(reload.inotify);
  reload.inotify = -1;
}
