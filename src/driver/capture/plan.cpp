#include "plan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "timeline.h"
#include "upload.h"

std::vector<int32_t> CaptureFrameTimes(int32_t start, int32_t end, int32_t fps) {
  std::vector<int32_t> times;
  if (start < 0 || start >= end || fps < 1) return times;
  for (int64_t k = 0;; ++k) {
    int64_t t = start + (k * 2000 + fps) / (2 * fps);  // round(k * 1000 / fps), halves up
    if (t >= end) break;
    times.push_back(static_cast<int32_t>(t));
  }
  return times;
}

std::vector<int32_t> CapturePassTimes(const std::vector<int32_t>& frames,
                                      const std::vector<int32_t>& blockStarts, int32_t start,
                                      int32_t end) {
  std::vector<int32_t> times = frames;
  for (int32_t s : blockStarts) {
    if (s < start || s >= end) continue;
    auto next = std::lower_bound(frames.begin(), frames.end(), s);
    if (next == frames.end() || *next > s + kInitLength) times.push_back(s);
  }
  std::sort(times.begin(), times.end());
  return times;
}

std::vector<int32_t> CaptureLeadIn(int32_t start, int32_t end, int32_t fps,
                                   const std::vector<int32_t>& blockStarts) {
  std::vector<int32_t> passes =
      CapturePassTimes(CaptureFrameTimes(0, end, fps), blockStarts, 0, end);
  passes.erase(std::lower_bound(passes.begin(), passes.end(), start), passes.end());
  return passes;
}

void KeepSegment(int32_t first, int32_t end, std::vector<int32_t>* frames,
                 std::vector<int32_t>* passes) {
  int32_t last = (*frames)[end - 1];
  frames->erase(frames->begin() + end, frames->end());
  frames->erase(frames->begin(), frames->begin() + first);
  passes->erase(std::upper_bound(passes->begin(), passes->end(), last), passes->end());
}

void PaddedSize(int32_t width, int32_t height, int32_t aspectW, int32_t aspectH, int32_t* paddedW,
                int32_t* paddedH) {
  *paddedW = width;
  *paddedH = height;
  int64_t wide = int64_t{height} * aspectW, tall = int64_t{width} * aspectH;
  // Rounded up to even: yuv420p and x264 take no odd sides.
  if (wide > tall) *paddedW = static_cast<int32_t>((wide + 2 * aspectH - 1) / (2 * aspectH) * 2);
  if (tall > wide) *paddedH = static_cast<int32_t>((tall + 2 * aspectW - 1) / (2 * aspectW) * 2);
}

bool CaptureFormOf(const std::string& target, bool isFolder, CaptureForm* form) {
  if (isFolder || (!target.empty() && target.back() == '/')) {
    *form = CaptureForm::kPngFolder;
    return true;
  }
  size_t base = target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1;
  size_t dot = target.rfind('.');
  if (dot == std::string::npos || dot <= base) return false;  // no extension, or ".mp4" alone
  std::string ext = target.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "mp4") *form = CaptureForm::kMp4;
  else if (ext == "mkv") *form = CaptureForm::kMkv;
  else if (ext == "webm") *form = CaptureForm::kWebm;
  else return false;
  return true;
}

std::string CaptureTempName(const std::string& target) { return target + ".part"; }

std::string CaptureFrameName(const std::string& folder, int32_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06d.png", frame);
  return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
}

std::string ScreenshotName(const std::string& folder, int32_t ms) {
  return folder + "/frame_" + std::to_string(ms) + ".png";
}

namespace {

// Milliseconds as ffmpeg's seconds, exactly.
std::string Seconds(int32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%03d", ms / 1000, ms % 1000);
  return text;
}

// Players read untagged video from 720 lines up as BT.709 and below as
// BT.601, so each size is converted with the matrix it will be read with,
// and says so.
const char* ColourStandard(int32_t height) { return height >= 720 ? "bt709" : "smpte170m"; }

}  // namespace

