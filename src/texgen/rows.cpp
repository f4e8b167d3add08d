// rows.cpp - the row worker: one thread, started on first use and joined at
// exit. Between jobs it keeps looking for the next one for a short while
// before it sleeps on a condition variable: a program runs its operations
// back to back, and waking a sleeping thread costs tens of microseconds on
// some machines, as much as a whole small job. The caller never sleeps on
// the worker: it takes blocks itself, withdraws a job the worker has not
// taken, and otherwise waits for the worker's last block only. Looking and
// waiting spin, so the worker is only used when the process may run on two
// processors or more.
#include "rows.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

struct RowJob {
  const std::function<void(int, int, int)>* body;
  int count, block;
  std::atomic<int> next;
  std::atomic<bool> workerDone;
};

// Takes blocks until none are left.
void TakeBlocks(RowJob& job, int slot) {
  for (;;) {
    const int first = job.next.fetch_add(job.block);
    if (first >= job.count) return;
    (*job.body)(slot, first, std::min(first + job.block, job.count));
  }
}

void Pause() {
#if defined(__x86_64__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// How long the worker keeps looking for a job after its last one.
constexpr auto kLookFor = std::chrono::microseconds(200);

struct RowWorker {
  std::atomic<RowJob*> posted{nullptr};
  std::atomic<bool> sleeping{false}, stop{false};
  std::mutex lock;
  std::condition_variable wake;
  std::thread thread;

  RowWorker() : thread([this] { Loop(); }) {}

  ~RowWorker() {
    stop = true;
    { std::lock_guard<std::mutex> hold(lock); }
    wake.notify_one();
    thread.join();
  }

  // Exactly one of Take and the caller's withdrawal gets a posted job.
  bool Take() {
    RowJob* job = posted.load();
    if (job == nullptr || !posted.compare_exchange_strong(job, nullptr)) return false;
    TakeBlocks(*job, 1);
    job->workerDone.store(true, std::memory_order_release);
    return true;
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
        wake.wait(hold, [this] { return stop || posted.load() != nullptr; });
        sleeping = false;
        until = std::chrono::steady_clock::now() + kLookFor;
      }
    }
  }

  void Run(RowJob& job) {
    posted = &job;
    if (sleeping) {
      { std::lock_guard<std::mutex> hold(lock); }
      wake.notify_one();
    }
    TakeBlocks(job, 0);
    RowJob* mine = &job;
    if (posted.compare_exchange_strong(mine, nullptr)) return;
    // The worker took the job; every block is handed out, so at most its last
    // one is left. Yielding now and then lets a preempted worker finish it.
    for (int spins = 1; !job.workerDone.load(std::memory_order_acquire); ++spins) {
      Pause();
      if (spins % 1024 == 0) std::this_thread::yield();
    }
  }
};

bool TwoProcessors() {
#ifdef __EMSCRIPTEN__
  return false;  // no threads in the web build: the caller takes every block
#endif
  cpu_set_t allowed;
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
}

const bool kTwoProcessors = TwoProcessors();
bool useWorker = kTwoProcessors;

}  // namespace

bool UseRowWorker(bool use) {
  useWorker = use && kTwoProcessors;
  return useWorker;
}

void ForRows(int count, int block, const std::function<void(int, int, int)>& body) {
  RowJob job{&body, count, block, {0}, {false}};
  if (!useWorker || count <= block) {
    TakeBlocks(job, 0);
    return;
  }
  static RowWorker worker;
  worker.Run(job);
}
