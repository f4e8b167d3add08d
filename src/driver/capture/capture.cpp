// capture.cpp - the show rendered offline to a video or to PNG frames: the
// show's own start-up, Timeline and main loop on a stepped clock, each frame
// handed to a frame sink.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "capture.h"
#include "chapters.h"
#include "content.h"
#include "frame_sink.h"
#include "plan.h"
#include "settings.h"
#include "show_loop.h"
#include "timeline.h"

namespace {

// Fails with a line naming the problem; returns 1 for the exit status.
int Fail(const std::string& line) {
  // Writes the line to stderr after the "kestrel: " prefix; every caller returns the result
  // directly, so 1 becomes the exit status.
  std::fprintf(stderr, "kestrel: %s\n", line.c_str());
  return 1;
}

// The chapters go to ffmpeg as an unnamed file it opens by its descriptor,
// so no name is left behind whatever becomes of the capture. Null when the
// file cannot be made.
FILE* ChapterFile(const std::vector<Chapter>& chapters, std::string* path) {
  // The file has to stay open while ffmpeg reads it: RunCapture closes it only after
  // FinishFrameSink has waited for ffmpeg.
  FILE* file = std::tmpfile();
  std::string text = ChapterMetadata(chapters);
  // The flush is part of the check because another process reads the descriptor, and it must see
  // the bytes in the file rather than in stdio's buffer.
  if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fflush(file) != 0) {
    if (file) std::fclose(file);
    return nullptr;
  }
  *path = "/dev/fd/" + std::to_string(fileno(file));
  return file;
}

// Everything that can be refused before the show starts; empty when all is well.
std::string CheckVideoTarget(const Options& options, std::string* ffmpeg) {
  // Only video targets reach this check; for example, 1279x720 is refused because 1279 % 2 is 1.
  if (showSettings.width % 2 || showSettings.height % 2)
    return "--size " + std::to_string(showSettings.width) + "x" +
           std::to_string(showSettings.height) +
           ": a video needs an even width and height (PNG frames to DIR/ take any)";
  *ffmpeg = FindProgram("ffmpeg", std::getenv("PATH"));
  if (ffmpeg->empty())
    return "ffmpeg not found: install the ffmpeg package (or capture PNG frames to DIR/)";
  std::string track = ShowFilePath(kShowTrack);
  // The track is checked only in the case where RunCapture will use it: not muted and not a
  // --frames segment. errno is the one set by access.
  if (!options.mute && !options.framesGiven && access(track.c_str(), R_OK) != 0)
    return track + ": " + std::strerror(errno) + " (--mute captures without sound)";
  return "";
}

// What --frames, --lossless and --pad allow of the target's form.
std::string CheckFormOptions(const Options& options, CaptureForm form) {
  bool png = form == CaptureForm::kPngFolder;
  // A --frames segment is accepted only for .mkv or a PNG folder, so .mp4 and .webm are refused
  // here.
  if (options.framesGiven && !png && form != CaptureForm::kMkv)
    return options.capture + ": a segment (--frames) is written to OUT.mkv or to DIR/";
  if (options.lossless && form != CaptureForm::kMkv)
    return options.capture + ": --lossless writes FFV1 and FLAC to OUT.mkv only" +
           (png ? " (PNG frames are lossless already)" : "");
  // --upload wants OUT.mp4 for a whole capture and OUT.mkv for a segment; any other pairing is
  // refused.
  if (options.upload &&
      (options.framesGiven ? form != CaptureForm::kMkv : form != CaptureForm::kMp4))
    return options.capture + ": --upload writes OUT.mp4 (a segment with --frames: OUT.mkv)";
  if (options.padAspectW && png)
    return options.capture + ": --pad pads a video; PNG frames keep the show's size";
  return "";
}

// Creates the folder and any missing parents; a folder that already exists is not an error. It
// then creates and removes a probe named after frame 0 plus ".part", so an unwritable folder is
// refused before the show starts.
std::string CheckFolderTarget(const std::string& folder) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) return folder + ": cannot create: " + code.message();
  std::string probe = CaptureFrameName(folder, 0) + ".part";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return folder + ": cannot write: " + std::strerror(errno);
  close(fd);
  unlink(probe.c_str());
  return "";
}

}  // namespace

