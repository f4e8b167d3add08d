// frame_queue.h - the frame buffers that circulate between the thread that
// draws and the one that writes, so the show draws the next frame while the
// last ones are converted, encoded and written.
//
// The drawing thread takes a free buffer (waiting while every one is queued),
// fills it and queues it; the writing thread takes the queued ones in order
// and gives each back once written.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

constexpr int kFrameBuffers = 3;

struct QueuedFrame {
  uint8_t* pixels;
  int32_t frame;  // index in the run's frame list
};

struct FrameQueue {
  std::vector<std::vector<uint8_t>> buffers;
  std::vector<uint8_t*> free;
  std::deque<QueuedFrame> queued;
  bool closed;  // no more frames come
  std::mutex lock;
  std::condition_variable changed;
};

// kFrameBuffers free buffers of frameBytes each.
void CreateFrameQueue(FrameQueue* queue, size_t frameBytes);

uint8_t* TakeFreeBuffer(FrameQueue* queue);
void QueueFrame(FrameQueue* queue, QueuedFrame frame);
// No more frames come: NextQueuedFrame drains what is queued, then says so.
void CloseFrameQueue(FrameQueue* queue);

// Waits for the next queued frame; false once the queue is closed and empty.
bool NextQueuedFrame(FrameQueue* queue, QueuedFrame* next);
void GiveBackBuffer(FrameQueue* queue, uint8_t* pixels);
