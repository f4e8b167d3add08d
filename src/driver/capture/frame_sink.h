// frame_sink.h - where the finished frames of a headless run go. The sink
// reads each of its frames back before the swap, queues it to its writer
// thread, so the show draws the next frame meanwhile, and writes it: into
// ffmpeg's pipe, as numbered PNG frames, or as screenshots named by show time.
// Passes that give none of its frames are replayed (gl_replay.h), not drawn.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "ffmpeg_pipe.h"
#include "frame_queue.h"
#include "gl.h"
#include "plan.h"
#include "progress.h"

enum class FrameOutput {
  kVideo,        // raw BGRA to ffmpeg, which writes video.output; renamed to target at the end
  kPngFrames,    // target/frame_000000.png, numbered from firstNumber
  kScreenshots,  // target/frame_<ms>.png
};

struct FrameSinkSpec {
  FrameOutput output;
  int32_t width, height;
  std::vector<int32_t> times;  // show times of the frames, ascending
  int32_t firstNumber;         // kPngFrames: the number of the first frame's file
  std::string target;          // the video file, or the folder of PNG files (it exists)
  std::string ffmpeg;          // kVideo: the program
  VideoJob video;              // kVideo: what it is asked to write
  bool progress;               // the capture's progress on stderr
};

struct FrameSink {
  FrameSinkSpec spec;
  GLenum format;  // as read back: BGRA for ffmpeg, RGB for PNG
  size_t frameBytes;
  FfmpegPipe ffmpeg;
  ProgressMeter meter;
  FrameQueue queue;
  std::thread writer;
  int32_t taken;             // frames queued so far
  int32_t written;           // by the writer; read once it has ended
  int32_t replayed;          // passes replayed, not drawn
  double replaySeconds;      // and the wall time they took
  std::atomic<bool> failed;  // a write failed; the writer drops the frames after it
  std::string error;         // the first failure as one line, set before `failed`
};

// Starts the output and the writer thread; false with a one-line *error when
// the video cannot be written (nothing is left under its names then).
bool CreateFrameSink(FrameSink* sink, FrameSinkSpec spec, std::string* error);

// The show's main loop on a SteppedClock, the sink taking each of its frames
// before the swap; the passes between them are replayed. It also ends as
// soon as a write has failed, and after the frame just taken once a stop
// signal (CatchStopSignals) has come. A screenshot between two steps of the
// show (show_moment.h) is taken aside: the show goes on as if it had not
// been drawn.
void RunMainLoopInto(const ShowClock& clock, FrameSink* sink);

// Writes what is queued and ends the writer and the output (a video gets its
// name only when ffmpeg has finished it cleanly). Returns the first failure as
// one line, empty when there was none; sink->written counts the frames written.
std::string FinishFrameSink(FrameSink* sink);

// From here on SIGINT and SIGTERM end RunMainLoopInto instead of the process.
void CatchStopSignals();
// The stop signal that came; 0 when none did.
int StopSignal();
