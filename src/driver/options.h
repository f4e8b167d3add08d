// options.h - the command line. With no options the show runs as designed:
// dialog, full screen, music. --screenshot, --bench and --capture render
// headless with a simulated clock and imply --no-dialog --window (the first two
// also --mute).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings.h"

struct Options {
  bool help;
  bool version;
  bool noDialog;
  bool window;
  bool mute;
  int32_t width, height;  // 0: not given
  int32_t colorDepth;     // 0: not given
  bool seedGiven;
  uint32_t seed;
  int32_t start;                     // show time the clock starts at, ms
  std::vector<int32_t> screenshots;  // ascending, no repeats
  std::string outDir;
  bool bench;
  std::string capture;  // video file or folder/; empty: no capture
  int32_t fps;          // frames per second of a capture
  int32_t end;          // show time a capture ends before, ms
  bool startGiven, endGiven;
  bool framesGiven;  // --frames A-B: frames A to B - 1 of the whole show's capture
  int32_t firstFrame, endFrame;
  bool lossless;                   // FFV1 and FLAC in .mkv
  int32_t padAspectW, padAspectH;  // --pad W:H; 0: not given
  int32_t upload;                  // --upload 1080|1440|2160; 0: not given
  bool dev;                        // the maker's mode: implies noDialog and window
};

// Fills *options; on a usage error returns false with a one-line *error.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// The settings the dialog starts from (or that stand when there is none).
void ApplyOptions(const Options& options, ShowSettings* settings);

extern const char* const kUsage;
