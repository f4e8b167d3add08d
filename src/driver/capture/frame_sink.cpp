/*
 * Takes the frames of a headless show run, reads each back on the drawing thread and queues it to
 * a writer thread. The writer sends it to ffmpeg's pipe or to a PNG file. CreateFrameSink starts
 * the output and the writer, RunMainLoopInto drives the show and takes frames, and FinishFrameSink
 * drains the queue, joins the writer and finishes the video. A stop signal flag shared with the
 * handler lets a run end after its current frame.
 */
#include "frame_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "gl_replay.h"
#include "image_io.h"
#include "output_file.h"
#include "read_back.h"
#include "show_loop.h"
#include "show_moment.h"
#include "show_state.h"
#include "window.h"

namespace {

// Written only by the signal handler and read by the loop, hence volatile sig_atomic_t.
volatile sig_atomic_t stopSignal;

void OnStopSignal(int signal) { stopSignal = signal; }

// Every PNG frame file is written here.
bool WritePngFrame(FrameSink* sink, const uint8_t* rgb, const std::string& path) {
  std::string error =
      WriteImageFile(path, ImageFromGlRows(rgb, sink->spec.width, sink->spec.height));
  // A video write failure sets no error here; FinishVideo then reports it from ffmpeg's own output
  // or as ffmpeg having stopped reading.
  if (!error.empty()) sink->error = path + ": " + error;
  return error.empty();
}

bool WriteFrame(FrameSink* sink, QueuedFrame queued) {
  const FrameSinkSpec& spec = sink->spec;
  switch (spec.output) {
    case FrameOutput::kVideo: return WriteToFfmpeg(&sink->ffmpeg, queued.pixels, sink->frameBytes);
    case FrameOutput::kPngFrames:
      return WritePngFrame(sink, queued.pixels,
                           CaptureFrameName(spec.target, spec.firstNumber + queued.frame));
    case FrameOutput::kScreenshots:
      return WritePngFrame(sink, queued.pixels,
                           ScreenshotName(spec.target, spec.times[queued.frame]));
  }
  return false;
}

void WriteQueuedFrames(FrameSink* sink) {
  QueuedFrame next;
  while (NextQueuedFrame(&sink->queue, &next)) {
    // After a failure the remaining frames are still taken and their buffers given back, so
    // TakeFreeBuffer on the drawing thread never waits forever.
    if (!sink->failed) {
      if (WriteFrame(sink, next)) ++sink->written;
      else sink->failed = true;
    }
    GiveBackBuffer(&sink->queue, next.pixels);
  }
}

// The index of the sink's frame at show time t; -1 for a pass that is not
// one of them (a set-up pass, a step towards a screenshot or a segment).
int32_t FrameAt(const FrameSink* sink, int32_t t) {
  const std::vector<int32_t>& times = sink->spec.times;
  // times is ascending, so a binary search finds t. For example, with times {0, 33, 67} and t =
  // 50, lower_bound points at 67, which differs from 50, so the result is -1.
  auto at = std::lower_bound(times.begin(), times.end(), t);
  return at == times.end() || *at != t ? -1 : static_cast<int32_t>(at - times.begin());
}

bool TakeFrame(FrameSink* sink, int32_t t) {
  int32_t frame = FrameAt(sink, t);
  if (frame < 0) return false;
  // This may wait until the writer frees a buffer, which holds the drawing at most kFrameBuffers
  // frames ahead.
  uint8_t* pixels = TakeFreeBuffer(&sink->queue);
  ReadBackFrame(sink->spec.width, sink->spec.height, sink->format, pixels);
  QueueFrame(&sink->queue, {pixels, frame});
  sink->taken = frame + 1;
  if (sink->spec.progress) UpdateProgress(&sink->meter, sink->taken, t);
  return true;
}

// The target and the temporary file show at once whether the video can go
// there; it gets the target's name as output_file.h's files do.
bool StartVideo(FrameSink* sink, std::string* error) {
  const std::string& temp = sink->spec.video.output;
  std::string problem = CheckOutputTarget(sink->spec.target);
  if (!problem.empty()) {
    *error = sink->spec.target + ": " + problem;
    return false;
  }
  // Creating the temporary file before ffmpeg starts reports an unwritable place as a plain error.
  // The file is removed again if ffmpeg cannot start.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = sink->spec.target + ": cannot create: " + std::strerror(errno);
    return false;
  }
  close(fd);
  if (StartFfmpeg(&sink->ffmpeg, sink->spec.ffmpeg, FfmpegArguments(sink->spec.video), error))
    return true;
  unlink(temp.c_str());
  return false;
}

