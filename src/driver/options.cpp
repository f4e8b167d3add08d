/*
 * Turns the command line into an Options record, checks how the options combine, and then copies
 * the relevant ones onto ShowSettings. ParseOptions reads the arguments in one pass, passing every
 * numeric value through ParseNumber with its own range. Only after that pass does it apply the
 * cross-option rules and the implied --no-dialog, --window and --mute. CheckCapture comes last and
 * both validates the capture options and fills in their defaults. ApplyOptions expects an Options
 * that ParseOptions accepted, and it overrides a setting only for an option that was given.
 */
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "plan.h"
#include "show_loop.h"
#include "timeline.h"
#include "upload.h"

// Printed unchanged by main for --help.
const char* const kUsage =
    "usage: kestrel [options]\n"
    "  (no options)            the show as designed: dialog, full screen, music\n"
    "  --no-dialog             start at once with the settings below\n"
    "  --window                windowed instead of full screen\n"
    "  --size WxH              resolution, e.g. 1024x768 (1..16384 each; the\n"
    "                          dialog, when shown, picks its own)\n"
    "  --depth 16|32           colour depth\n"
    "  --mute                  play the music silently (the clock runs the same)\n"
    "  --seed N                seed of the run-time random numbers (default: tick count)\n"
    "  --start MS              begin the show at MS milliseconds (0..145900), as the\n"
    "                          show played from 0 in 20 ms steps has it there\n"
    "  --screenshot MS[,MS...] render headless up to each time (0..145400) in 20 ms\n"
    "                          steps from 0 (replayed, not drawn, between the\n"
    "                          times) and\n"
    "  --out DIR               write DIR/frame_<MS>.png for each\n"
    "  --bench                 frame rate of every scene at 640x480 and 1280x960,\n"
    "                          next to the same frames without a rasteriser, and\n"
    "                          the load time after what a dialog would overlap\n"
    "  --capture OUT           render the show headless to a video made by the ffmpeg\n"
    "                          program, with the music cut to the same range:\n"
    "                          OUT.mp4 (H.264, AAC), OUT.mkv (H.264, Opus), OUT.webm\n"
    "                          (VP9, Opus); or, when OUT is DIR/ (a folder), to PNG\n"
    "                          files DIR/frame_000000.png, frame_000001.png, ...\n"
    "                          A lossy video has the BT.709 matrix from 720 lines\n"
    "                          up, BT.601 below, tagged so; .mp4 and .mkv carry a\n"
    "                          chapter at each scene start, listed on stdout as\n"
    "                          m:ss lines\n"
    "  --fps N                 frames per second of a capture (1..240, default 60);\n"
    "                          frame k shows show time --start + round(k*1000/N)\n"
    "  --end MS                a capture stops before MS (1..145400, default 145400)\n"
    "  --frames A-B            capture only frames A to B-1 of the whole show (B up\n"
    "                          to 8724, the show's frames at 60 fps; not with\n"
    "                          --start or --end), the same pixels as in one run:\n"
    "                          a segment for scripts/capture-farm.sh, to OUT.mkv\n"
    "                          (video only, the whole show's timestamps, a keyframe\n"
    "                          every second) or DIR/ (frame_<A>.png ...); the\n"
    "                          passes before A are replayed without drawing\n"
    "  --lossless              a capture in FFV1 with FLAC sound, to OUT.mkv only\n"
    "  --pad W:H               centre the frames on black at aspect W:H in the\n"
    "                          video, e.g. 16:9: 1440x1080 becomes 1920x1080 and\n"
    "                          2880x2160 becomes 3840x2160 (the show stays 4:3)\n"
    "  --upload 1080|1440|2160 a capture to OUT.mp4 as the large video sites ask for\n"
    "                          it: 1440x1080, 1920x1440 or 2880x2160 padded to 16:9\n"
    "                          (1920x1080, 2560x1440, 3840x2160), 60 fps, H.264\n"
    "                          High at 16, 32 or 70.7 Mbit/s, closed GOPs of 30\n"
    "                          frames with 2 B-frames, AAC 48 kHz stereo 384 kbit/s,\n"
    "                          index at the front (not with --size, --fps, --pad or\n"
    "                          --lossless; with --frames: a segment to OUT.mkv)\n"
    "  --dev                   maker's mode, in a window: Space pause, Left/Right 1 s\n"
    "                          (with Shift 100 ms), PageUp/PageDown 10 s, Home start,\n"
    "                          1-7 scenes S1-S7, [ ] loop start/end, L loop on/off,\n"
    "                          H head-up display, P frame to frame_<MS>.png;\n"
    "                          changed images in the data folder reload at once\n"
    "  --help                  this text\n"
    "  --version               the program's name and version\n"
    "--screenshot and --bench imply --no-dialog --window --mute; --capture implies\n"
    "--no-dialog --window, and --mute leaves the music out of the video; --dev\n"
    "implies --no-dialog --window. Same --seed, size, fps and range: the same\n"
    "frames. Ctrl-C ends a capture early with a playable video of the frames so\n"
    "far (exit status 130; 143 on SIGTERM). The software rasteriser's time grows\n"
    "with the pixels: on a 2-core machine at 60 fps the show takes about 33 min at\n"
    "1440x1080 (0.07 x real time) and 2 h at 2880x2160 (0.02 x); README.md\n"
    "(\"Capture\") has the figures and how to spread a capture over machines.\n";