int RunCapture(const Options& options) {
  auto begin = std::chrono::steady_clock::now();
  std::error_code code;
  // An error such as a missing path leaves isFolder false and is not reported. CaptureFormOf then
  // decides from the name and this flag.
  bool isFolder = std::filesystem::is_directory(options.capture, code);
  CaptureForm form;
  if (!CaptureFormOf(options.capture, isFolder, &form))
    return Fail(options.capture +
                ": unknown extension: use .mp4, .mkv or .webm, or DIR/ for PNG frames");
  bool png = form == CaptureForm::kPngFolder;
  std::string ffmpeg;
  // The form's options are checked first, and the target only when they pass. As a result, a
  // refused option never creates the PNG folder.
  std::string problem = CheckFormOptions(options, form);
  if (problem.empty())
    problem = png ? CheckFolderTarget(options.capture) : CheckVideoTarget(options, &ffmpeg);
  if (!problem.empty()) return Fail(problem);
  int32_t width = showSettings.width, height = showSettings.height;
  std::vector<int32_t> frames = CaptureFrameTimes(options.start, options.end, options.fps);
  // passes are the show times the stepped clock walks through: the frames' times together with the
  // times the timeline blocks call for.
  std::vector<int32_t> passes = CapturePassTimes(frames, BlockStarts(), options.start, options.end);
  int32_t first = options.framesGiven ? options.firstFrame : 0;
  // With --frames, only the segment from firstFrame to endFrame is kept, in both lists.
  if (options.framesGiven) KeepSegment(first, options.endFrame, &frames, &passes);
  std::vector<int32_t> leadIn =
      CaptureLeadIn(options.start, options.end, options.fps, BlockStarts());
  // The lead-in times are put ahead of every other pass, so the clock steps through them first.
  passes.insert(passes.begin(), leadIn.begin(), leadIn.end());
  // Without --pad the padded size stays equal to the show's size.
  int32_t paddedW = width, paddedH = height;
  if (options.padAspectW)
    PaddedSize(width, height, options.padAspectW, options.padAspectH, &paddedW, &paddedH);
  VideoJob video = {};
  std::vector<Chapter> chapters;
  FILE* chapterFile = nullptr;
  std::string chapterPath;
  // Only whole captures to .mp4 or .mkv get chapters; .webm, PNG folders and segments get none,
  // and the chapter path stays empty.
  bool chaptered = !options.framesGiven && (form == CaptureForm::kMp4 || form == CaptureForm::kMkv);
  if (chaptered) {
    chapters = CaptureChapters(options.start, options.end);
    chapterFile = ChapterFile(chapters, &chapterPath);
    // errno here comes from the tmpfile, fwrite or fflush call that failed inside ChapterFile.
    if (!chapterFile)
      return Fail(std::string("cannot write the chapters: ") + std::strerror(errno));
  }
  if (!png) {
    // This is the same condition under which CheckVideoTarget checked that the track is readable.
    bool sound = !options.mute && !options.framesGiven;
    // Aggregate initialisation is positional, so this order must follow VideoJob's field order.
    // PNG captures keep the zeroed job.
    video = {form,
             width,
             height,
             options.fps,
             options.start,
             options.end,
             sound ? ShowFilePath(kShowTrack) : "",
             CaptureTempName(options.capture),
             options.lossless,
             first,
             options.framesGiven,
             paddedW,
             paddedH,
             options.upload,
             chapterPath};
  }
  // The final true turns on the progress meter. frames is moved into the spec and is not used
  // after this point.
  FrameSinkSpec spec = {png ? FrameOutput::kPngFrames : FrameOutput::kVideo,
                        width,
                        height,
                        std::move(frames),
                        first,
                        options.capture,
                        ffmpeg,
                        video,
                        true};

  // Signals are caught before the sink exists. A Ctrl-C during the run then ends the loop after
  // the current frame, and the file is finished instead of the process dying.
  CatchStopSignals();
  FrameSink sink;
  // When creation fails, problem holds its one-line error and the show never starts. StartShow and
  // StopShow bracket the loop on the same stepped clock.
  bool created = CreateFrameSink(&sink, std::move(spec), &problem);
  if (created) {
    ShowClock clock = SteppedClock(std::move(passes));
    StartShow(clock);
    RunMainLoopInto(clock, &sink);
    StopShow(clock);
    problem = FinishFrameSink(&sink);
  }
  // Closed only here, after FinishFrameSink has waited for ffmpeg, which reads the chapters
  // through /dev/fd.
  if (chapterFile) std::fclose(chapterFile);
  if (!problem.empty()) return Fail(problem);

  // The wall time includes set-up and finishing, not just the frames.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  // For example, 300 frames written at 30 fps give 10.0 s of show.
  double showSeconds = sink.written * 1.0 / options.fps;
  // An interrupted capture exits with 128 plus the signal, for example 130 after SIGINT (2). The
  // message compares the frames written with the number planned.
  if (int signal = StopSignal()) {
    std::fprintf(stderr, "kestrel: interrupted: %s holds the first %d of %zu frames (%.1f s)\n",
                 options.capture.c_str(), sink.written, sink.spec.times.size(), showSeconds);
    return 128 + signal;
  }
  std::string count = std::to_string(sink.written) + " frames";
  // For example, first 100 with 50 written gives "(100 to 149)".
  if (options.framesGiven)
    count += " (" + std::to_string(first) + " to " + std::to_string(first + sink.written - 1) + ")";
  // snprintf truncates anything past 79 characters; the buffer stays empty when no pass was
  // replayed.
  char replay[80] = "";
  if (sink.replayed > 0)
    std::snprintf(replay, sizeof replay, "; %d %s replayed in %.2f s", sink.replayed,
                  sink.replayed == 1 ? "pass" : "passes", sink.replaySeconds);
  std::fprintf(stderr,
               "kestrel: wrote %s: %s, %dx%d at %d fps, %.1f s of show in %.1f s "
               "(%.2f x real time)%s\n",
               options.capture.c_str(), count.c_str(), sink.spec.width, sink.spec.height,
               options.fps, showSeconds, seconds, showSeconds / seconds, replay);
  // The chapter lines go to stdout, apart from the report on stderr, so they can be redirected on
  // their own. They are empty when there are no chapters.
  std::fputs(ChapterLines(chapters).c_str(), stdout);
  return 0;
}
