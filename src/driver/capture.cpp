// capture.cpp - the show rendered offline to a video or to PNG frames: the
// show's own start-up, Timeline and main loop on a stepped clock, each frame
// read back before the swap and handed to the writer thread.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "capture_plan.h"
#include "content.h"
#include "ffmpeg_pipe.h"
#include "frame_writer.h"
#include "gl.h"
#include "image_io.h"
#include "offline.h"
#include "progress.h"
#include "settings.h"
#include "show_loop.h"
#include "timeline.h"
#include "window.h"

namespace {

// The show's track: a muted capture never reads it, otherwise CheckVideoTarget needs it readable
// and the video job passes it to ffmpeg.
const std::string kTrack = ShowFilePath(kShowTrack);

// State for the one capture in progress, filled by RunCapture before rendering and read by the
// frame callbacks; frames holds the show times that become frames and must be in ascending order
// for the lower_bound in CaptureFrame, and queued counts the frames handed to the writer so far.
struct Capture {
  CaptureForm form;
  std::string target;
  std::vector<int32_t> frames;
  int32_t width, height;
  size_t frameBytes;
  int32_t queued;
  std::string writeError;  // set by the writer thread, read once it has ended
};
Capture capture;

// Written only by the signal handler; volatile sig_atomic_t is the type a handler may safely store
// to.
volatile sig_atomic_t stopSignal;

void OnStopSignal(int signal) { stopSignal = signal; }

// SA_RESTART lets interrupted system calls resume instead of failing with EINTR; the capture then
// ends at the next captured frame, where CaptureFrame sees stopSignal.
void CatchStopSignals() {
  stopSignal = 0;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A write to an ffmpeg that has ended fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
}

// The frame number is not used: the bytes go to ffmpeg in the order the writer receives them.
bool WriteVideoFrame(const uint8_t* pixels, int32_t) {
  return WriteToFfmpeg(pixels, capture.frameBytes);
}

// GL rows run bottom-up; PNG rows top-down.
bool WritePngFrame(const uint8_t* pixels, int32_t frame) {
  // Row y of the image takes GL row height - 1 - y; with a height of 480, image row 0 comes from
  // buffer row 479.
  Image image{capture.width, capture.height, 3, std::vector<uint8_t>(capture.frameBytes)};
  size_t row = static_cast<size_t>(capture.width) * 3;
  for (int y = 0; y < capture.height; ++y)
    std::copy_n(&pixels[(capture.height - 1 - y) * row], row, &image.bytes[y * row]);
  std::string path = CaptureFrameName(capture.target, frame);
  std::string error = WriteImageFile(path, image);
  if (!error.empty()) capture.writeError = path + ": " + error;
  return error.empty();
}

// Called on every pass of the stepped clock; only times listed in capture.frames are read back,
// and a frame's number is its index there.
void CaptureFrame(int32_t t) {
  auto at = std::lower_bound(capture.frames.begin(), capture.frames.end(), t);
  if (at == capture.frames.end() || *at != t) return;  // a set-up pass: no frame
  int32_t frame = static_cast<int32_t>(at - capture.frames.begin());
  uint8_t* buffer = TakeFrameBuffer();
  // Packing rows with alignment 1 keeps the read-back free of row padding, so its size is exactly
  // frameBytes even when width * 3 is not a multiple of 4.
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLenum format = capture.form == CaptureForm::kPngFolder ? GL_RGB : GL_BGRA_EXT;
  gl.glReadPixels(0, 0, capture.width, capture.height, format, GL_UNSIGNED_BYTE, buffer);
  QueueFrame(buffer, frame);
  capture.queued = frame + 1;
  UpdateProgress(capture.queued, t);
  // Clearing running ends the main loop after this pass, so a signal or a failed writer stops
  // rendering without waiting for the remaining frames.
  if (stopSignal || FrameWriterFailed()) emkWindow.running = false;
}

// Fails with a line naming the problem; returns 1 for the exit status.
int Fail(const std::string& line) {
  std::fprintf(stderr, "kestrel: %s\n", line.c_str());
  return 1;
}

// Everything that can be refused before the show starts; empty when all is well.
std::string CheckVideoTarget(const Options& options, std::string* ffmpeg) {
  // Checked before looking for ffmpeg, so an odd size is refused even where ffmpeg is absent.
  if (showSettings.width % 2 || showSettings.height % 2)
    return "--size " + std::to_string(showSettings.width) + "x" +
           std::to_string(showSettings.height) +
           ": a video needs an even width and height (PNG frames to DIR/ take any)";
  *ffmpeg = FindProgram("ffmpeg", std::getenv("PATH"));
  if (ffmpeg->empty())
    return "ffmpeg not found: install the ffmpeg package (or capture PNG frames to DIR/)";
  if (!options.mute && access(kTrack.c_str(), R_OK) != 0)
    return std::string(kTrack) + ": " + std::strerror(errno) + " (--mute captures without sound)";
  // The temporary file shows at once whether the folder takes the video.
  std::string temp = CaptureTempName(options.capture);
  // The temporary file is created empty here and later filled by ffmpeg; RunCapture removes it on
  // every failure after this point.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot write " + options.capture + ": " + std::strerror(errno);
  close(fd);
  return "";
}

std::string CheckFolderTarget(const std::string& folder) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) return "cannot write " + folder + ": " + code.message();
  // A throwaway file named like the first frame proves the folder is writable and is removed at
  // once.
  std::string probe = CaptureFrameName(folder, 0) + ".part";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot write " + folder + ": " + std::strerror(errno);
  close(fd);
  unlink(probe.c_str());
  return "";
}

