// frame_writer.h - hands finished frames to a writer thread, so the show draws
// the next frame while the last ones are converted, encoded and written.
//
// kFrameBuffers buffers circulate: the main thread fills a free one
// (TakeFrameBuffer waits while every one is queued), queues it, and the writer
// passes the queued ones to `write` in order. After a failed write the rest
// are dropped and FrameWriterFailed says so.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kFrameBuffers = 3;

// Writes one frame; false stops the writer.
using FrameWrite = bool (*)(const uint8_t* pixels, int32_t frame);

void StartFrameWriter(size_t frameBytes, FrameWrite write);
uint8_t* TakeFrameBuffer();
void QueueFrame(uint8_t* buffer, int32_t frame);
bool FrameWriterFailed();
// Waits until every queued frame is written and ends the thread; returns the
// number of frames written.
int32_t StopFrameWriter();
