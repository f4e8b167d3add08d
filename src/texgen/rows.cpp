// rows.cpp - the row worker: one thread, started on first use, waiting on a
// condition variable between jobs and joined at exit.
#include "rows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct RowJob {
  const std::function<void(int, int, int)>* body;
  int count, block;
  std::atomic<int> next;
};

// Takes blocks until none are left.
void TakeBlocks(RowJob& job, int slot) {
  for (;;) {
    const int first = job.next.fetch_add(job.block);
    if (first >= job.count) return;
    (*job.body)(slot, first, std::min(first + job.block, job.count));
  }
}

struct RowWorker {
  std::mutex lock;
  std::condition_variable wake, done;
  RowJob* job = nullptr;
  bool busy = false, stop = false;
  std::thread thread;

  RowWorker() : thread([this] { Loop(); }) {}

  ~RowWorker() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = true;
    }
    wake.notify_one();
    thread.join();
  }

  void Loop() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [this] { return stop || job != nullptr; });
      if (stop) return;
      RowJob* current = job;
      job = nullptr;
      hold.unlock();
      TakeBlocks(*current, 1);
      hold.lock();
      busy = false;
      done.notify_one();
    }
  }

  void Run(RowJob& work) {
    {
      std::lock_guard<std::mutex> hold(lock);
      job = &work;
      busy = true;
    }
    wake.notify_one();
    TakeBlocks(work, 0);
    std::unique_lock<std::mutex> hold(lock);
    // The worker may not have picked the job up yet: withdraw it, as every block is taken.
    if (job == &work) {
      job = nullptr;
      busy = false;
    }
    done.wait(hold, [this] { return !busy; });
  }
};

bool useWorker = std::thread::hardware_concurrency() > 1;

}  // namespace

bool UseRowWorker(bool use) {
  useWorker = use && std::thread::hardware_concurrency() > 1;
  return useWorker;
}

void ForRows(int count, int block, const std::function<void(int, int, int)>& body) {
  RowJob job{&body, count, block, {0}};
  if (!useWorker || count <= block) {
    TakeBlocks(job, 0);
    return;
  }
  static RowWorker worker;
  worker.Run(job);
}
