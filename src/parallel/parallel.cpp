// parallel.cpp - the helper behind ParallelFor. Between calls it keeps
// looking for the next one for a short while before it sleeps on a condition
// variable: a TexGen program runs its operations back to back, and waking a
// sleeping thread costs tens of microseconds on some machines, as much as a
// whole small call. Callers post their call in one of a few post boxes; the
// helper takes whichever it finds, and exactly one of the helper and the
// caller's withdrawal gets each posted call. A caller that finds every box
// full runs its rows alone. Looking and waiting spin, so the helper only
// starts when the process may run on two processors or more.
#include "parallel.h"

#include <algorithm>
#include <atomic>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define PARALLEL_THREADS 1
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace {

struct Call {
  const std::function<void(int, int, int)>* body;
  int count, block;
  std::atomic<int> next;
  std::atomic<bool> helperDone;
};

// Takes blocks until none are left.
void TakeBlocks(Call& call, int slot) {
  for (;;) {
    const int first = call.next.fetch_add(call.block);
    if (first >= call.count) return;
    (*call.body)(slot, first, std::min(first + call.block, call.count));
  }
}

#if defined(PARALLEL_THREADS)

void Pause() {
#if defined(__x86_64__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// How long the helper keeps looking for a call after its last one.
constexpr auto kLookFor = std::chrono::microseconds(200);
// Calls posted at once; more callers than this run alone.
constexpr int kPostBoxes = 4;

struct Pool {
  std::atomic<Call*> posted[kPostBoxes] = {};
  std::atomic<bool> sleeping{false}, stop{false};
  std::mutex lock;
  std::condition_variable wake;
  std::thread thread;

  Pool() {
    try {
      thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
    }
  }

  ~Pool() {
    if (!thread.joinable()) return;
    stop = true;
    { std::lock_guard<std::mutex> hold(lock); }
    wake.notify_one();
    thread.join();
  }

  bool AnyPosted() const {
    for (const std::atomic<Call*>& box : posted)
      if (box.load() != nullptr) return true;
    return false;
  }

  bool Take() {
    for (std::atomic<Call*>& box : posted) {
      Call* call = box.load();
      if (call == nullptr || !box.compare_exchange_strong(call, nullptr)) continue;
      TakeBlocks(*call, 1);
      call->helperDone.store(true, std::memory_order_release);
      return true;
    }
    return false;
  }

  void Loop() {
    auto until = std::chrono::steady_clock::now() + kLookFor;
    while (!stop) {
      if (Take()) {
        until = std::chrono::steady_clock::now() + kLookFor;
      } else if (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 16; ++i) Pause();
      } else {
        std::unique_lock<std::mutex> hold(lock);
        sleeping = true;
        wake.wait(hold, [this] { return stop || AnyPosted(); });
        sleeping = false;
        until = std::chrono::steady_clock::now() + kLookFor;
      }
    }
  }

  // The box holding the call, or null when every box is full.
  std::atomic<Call*>* Post(Call& call) {
    for (std::atomic<Call*>& box : posted) {
      Call* empty = nullptr;
      if (box.compare_exchange_strong(empty, &call)) return &box;
    }
    return nullptr;
  }

  void Run(Call& call) {
    std::atomic<Call*>* box = thread.joinable() ? Post(call) : nullptr;
    if (box == nullptr) {
      TakeBlocks(call, 0);
      return;
    }
    if (sleeping) {
      { std::lock_guard<std::mutex> hold(lock); }
      wake.notify_one();
    }
    TakeBlocks(call, 0);
    Call* mine = &call;
    if (box->compare_exchange_strong(mine, nullptr)) return;
    // The helper took the call; every block is handed out, so at most its
    // last one is left. Yielding now and then lets a preempted helper finish it.
    for (int spins = 1; !call.helperDone.load(std::memory_order_acquire); ++spins) {
      Pause();
      if (spins % 1024 == 0) std::this_thread::yield();
    }
  }
};

bool TwoProcessors() {
#if defined(__linux__)
  cpu_set_t allowed;
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
#else
  return std::thread::hardware_concurrency() > 1;
#endif
}

const bool kTwoProcessors = TwoProcessors();
#else
constexpr bool kTwoProcessors = false;
#endif

std::atomic<bool> useHelpers{kTwoProcessors};

}  // namespace

bool UseParallelHelpers(bool use) {
  useHelpers = use && kTwoProcessors;
  return useHelpers;
}

void ParallelFor(int count, int block, const std::function<void(int, int, int)>& body) {
  Call call{&body, count, std::max(block, 1), {0}, {false}};
#if defined(PARALLEL_THREADS)
  if (useHelpers && count > call.block) {
    static Pool pool;
    pool.Run(call);
    return;
  }
#endif
  TakeBlocks(call, 0);
}