std::string FinishVideo(FrameSink* sink) {
  const std::string& temp = sink->spec.video.output;
  const std::string& target = sink->spec.target;
  std::string problem;
  // A failure on either side, ffmpeg's exit or a write, removes the temporary file, so the target
  // never gets a partial video.
  if (!FinishFfmpeg(&sink->ffmpeg, &problem) || sink->failed) {
    unlink(temp.c_str());
    return target + ": ffmpeg failed: " +
           (problem.empty() ? "it stopped reading frames" : problem);
  }
  problem = PlaceOutputFile(temp, target);
  if (!problem.empty()) {
    unlink(temp.c_str());
    return target + ": " + problem;
  }
  return "";
}

}  // namespace

bool CreateFrameSink(FrameSink* sink, FrameSinkSpec spec, std::string* error) {
  sink->spec = std::move(spec);
  bool video = sink->spec.output == FrameOutput::kVideo;
  sink->format = video ? GL_BGRA_EXT : GL_RGB;
  sink->frameBytes =
      static_cast<size_t>(sink->spec.width) * sink->spec.height * (video ? kPipePixelBytes : 3);
  sink->taken = sink->written = sink->replayed = 0;
  sink->replaySeconds = 0;
  sink->failed = false;
  sink->error.clear();
  // The video starts before the queue and the thread exist, so a failure here leaves no thread to
  // join.
  if (video && !StartVideo(sink, error)) return false;
  CreateFrameQueue(&sink->queue, sink->frameBytes);
  sink->writer = std::thread(WriteQueuedFrames, sink);
  if (sink->spec.progress)
    StartProgress(&sink->meter, static_cast<int32_t>(sink->spec.times.size()));
  return true;
}

void RunMainLoopInto(const ShowClock& clock, FrameSink* sink) {
  // Only one step's state is saved at a time, and it is restored within the same pass.
  static ShowState offStep;
  for (;;) {
    int32_t next = PeekSteppedClock();
    bool drawn = FrameAt(sink, next) >= 0;
    // A picture between two steps leaves no trace, so the pictures after it
    // are still the show at their times.
    bool aside =
        sink->spec.output == FrameOutput::kScreenshots && next >= 0 && next % kShowStep != 0;
    if (aside) SaveShowState(&offStep);
    auto begin = std::chrono::steady_clock::now();
    // Passes that give a frame are drawn for real, while every other pass runs under GL replay.
    if (drawn) EndGlReplay();
    else BeginGlReplay();
    int32_t t = BeginMainLoopPass(clock);
    bool taken = t >= 0 && drawn && TakeFrame(sink, t);
    // Stopping only after a frame has been taken means an interrupted capture ends on a complete
    // frame. Clearing running ends the main loop.
    if (sink->failed || (taken && stopSignal)) emkWindow.running = false;
    // A negative t means the clock has run out, and EndMainLoopPass is then skipped.
    bool more = t >= 0 && EndMainLoopPass(t);
    if (aside) RestoreShowState(offStep);
    if (!drawn && t >= 0) {
      ++sink->replayed;
      sink->replaySeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    if (!more) break;
  }
  // Replay is left off whatever the last pass was.
  EndGlReplay();
}

std::string FinishFrameSink(FrameSink* sink) {
  if (sink->spec.progress) EndProgress(sink->meter);
  // The queue is closed before the join so the writer drains every queued frame and returns.
  // Joining before FinishVideo puts all frames in the pipe before it is closed.
  CloseFrameQueue(&sink->queue);
  sink->writer.join();
  if (sink->spec.output == FrameOutput::kVideo) return FinishVideo(sink);
  return sink->error;
}

void CatchStopSignals() {
  stopSignal = 0;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  // With SA_RESTART, system calls interrupted by the signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return stopSignal; }