std::vector<std::string> FfmpegArguments(const VideoJob& job) {
  // -xerror: without it a full disk only truncates the file and ffmpeg still
  // exits with 0.
  std::vector<std::string> args = {
      "-hide_banner", "-nostdin",
      "-loglevel",    "error",
      "-xerror",      "-y",
      "-f",           "rawvideo",
      "-pix_fmt",     "bgra",
      "-video_size",  std::to_string(job.width) + "x" + std::to_string(job.height),
      "-framerate",   std::to_string(job.fps),
      "-i",           "pipe:0"};
  bool sound = !job.track.empty();
  if (sound) {
    // Seeking an input decodes from the frame before and drops samples up to
    // the time asked for, so the cut starts within one sample of the first frame.
    args.insert(args.end(),
                {"-ss", Seconds(job.start), "-t", Seconds(job.end - job.start), "-i", job.track});
  }
  if (!job.chapters.empty()) args.insert(args.end(), {"-f", "ffmetadata", "-i", job.chapters});
  args.insert(args.end(), {"-map", "0:v"});
  // A capture cut short by Ctrl-C ends its sound with its last frame.
  if (sound) args.insert(args.end(), {"-map", "1:a", "-shortest"});
  std::string filters = "vflip";
  // The input's timestamps count frames (1 / fps), so the segment's are the
  // whole run's, rounded to the container's milliseconds the same way.
  if (job.firstFrame > 0) filters = "setpts=PTS+" + std::to_string(job.firstFrame) + "," + filters;
  if (job.paddedWidth != job.width || job.paddedHeight != job.height) {
    filters += ",pad=" + std::to_string(job.paddedWidth) + ":" + std::to_string(job.paddedHeight) +
               ":" + std::to_string((job.paddedWidth - job.width) / 2) + ":" +
               std::to_string((job.paddedHeight - job.height) / 2) + ":black";
  }
  const char* colour = ColourStandard(job.paddedHeight);
  // Rounded to the nearest level: without accurate_rnd red comes out 1.5/255 dark.
  if (!job.lossless)
    filters += ",scale=out_color_matrix=" + std::string(colour) +
               ":out_range=tv:flags=accurate_rnd,format=yuv420p";
  args.insert(args.end(), {"-vf", filters, "-pix_fmt", job.lossless ? "bgr0" : "yuv420p"});
  if (!job.lossless)
    args.insert(args.end(), {"-colorspace", colour, "-color_primaries", colour, "-color_trc",
                             colour, "-color_range", "tv"});
  if (!job.chapters.empty())
    args.insert(args.end(), {"-map_chapters", std::to_string(sound ? 2 : 1)});
  // Opus and AAC in MP4 carry the encoder's start delay, so the sound stays
  // aligned to the sample; AAC in Matroska would start 1024 samples late.
  const char* audio = job.lossless ? "flac" : job.form == CaptureForm::kMp4 ? "aac" : "libopus";
  if (job.lossless) {
    // Every frame a keyframe: segments join to the same bits as one run.
    args.insert(args.end(),
                {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1"});
  } else if (job.form == CaptureForm::kWebm) {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "good",
                             "-cpu-used", "4", "-row-mt", "1"});
  } else {
    // The software rasteriser needs both cores; "superfast" encodes a 640x480
    // frame in about half the CPU time of "veryfast" for a file a fifth larger.
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "superfast"});
    if (const UploadForm* upload = FindUploadForm(job.upload)) {
      std::string rate = std::to_string(upload->rateKbps) + "k";
      args.insert(args.end(), {"-profile:v", "high", "-b:v", rate, "-minrate", rate, "-maxrate",
                               rate, "-bufsize", std::to_string(upload->rateKbps / 4) + "k"});
      // b-adapt=0: always the two B-frames the recommendation names; the
      // filler of nal-hrd=cbr holds the rate up through still scenes.
      args.insert(args.end(), {"-x264-params", "keyint=" + std::to_string(kUploadGop) +
                                                   ":min-keyint=" + std::to_string(kUploadGop) +
                                                   ":scenecut=0:open-gop=0:bframes=" +
                                                   std::to_string(kUploadBFrames) +
                                                   ":b-adapt=0:cabac=1:nal-hrd=cbr"});
    } else {
      // Quality 18 keeps the captions' thin edges.
      args.insert(args.end(), {"-crf", "18"});
      // Closed GOPs of one second from the segment's first frame, with no
      // keyframe at scene cuts, so joined segments keep one rhythm.
      if (job.segment)
        args.insert(args.end(), {"-x264-params",
                                 "keyint=" + std::to_string(job.fps) + ":scenecut=0:open-gop=0"});
    }
  }
  if (sound) args.insert(args.end(), {"-c:a", audio});
  if (sound && job.upload)
    args.insert(args.end(), {"-profile:a", "aac_low", "-b:a", "384k", "-ar", "48000", "-ac", "2"});
  else if (sound && !job.lossless) args.insert(args.end(), {"-b:a", "192k"});
  if (job.form == CaptureForm::kMp4)
    args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4"});
  if (job.form == CaptureForm::kMkv) args.insert(args.end(), {"-f", "matroska"});
  if (job.form == CaptureForm::kWebm) args.insert(args.end(), {"-f", "webm"});
  args.push_back(job.output);
  return args;
}
