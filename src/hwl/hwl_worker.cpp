// hwl_worker.cpp - the helper thread behind RunShared.
#include "hwl_worker.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The job slot: idle, posted by a caller, taken by the helper, done. Only the
// caller that posted a job moves it back to idle.
enum : uint32_t { kIdle, kPosted, kTaken, kDone };

std::atomic<uint32_t> slot{kIdle};
std::atomic<bool> owned{false};  // a caller is using the helper
void (*postedJob)(void*, int);
void* postedContext;
std::once_flag startOnce;
bool helperRunning;

void Helper() {
  for (;;) {
    uint32_t s = slot.load(std::memory_order_acquire);
    if (s != kPosted) {
      slot.wait(s, std::memory_order_acquire);
      continue;
    }
    if (!slot.compare_exchange_strong(s, kTaken, std::memory_order_acquire)) continue;
    postedJob(postedContext, 1);
    slot.store(kDone, std::memory_order_release);
    slot.notify_one();
  }
}

void StartHelper() {
#ifdef __EMSCRIPTEN__
  return;  // no threads in the web build: every job runs on the caller
#endif
  try {
    std::thread(Helper).detach();
    helperRunning = true;
  } catch (const std::system_error&) {
  }
}

}  // namespace

void RunShared(void (*job)(void* context, int thread), void* context) {
  std::call_once(startOnce, StartHelper);
  if (!helperRunning || owned.exchange(true, std::memory_order_acquire)) {
    job(context, 0);
    return;
  }
  postedJob = job;
  postedContext = context;
  slot.store(kPosted, std::memory_order_release);
  slot.notify_one();
  job(context, 0);
  // Withdraw the job if the helper has not taken it, else wait for it.
  uint32_t s = kPosted;
  if (!slot.compare_exchange_strong(s, kIdle, std::memory_order_acquire)) {
    while ((s = slot.load(std::memory_order_acquire)) != kDone)
      slot.wait(s, std::memory_order_acquire);
    slot.store(kIdle, std::memory_order_relaxed);
  }
  owned.store(false, std::memory_order_release);
}
