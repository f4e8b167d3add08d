/*
 * Hands a fixed set of pixel buffers back and forth between a drawing thread and a writing thread
 * under one mutex and one condition variable. Buffers go from free to queued and back to free, so
 * at most kFrameBuffers frames are in flight. CreateFrameQueue must run before either thread uses
 * the queue.
 */
#include "frame_queue.h"

void CreateFrameQueue(FrameQueue* queue, size_t frameBytes) {
  // The queue owns the buffers, and free and queued hold pointers into them, so the buffers must
  // not be reassigned while either thread runs.
  queue->buffers.assign(kFrameBuffers, std::vector<uint8_t>(frameBytes));
  queue->free.clear();
  for (std::vector<uint8_t>& b : queue->buffers) queue->free.push_back(b.data());
  queue->queued.clear();
  queue->closed = false;
}

uint8_t* TakeFreeBuffer(FrameQueue* queue) {
  std::unique_lock<std::mutex> hold(queue->lock);
  // Blocks the drawing thread until the writer gives a buffer back.
  queue->changed.wait(hold, [queue] { return !queue->free.empty(); });
  uint8_t* pixels = queue->free.back();
  queue->free.pop_back();
  return pixels;
}

void QueueFrame(FrameQueue* queue, QueuedFrame frame) {
  std::lock_guard<std::mutex> hold(queue->lock);
  queue->queued.push_back(frame);
  // Both sides wait on the same condition variable, so notify_all wakes whichever one can go on.
  queue->changed.notify_all();
}

void CloseFrameQueue(FrameQueue* queue) {
  std::lock_guard<std::mutex> hold(queue->lock);
  queue->closed = true;
  queue->changed.notify_all();
}

bool NextQueuedFrame(FrameQueue* queue, QueuedFrame* next) {
  std::unique_lock<std::mutex> hold(queue->lock);
  queue->changed.wait(hold, [queue] { return !queue->queued.empty() || queue->closed; });
  // Frames already queued are still handed out after closing. false comes only once the queue is
  // both closed and empty.
  if (queue->queued.empty()) return false;
  *next = queue->queued.front();
  queue->queued.pop_front();
  return true;
}

void GiveBackBuffer(FrameQueue* queue, uint8_t* pixels) {
  std::lock_guard<std::mutex> hold(queue->lock);
  queue->free.push_back(pixels);
  queue->changed.notify_all();
}
