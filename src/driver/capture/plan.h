// plan.h - what a capture renders and where it goes, decided before any GL:
// the passes and the frames among them, the output form from the target's
// name, the names written, and ffmpeg's command line.
//
// Frame k shows show time start + round(k * 1000 / fps), for every k whose
// time is below `end`; the video lasts (end - start) ms, as long as the cut of
// the music under it. A block's set-up callback only runs in its first
// kInitLength + 1 ms: below 10 frames per second the frames can step over
// that range, so the capture adds one pass at such a block start that draws
// but writes no frame, and the scene is set up as when played live.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class CaptureForm { kPngFolder, kMp4, kMkv, kWebm };

// Show times of the frames, ascending; empty unless 0 <= start < end and fps >= 1.
std::vector<int32_t> CaptureFrameTimes(int32_t start, int32_t end, int32_t fps);

// The frame times plus, for each of `blockStarts` in [start, end) whose set-up
// range holds no frame, a pass at that block start; ascending.
std::vector<int32_t> CapturePassTimes(const std::vector<int32_t>& frames,
                                      const std::vector<int32_t>& blockStarts, int32_t start,
                                      int32_t end);

// A target ending in '/' or naming a folder takes PNG frames; otherwise its
// extension (.mp4, .mkv, .webm, any case) picks the container. False for any
// other name.
bool CaptureFormOf(const std::string& target, bool isFolder, CaptureForm* form);

// Where a video is written until ffmpeg has finished it: beside the target.
std::string CaptureTempName(const std::string& target);

// <folder>/frame_000000.png for frame 0; the folder may end in '/'.
std::string CaptureFrameName(const std::string& folder, int32_t frame);

// <folder>/frame_<ms>.png, the picture --screenshot takes at show time ms.
std::string ScreenshotName(const std::string& folder, int32_t ms);

struct VideoJob {
  CaptureForm form;  // not kPngFolder
  int32_t width, height, fps;
  int32_t start, end;  // ms of show time
  std::string track;   // the music to cut to [start, end); empty: no sound
  std::string output;  // the file ffmpeg writes
};

// Bytes per pixel of the frames kestrel pipes to ffmpeg.
constexpr int kPipePixelBytes = 4;

// ffmpeg's arguments (without the program) for raw frames on its standard
// input, bottom row first, as GL reads them.
std::vector<std::string> FfmpegArguments(const VideoJob& job);
