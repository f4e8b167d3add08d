/*
 * A fixed pool of kFrameBuffers byte buffers circulates between the caller and one writer thread.
 * StartFrameWriter allocates the pool and starts the thread; TakeFrameBuffer hands out a free
 * buffer, and QueueFrame appends a filled one to the queue. The thread passes queued frames to
 * `write` in queue order, then puts each buffer back on the free list. One mutex and one condition
 * variable guard all shared state, and every change wakes all waiters. StopFrameWriter must follow
 * StartFrameWriter: it lets the queue drain, joins the thread and returns the count of frames
 * written.
 */
#include "frame_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Queued {
  uint8_t* buffer;
  int32_t frame;
};

struct FrameWriter {
  std::vector<std::vector<uint8_t>> buffers;
  // Pointers into the vectors in `buffers`; they stay valid until the next StartFrameWriter or
  // StopFrameWriter.
  std::vector<uint8_t*> free;
  std::deque<Queued> queued;
  FrameWrite write;
  // `failed` stays set until the next StartFrameWriter, so one failed write drops every later
  // frame.
  bool stopping, failed;
  int32_t written;
  std::mutex lock;
  std::condition_variable changed;
  std::thread thread;
};
FrameWriter writer;

void WriteQueuedFrames() {
  std::unique_lock<std::mutex> hold(writer.lock);
  for (;;) {
    // Once stopping is set the loop still takes each frame left in the queue, and returns only
    // when the queue is empty.
    writer.changed.wait(hold, [] { return !writer.queued.empty() || writer.stopping; });
    if (writer.queued.empty()) return;
    Queued next = writer.queued.front();
    writer.queued.pop_front();
    bool ok = !writer.failed;
    if (ok) {
      // The lock is released during the write so the main thread can queue and take buffers
      // meanwhile. This buffer is on neither list, so nothing else touches it.
      hold.unlock();
      ok = writer.write(next.buffer, next.frame);
      hold.lock();
    }
    if (ok) ++writer.written;
    writer.failed |= !ok;
    // Dropped frames return their buffer too, so TakeFrameBuffer cannot wait forever after a
    // failure.
    writer.free.push_back(next.buffer);
    writer.changed.notify_all();
  }
}

}  // namespace

void StartFrameWriter(size_t frameBytes, FrameWrite write) {
  writer.buffers.assign(kFrameBuffers, std::vector<uint8_t>(frameBytes));
  writer.free.clear();
  for (std::vector<uint8_t>& b : writer.buffers) writer.free.push_back(b.data());
  writer.queued.clear();
  writer.write = write;
  writer.stopping = writer.failed = false;
  writer.written = 0;
  writer.thread = std::thread(WriteQueuedFrames);
}

uint8_t* TakeFrameBuffer() {
  std::unique_lock<std::mutex> hold(writer.lock);
  // With 3 buffers, a third call blocks here while two frames are queued and one is being written.
  writer.changed.wait(hold, [] { return !writer.free.empty(); });
  uint8_t* buffer = writer.free.back();
  writer.free.pop_back();
  return buffer;
}

void QueueFrame(uint8_t* buffer, int32_t frame) {
  std::lock_guard<std::mutex> hold(writer.lock);
  writer.queued.push_back({buffer, frame});
  writer.changed.notify_all();
}

bool FrameWriterFailed() {
  std::lock_guard<std::mutex> hold(writer.lock);
  return writer.failed;
}

int32_t StopFrameWriter() {
  {
    std::lock_guard<std::mutex> hold(writer.lock);
    writer.stopping = true;
    writer.changed.notify_all();
  }
  writer.thread.join();
  // The buffers are freed only after the join, so no write still reads them; pointers taken
  // earlier are invalid from here on.
  writer.buffers.clear();
  return writer.written;
}