void RenderFrames(const Options& options) {
  // The writer has to be running before the clock starts, because CaptureFrame queues frames from
  // the first captured pass onward.
  StartFrameWriter(capture.frameBytes,
                   capture.form == CaptureForm::kPngFolder ? WritePngFrame : WriteVideoFrame);
  StartProgress(static_cast<int32_t>(capture.frames.size()));
  ShowClock clock = SteppedClock(
      CapturePassTimes(capture.frames, BlockStarts(), options.start, options.end), CaptureFrame);
  StartShow(clock);
  RunMainLoop(clock);
  StopShow(clock);
  EndProgress();
}

}  // namespace

int RunCapture(const Options& options) {
  auto begin = std::chrono::steady_clock::now();
  std::error_code code;
  // The error_code overload makes a missing path yield false instead of throwing, so a new folder
  // or file name can still be chosen by its extension.
  bool isFolder = std::filesystem::is_directory(options.capture, code);
  if (!CaptureFormOf(options.capture, isFolder, &capture.form))
    return Fail(options.capture +
                ": unknown extension: use .mp4, .mkv or .webm, or DIR/ for PNG frames");
  capture.target = options.capture;
  capture.width = showSettings.width;
  capture.height = showSettings.height;
  bool png = capture.form == CaptureForm::kPngFolder;
  // PNG frames are read as RGB, 3 bytes a pixel; video frames use kPipePixelBytes a pixel.
  capture.frameBytes =
      static_cast<size_t>(capture.width) * capture.height * (png ? 3 : kPipePixelBytes);
  capture.frames = CaptureFrameTimes(options.start, options.end, options.fps);
  capture.queued = 0;
  capture.writeError.clear();
  std::string temp = CaptureTempName(options.capture);
  std::string ffmpeg;
  std::string problem =
      png ? CheckFolderTarget(options.capture) : CheckVideoTarget(options, &ffmpeg);
  if (!problem.empty()) return Fail(problem);

  CatchStopSignals();
  if (!png) {
    VideoJob job = {capture.form,
                    capture.width,
                    capture.height,
                    options.fps,
                    options.start,
                    options.end,
                    options.mute ? "" : kTrack,
                    temp};
    if (!StartFfmpeg(ffmpeg, FfmpegArguments(job), &problem)) {
      unlink(temp.c_str());
      return Fail(problem);
    }
  }
  RenderFrames(options);
  // The count of frames actually written, which is lower than the frame count after an
  // interruption.
  int32_t written = StopFrameWriter();
  bool writerFailed = FrameWriterFailed();
  if (!png) {
    bool ffmpegOk = FinishFfmpeg(&problem);
    if (!ffmpegOk || writerFailed) {
      unlink(temp.c_str());
      return Fail("ffmpeg failed writing " + options.capture + ": " +
                  (problem.empty() ? "it stopped reading frames" : problem));
    }
    // The video takes its final name only after ffmpeg has finished successfully, so the target
    // never holds a half-written file from a failed run.
    if (std::rename(temp.c_str(), options.capture.c_str()) != 0) {
      int error = errno;
      unlink(temp.c_str());
      return Fail("cannot write " + options.capture + ": " + std::strerror(error));
    }
  } else if (writerFailed) {
    return Fail(capture.writeError);
  }

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  // For example, 300 frames written at 60 fps give 5.0 s of show.
  double showSeconds = written * 1.0 / options.fps;
  if (stopSignal) {
    std::fprintf(stderr, "kestrel: interrupted: %s holds the first %d of %zu frames (%.1f s)\n",
                 options.capture.c_str(), written, capture.frames.size(), showSeconds);
    // The exit status follows the usual shell convention of 128 plus the signal number, so SIGINT
    // gives 130; the frames written so far remain in place.
    return 128 + stopSignal;
  }
  std::fprintf(stderr,
               "kestrel: wrote %s: %d frames, %dx%d at %d fps, %.1f s of show in %.1f s "
               "(%.2f x real time)\n",
               options.capture.c_str(), written, capture.width, capture.height, options.fps,
               showSeconds, seconds, showSeconds / seconds);
  return 0;
}
