#include "temp_files.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr int kSlots = 16;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

enum SlotState { kFree, kFilling, kListed };

// The handler reads a path only while its slot is kListed. Slots are taken in
// turn, so one just given back is filled again only after all the others:
// a handler still reading it then would need sixteen files written meanwhile.
struct Slot {
  std::atomic<int> state;
  char path[PATH_MAX];
};

Slot slots[kSlots];
std::atomic<unsigned> nextSlot;

void RemoveListed() {
  for (Slot& slot : slots)
    if (slot.state.load() == kListed) unlink(slot.path);
}

void OnEndingSignal(int signal) {
  int saved = errno;
  RemoveListed();
  // SA_RESETHAND has put back the default action, which ends the process.
  raise(signal);
  errno = saved;
}

void InstallCleanUp() {
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) {
    struct sigaction old;
    // A handler of the program's own, or an ignored signal, stays.
    if (sigaction(signal, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
        old.sa_handler == SIG_DFL)
      sigaction(signal, &action, nullptr);
  }
  std::atexit(RemoveListed);
}

int ListTempFile(const char* path) {
  size_t length = std::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int tries = 0; tries < kSlots; ++tries) {
    int ticket = static_cast<int>(nextSlot.fetch_add(1) % kSlots);
    int expected = kFree;
    if (!slots[ticket].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[ticket].path, path, length + 1);
    slots[ticket].state.store(kListed);
    return ticket;
  }
  return -1;
}

}  // namespace

int CreateTempFile(const char* path, int* ticket) {
  static std::once_flag once;
  std::call_once(once, InstallCleanUp);
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, &old);
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int error = errno;
  *ticket = fd >= 0 ? ListTempFile(path) : -1;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return fd;
}

void UnlistTempFile(int ticket) {
  if (ticket >= 0) slots[ticket].state.store(kFree);
}
