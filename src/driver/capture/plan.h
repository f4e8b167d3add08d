// plan.h - what a capture renders and where it goes, decided before any GL:
// the passes and the frames among them, the output form from the target's
// name, the names written, and ffmpeg's command line.
//
// Frame k shows show time start + round(k * 1000 / fps), for every k whose
// time is below `end`; the video lasts (end - start) ms, as long as the cut of
// the music under it. A block's set-up callback only runs in its first
// kInitLength + 1 ms: below 10 frames per second the frames can step over
// that range, so the capture adds one pass at such a block start that writes
// no frame, and the scene is set up as when played live.
//
// A segment is frames A to B - 1 of the whole show's capture: the passes
// before frame A are replayed, not drawn (frame_sink.h), and its video is
// Matroska without sound, its timestamps those of the whole show and a
// keyframe every second from A on, so that ffmpeg's concat demuxer joins
// segments with -c copy into the whole show's frames and timestamps.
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

// The whole run's passes before `start` (frames and block-start passes of
// CapturePassTimes from 0): a capture from a later start replays them first,
// as a segment does, so its frames are the whole run's wherever their times
// meet (a start on the whole run's frame times: a multiple of 100 ms at 30
// fps, of 50 ms at 60, of 20 ms at 50, where the passes are the show's own
// fixed step of show_moment.h).
std::vector<int32_t> CaptureLeadIn(int32_t start, int32_t end, int32_t fps,
                                   const std::vector<int32_t>& blockStarts);

// Keeps frames first..end-1 of the run's `frames`, and of its `passes` those
// up to the last frame kept. Needs 0 <= first < end <= frames->size().
void KeepSegment(int32_t first, int32_t end, std::vector<int32_t>* frames,
                 std::vector<int32_t>* passes);

// The smallest size with the aspect ratio aspectW:aspectH that holds a
// width x height frame (one side grown, to an even number); the frame itself
// when it already has that ratio.
void PaddedSize(int32_t width, int32_t height, int32_t aspectW, int32_t aspectH, int32_t* paddedW,
                int32_t* paddedH);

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
  int32_t start, end;                 // ms of show time
  std::string track;                  // the music to cut to [start, end); empty: no sound
  std::string output;                 // the file ffmpeg writes
  bool lossless;                      // FFV1 and FLAC (kMkv only); else H.264, or VP9 in kWebm
  int32_t firstFrame;                 // a segment's first frame in the whole run; 0 otherwise
  bool segment;                       // a keyframe every fps frames and no others (H.264)
  int32_t paddedWidth, paddedHeight;  // the frame centred on black at this size
  int32_t upload;                     // --upload's lines (upload.h); 0: none
  std::string chapters;               // ffmpeg's metadata file of the chapters; empty: none
};

// Bytes per pixel of the frames kestrel pipes to ffmpeg.
constexpr int kPipePixelBytes = 4;

// ffmpeg's arguments (without the program) for raw frames on its standard
// input, bottom row first, as GL reads them. Frame k of the input gets the
// timestamp (firstFrame + k) / fps, as the muxer rounds it. A lossy video is
// YUV converted and tagged with the colour standard of its height.
std::vector<std::string> FfmpegArguments(const VideoJob& job);