namespace {

// The upper bound of --fps, and the rate CheckCapture fills in when a capture gives no --fps.
constexpr int32_t kCaptureMaxFps = 240;
constexpr int32_t kCaptureDefaultFps = 60;

// Whole decimal number in [low, high], nothing else in the text.
bool ParseNumber(const char* text, int64_t low, int64_t high, int64_t* value) {
  // The first character must be a digit, which rules out the sign and leading spaces that strtoll
  // would accept: " 5", "+5" and "-1" all fail.
  if (!text || !*text || !std::strchr("0123456789", *text)) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  // errno catches a value beyond long long, and *end catches trailing text ("12a" stops at 'a');
  // both bounds are inclusive.
  if (errno || *end || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ParseSize(const char* text, int32_t* width, int32_t* height) {
  // Splits at the first lowercase x, so "1024x768" gives 1024 and 768, while "1024X768" or "1024"
  // fail; each side must be 1..16384.
  const char* x = text ? std::strchr(text, 'x') : nullptr;
  if (!x) return false;
  std::string w(text, x);
  int64_t wv, hv;
  if (!ParseNumber(w.c_str(), 1, 16384, &wv) || !ParseNumber(x + 1, 1, 16384, &hv)) return false;
  *width = static_cast<int32_t>(wv);
  *height = static_cast<int32_t>(hv);
  return true;
}

bool ParseTimes(const char* text, std::vector<int32_t>* times) {
  if (!text) return false;
  std::string list = text;
  size_t begin = 0;
  for (;;) {
    // Each comma-separated item must be a number in 0..kShowEnd. An empty item, as in "100,,200"
    // or after a trailing comma, fails because ParseNumber rejects empty text.
    size_t comma = list.find(',', begin);
    // With no comma left the length is npos, so substr takes the rest of the list.
    std::string item = list.substr(begin, comma == std::string::npos ? comma : comma - begin);
    int64_t t;
    if (!ParseNumber(item.c_str(), 0, kShowEnd, &t)) return false;
    times->push_back(static_cast<int32_t>(t));
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  // Times are appended to whatever the vector already holds and then sorted and deduplicated. So
  // "400,100,400" gives 100 and 400, a second --screenshot merges with the first, and front() is
  // the earliest time.
  std::sort(times->begin(), times->end());
  times->erase(std::unique(times->begin(), times->end()), times->end());
  return true;
}

// "A-B" with A and B whole numbers.
bool ParseFrameRange(const char* text, int32_t* first, int32_t* end) {
  const char* dash = text ? std::strchr(text, '-') : nullptr;
  if (!dash) return false;
  std::string a(text, dash);
  int64_t av, bv;
  // Only the form and the int32 range are checked here; A < B and the show's length are checked in
  // CheckFrames once the fps is known.
  if (!ParseNumber(a.c_str(), 0, INT32_MAX, &av) || !ParseNumber(dash + 1, 0, INT32_MAX, &bv))
    return false;
  *first = static_cast<int32_t>(av);
  *end = static_cast<int32_t>(bv);
  return true;
}

// "W:H" with both from 1 to 100.
bool ParseAspect(const char* text, int32_t* w, int32_t* h) {
  const char* colon = text ? std::strchr(text, ':') : nullptr;
  if (!colon) return false;
  std::string a(text, colon);
  int64_t wv, hv;
  if (!ParseNumber(a.c_str(), 1, 100, &wv) || !ParseNumber(colon + 1, 1, 100, &hv)) return false;
  *w = static_cast<int32_t>(wv);
  *h = static_cast<int32_t>(hv);
  return true;
}

// --frames against the whole show's frames at the capture's fps.
bool CheckFrames(const Options& options, std::string* error) {
  // The show's frame count at this fps is the number of times CaptureFrameTimes lists from 0 to
  // kShowEnd; A must be below B, and B at most that count.
  int32_t frames = static_cast<int32_t>(CaptureFrameTimes(0, kShowEnd, options.fps).size());
  std::string range =
      "--frames " + std::to_string(options.firstFrame) + "-" + std::to_string(options.endFrame);
  std::string allowed = "at " + std::to_string(options.fps) + " fps the show is frames 0 to " +
                        std::to_string(frames - 1) +
                        ": give A-B with 0 <= A < B <= " + std::to_string(frames);
  // The checks run in order, so the first failing rule sets the message. If none fails, *error
  // stays as it came, and the result is true only when it is still empty, so it must come in
  // empty.
  if (options.startGiven || options.endGiven)
    *error = "--frames does not go with --start or --end: " + allowed;
  else if (options.firstFrame >= options.endFrame) *error = range + " is empty: " + allowed;
  else if (options.endFrame > frames) *error = range + " is outside the show: " + allowed;
  return error->empty();
}

bool CheckCapture(Options* options, bool screenshot, std::string* error) {
  if (options->capture.empty()) {
    // Without --capture, this reports the first capture-only option it finds in this order. fps,
    // end, upload and the pad width are zero unless given, since their parsers accept nothing
    // below 1.
    const char* alone = options->fps           ? "--fps needs --capture"
                        : options->end         ? "--end needs --capture"
                        : options->framesGiven ? "--frames needs --capture"
                        : options->lossless    ? "--lossless needs --capture"
                        : options->padAspectW  ? "--pad needs --capture"
                        : options->upload      ? "--upload needs --capture"
                                               : nullptr;
    if (alone) *error = alone;
    return !alone;
  }
  if (screenshot || options->bench) {
    *error = screenshot ? "--capture and --screenshot do not go together"
                        : "--capture and --bench do not go together";
    return false;
  }
  // This runs before the fps default below, so a zero fps here still means --fps was not given.
  // The upload number already passed FindUploadForm in ParseOptions.
  if (options->upload) {
    if (options->width || options->fps || options->padAspectW || options->lossless) {
      *error =
          "--upload sets the size, frame rate and padding: leave out --size, --fps, --pad "
          "and --lossless";
      return false;
    }
    const UploadForm* form = FindUploadForm(options->upload);
    options->width = form->width;
    options->height = form->height;
    options->fps = kUploadFps;
    options->padAspectW = kUploadPadW;
    options->padAspectH = kUploadPadH;
  }
  // The fps must be settled before CheckFrames, which counts frames at this rate.
  if (!options->fps) options->fps = kCaptureDefaultFps;
  if (options->framesGiven && !CheckFrames(*options, error)) return false;
  if (!options->end) options->end = kShowEnd;
  // start defaults to 0, and end has just defaulted to kShowEnd, so this fails only for a given
  // pair such as --start 5000 --end 3000.
  if (options->start >= options->end) {
    *error = "--capture: --start must be before --end";
    return false;
  }
  // A capture renders headless, so it never shows the dialog and never goes full screen.
  options->noDialog = options->window = true;
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  *options = Options{};
  bool outGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The value is the next argument, or null at the end, and null fails every parser; each option
    // that takes a value skips it with ++i.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    int64_t number = 0;
    // Builds the message as the option's text, a colon and what it expects, and returns false so
    // that a branch can return it directly.
    auto bad = [&](const char* what) {
      *error = arg + ": " + what;
      return false;
    };
    if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--no-dialog") {
      options->noDialog = true;
    } else if (arg == "--window") {
      options->window = true;
    } else if (arg == "--mute") {
      options->mute = true;
    } else if (arg == "--bench") {
      options->bench = true;
    } else if (arg == "--dev") {
      options->dev = true;
    } else if (arg == "--size") {
      if (!ParseSize(value, &options->width, &options->height))
        return bad("expects WxH with both numbers from 1 to 16384");
      ++i;
    } else if (arg == "--depth") {
      // The range 16..32 only bounds the number: 24 passes the range and is then rejected.
      if (!ParseNumber(value, 16, 32, &number) || (number != 16 && number != 32))
        return bad("expects 16 or 32");
      options->colorDepth = static_cast<int32_t>(number);
      ++i;
    } else if (arg == "--seed") {
      // int64_t holds the whole uint32 range, so 4294967295 passes before the cast.
      if (!ParseNumber(value, 0, UINT32_MAX, &number))
        return bad("expects a number from 0 to 4294967295");
      options->seedGiven = true;
      options->seed = static_cast<uint32_t>(number);
      ++i;
    } else if (arg == "--start") {
      if (!ParseNumber(value, 0, kLastSlot, &number))
        return bad("expects milliseconds from 0 to 145900");
      options->start = static_cast<int32_t>(number);
      options->startGiven = true;
      ++i;
    } else if (arg == "--screenshot") {
      if (!ParseTimes(value, &options->screenshots))
        return bad("expects milliseconds from 0 to 145400, separated by commas");
      ++i;
    } else if (arg == "--out") {
      if (!value || !*value) return bad("expects a folder");
      options->outDir = value;
      outGiven = true;
      ++i;
    } else if (arg == "--capture") {
      if (!value || !*value) return bad("expects a video file (.mp4, .mkv, .webm) or a folder/");
      options->capture = value;
      ++i;
    } else if (arg == "--fps") {
      if (!ParseNumber(value, 1, kCaptureMaxFps, &number))
        return bad("expects a number from 1 to 240");
      options->fps = static_cast<int32_t>(number);
      ++i;
    } else if (arg == "--end") {
      if (!ParseNumber(value, 1, kShowEnd, &number))
        return bad("expects milliseconds from 1 to 145400");
      options->end = static_cast<int32_t>(number);
      options->endGiven = true;
      ++i;
    } else if (arg == "--frames") {
      if (!ParseFrameRange(value, &options->firstFrame, &options->endFrame))
        return bad("expects A-B: frames A to B-1 of the whole show, e.g. 0-600");
      options->framesGiven = true;
      ++i;
    } else if (arg == "--lossless") {
      options->lossless = true;
    } else if (arg == "--pad") {
      if (!ParseAspect(value, &options->padAspectW, &options->padAspectH))
        return bad("expects an aspect ratio W:H, e.g. 16:9");
      ++i;
    } else if (arg == "--upload") {
      // The range check comes before FindUploadForm, so only a number in 1..16384 is looked up.
      if (!ParseNumber(value, 1, 16384, &number) || !FindUploadForm(static_cast<int32_t>(number)))
        return bad("expects 1080, 1440 or 2160");
      options->upload = static_cast<int32_t>(number);
      ++i;
    } else {
      *error = arg + ": unknown option";
      return false;
    }
  }
  // --help and --version skip every cross-option check, so they win over any other options given
  // with them.
  if (options->help || options->version) return true;
  bool screenshot = !options->screenshots.empty();
  // --screenshot and --out need each other: both are given or neither.
  if (screenshot != outGiven) {
    *error = screenshot ? "--screenshot needs --out DIR" : "--out needs --screenshot";
    return false;
  }
  if (screenshot && options->bench) {
    *error = "--screenshot and --bench do not go together";
    return false;
  }
  // The list is sorted, so its front is the earliest time: with --start 2000, --screenshot
  // 1000,3000 fails.
  if (screenshot && options->screenshots.front() < options->start) {
    *error = "--screenshot: every time must be at or after --start";
    return false;
  }
  // --dev excludes the other modes, even though each of them would also imply --no-dialog and
  // --window.
  if (options->dev && (screenshot || options->bench || !options->capture.empty())) {
    *error = "--dev does not go with --screenshot, --bench or --capture";
    return false;
  }
  if (options->dev) options->noDialog = options->window = true;
  if (screenshot || options->bench) options->noDialog = options->window = options->mute = true;
  // The capture checks run last and also fill in the capture defaults, so Options is complete only
  // when this returns true.
  return CheckCapture(options, screenshot, error);
}

// Only given options override: a zero size or depth keeps the setting, and window and mute can
// turn full screen and music off but never on.
void ApplyOptions(const Options& options, ShowSettings* settings) {
  // --size and --upload each set width and height together, so testing width covers both.
  if (options.width) {
    settings->width = options.width;
    settings->height = options.height;
  }
  if (options.colorDepth) settings->colorDepth = options.colorDepth;
  if (options.window) settings->fullscreen = false;
  if (options.mute) settings->musicOn = false;
}
