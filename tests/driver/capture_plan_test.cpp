/*
 * Checks the capture planner's pure functions. They turn a time range and frame rate into frame
 * times, add set-up passes so every block's init callback runs, and trim both lists to a segment.
 * Further tests cover padding to an aspect ratio, choosing the output form and file names from the
 * target, and building ffmpeg's argument list for a video job. The last derives chapters from
 * scene starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chapters.h"
#include "plan.h"
#include "show_loop.h"
#include "timeline.h"

namespace {

// One frame-time case: the range, the rate, the expected count, a prefix of the expected times and
// the last one.
struct FramesCase {
  int32_t start, end, fps;
  size_t count;
  std::vector<int32_t> first;  // the first few times
  int32_t last;
};

// Frame k falls at start + round(k * 1000 / fps) ms and is kept only while it is before end. At 30
// fps over 0..100, k=1 gives 33.3 → 33, k=2 gives 66.7 → 67, and k=3 lands on 100, so there are 3
// frames.
TEST(CapturePlan, FrameTimesAreRoundedFromTheStartAndStopBeforeTheEnd) {
  const FramesCase cases[] = {
      {0, 1000, 25, 25, {0, 40, 80}, 960},
      {14000, 15000, 25, 25, {14000, 14040}, 14960},
      {0, 100, 30, 3, {0, 33, 67}, 67},             // 33.3 down, 66.7 up
      {0, 1000, 240, 240, {0, 4, 8, 13, 17}, 996},  // 12.5 rounds up
      {0, 1, 60, 1, {0}, 0},
      {145399, 145400, 1, 1, {145399}, 145399},
      {0, 145400, 30, 4362, {0, 33}, 145367},
      {0, 145400, 60, 8724, {0, 17, 33}, 145383},
  };
  for (const FramesCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " at " +
                 std::to_string(c.fps));
    // In the 0..145400 cases at 30 fps, 4362 * 1000 / 30 is exactly 145400 and is excluded, so the
    // last frame is round(4361 * 33.33) = 145367.
    std::vector<int32_t> times = CaptureFrameTimes(c.start, c.end, c.fps);
    ASSERT_EQ(times.size(), c.count);
    EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), times.begin()));
    EXPECT_EQ(times.back(), c.last);
    // The times must rise strictly; rounding never yields two equal times.
    EXPECT_TRUE(std::adjacent_find(times.begin(), times.end(),
                                   [](int32_t a, int32_t b) { return a >= b; }) == times.end());
  }
  // An empty range, a reversed range and a zero rate each give no frames.
  EXPECT_TRUE(CaptureFrameTimes(500, 500, 60).empty());
  EXPECT_TRUE(CaptureFrameTimes(500, 100, 60).empty());
  EXPECT_TRUE(CaptureFrameTimes(0, 100, 0).empty());
}

// Returns the passes that are not frame times, which are the set-up passes CapturePassTimes adds.
// std::set_difference relies on both lists being ascending.
std::vector<int32_t> SetUpPasses(int32_t start, int32_t end, int32_t fps) {
  std::vector<int32_t> frames = CaptureFrameTimes(start, end, fps);
  std::vector<int32_t> passes = CapturePassTimes(frames, BlockStarts(), start, end);
  std::vector<int32_t> extra;
  std::set_difference(passes.begin(), passes.end(), frames.begin(), frames.end(),
                      std::back_inserter(extra));
  return extra;
}

TEST(CapturePlan, EveryBlockInRangeGetsItsSetUpPass) {
  // Steps up to 100 ms always land in the 101 set-up slots.
  for (int32_t fps : {10, 25, 30, 60, 240})
    EXPECT_TRUE(SetUpPasses(0, kShowEnd, fps).empty()) << fps;
  // 250 ms steps from 14000 reach 14250, inside 14151..14251; 500 ms steps jump it.
  EXPECT_TRUE(SetUpPasses(14000, 15000, 4).empty());
  // At 2 fps the frames 14000 and 14500 both miss the slots 14151..14251, so one pass is added at
  // the block start itself.
  EXPECT_EQ(SetUpPasses(14000, 15000, 2), (std::vector<int32_t>{14151}));
  // At 1 fps four blocks in 0..50000 fall between whole seconds and each gets its own pass.
  EXPECT_EQ(SetUpPasses(0, 50000, 1), (std::vector<int32_t>{14151, 35831, 46245, 49490}));
  // Blocks before the start or from the end on are outside the capture.
  EXPECT_TRUE(SetUpPasses(14152, 35831, 1).empty());
  std::vector<int32_t> starts = BlockStarts();
  EXPECT_EQ(starts.front(), 0);
  EXPECT_EQ(starts.size(), 15u);

  // Every set-up pass sees its slot filled, every frame time keeps its place.
  BuildTimeline();
  std::vector<int32_t> frames = CaptureFrameTimes(0, kShowEnd, 3);
  std::vector<int32_t> passes = CapturePassTimes(frames, starts, 0, kShowEnd);
  EXPECT_TRUE(std::includes(passes.begin(), passes.end(), frames.begin(), frames.end()));
  // For each block start, the first pass at or after it must lie within kInitLength and hit a real
  // init callback.
  for (int32_t s : starts) {
    auto in = std::lower_bound(passes.begin(), passes.end(), s);
    ASSERT_NE(in, passes.end());
    EXPECT_LE(*in, s + kInitLength) << s;
    EXPECT_NE(initTable[*in], NoOpCallback) << s;
  }
}

// KeepSegment keeps the frames with indices first..end-1 and every pass from the run's start up to
// the last kept frame. The passes stay a prefix of the whole run's, so earlier state is still
// built up.
TEST(CapturePlan, ASegmentKeepsItsFramesAndThePassesUpToItsLast) {
  // At 2 fps the spindle's block start (14151) is a set-up pass between frames 28 and 29.
  const std::vector<int32_t> allFrames = CaptureFrameTimes(0, kShowEnd, 2);
  const std::vector<int32_t> allPasses = CapturePassTimes(allFrames, BlockStarts(), 0, kShowEnd);
  const struct {
    int32_t first, end;
    std::vector<int32_t> frames;
    size_t passes;  // all of the run's up to the last frame
  } cases[] = {
      {0, 1, {0}, 1},
      {28, 30, {14000, 14500}, 31},  // the set-up pass at 14151 comes before 14500
      {28, 29, {14000}, 29},         // and after 14000: left out
      {290, 291, {145000}, allPasses.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.end));
    std::vector<int32_t> frames = allFrames, passes = allPasses;
    KeepSegment(c.first, c.end, &frames, &passes);
    EXPECT_EQ(frames, c.frames);
    ASSERT_EQ(passes.size(), c.passes);
    // The kept passes are exactly the first ones of the full list.
    EXPECT_TRUE(std::equal(passes.begin(), passes.end(), allPasses.begin()));
  }
}

// PaddedSize widens or heightens one side to reach the aspect ratio, rounding up to an even
// number. For 160x120 at 16:9 that is 120 * 16 / 9 = 213.3 → 214. For 1440x1080 at 9:16 the height
// grows to 1440 * 16 / 9 = 2560. A size already at the ratio is unchanged.
TEST(CapturePlan, PaddingGrowsOneSideToTheAspectEven) {
  const struct {
    int32_t width, height, aspectW, aspectH, paddedW, paddedH;
  } cases[] = {
      {1440, 1080, 16, 9, 1920, 1080}, {2880, 2160, 16, 9, 3840, 2160},
      {640, 480, 16, 9, 854, 480},  // 853.3 up to even
      {160, 120, 16, 9, 214, 120},     {640, 480, 4, 3, 640, 480},
      {640, 480, 1, 1, 640, 640},      {1440, 1080, 9, 16, 1440, 2560},
  };
  for (const auto& c : cases) {
    int32_t w = 0, h = 0;
    PaddedSize(c.width, c.height, c.aspectW, c.aspectH, &w, &h);
    EXPECT_EQ(w, c.paddedW) << c.width << "x" << c.height << " to " << c.aspectW << ":"
                            << c.aspectH;
    EXPECT_EQ(h, c.paddedH) << c.width << "x" << c.height << " to " << c.aspectW << ":"
                            << c.aspectH;
  }
}

// The extension is matched case-insensitively. A trailing slash or an existing folder means a PNG
// folder, even over a video extension. Unknown, missing or trailing-dot extensions are rejected,
// as are an extension only on a parent folder and a name that is only an extension.
TEST(CapturePlan, FormFromTheTargetName) {
  struct Case {
    const char* target;
    bool isFolder, known;
    CaptureForm form;
  };
  const Case cases[] = {
      {"kestrel.mp4", false, true, CaptureForm::kMp4},
      {"out/Show.MP4", false, true, CaptureForm::kMp4},
      {"a.b/show.mkv", false, true, CaptureForm::kMkv},
      {"show.webm", false, true, CaptureForm::kWebm},
      {"frames/", false, true, CaptureForm::kPngFolder},
      {"frames", true, true, CaptureForm::kPngFolder},
      {"video.mp4", true, true, CaptureForm::kPngFolder},  // an existing folder wins
      {"show.avi", false, false, {}},
      {"show", false, false, {}},
      {"a.mp4/show", false, false, {}},
      {".mp4", false, false, {}},
      {"dir/.mp4", false, false, {}},
      {"show.mp4.", false, false, {}},
  };
  for (const Case& c : cases) {
    // The form is checked only when the name is known; for unknown names its value is not
    // inspected.
    CaptureForm form = CaptureForm::kPngFolder;
    ASSERT_EQ(CaptureFormOf(c.target, c.isFolder, &form), c.known) << c.target;
    if (c.known) {
      EXPECT_EQ(form, c.form) << c.target;
    }
  }
}

// The temporary name appends .part. Frame numbers are zero-padded to six digits, and a slash is
// added only when the folder lacks one.
TEST(CapturePlan, Names) {
  EXPECT_EQ(CaptureTempName("out/kestrel.mp4"), "out/kestrel.mp4.part");
  EXPECT_EQ(CaptureFrameName("shots/", 0), "shots/frame_000000.png");
  EXPECT_EQ(CaptureFrameName("shots", 34895), "shots/frame_034895.png");
}

// True when run appears in args as a contiguous run, so both order and adjacency of flags are
// checked.
bool Has(const std::vector<std::string>& args, const std::vector<std::string>& run) {
  return std::search(args.begin(), args.end(), run.begin(), run.end()) != args.end();
}

TEST(CapturePlan, FfmpegArguments) {
  VideoJob job = {CaptureForm::kMp4,
                  640,
                  480,
                  30,
                  14005,
                  15000,
                  "data/diravuder.mp3",
                  "k.mp4.part",
                  false,
                  0,
                  false,
                  640,
                  480,
                  0,
                  ""};
  std::vector<std::string> mp4 = FfmpegArguments(job);
  EXPECT_TRUE(Has(mp4, {"-xerror"}));
  EXPECT_TRUE(Has(mp4, {"-f", "rawvideo", "-pix_fmt", "bgra", "-video_size", "640x480",
                        "-framerate", "30", "-i", "pipe:0"}));
  // The audio input is cut to the capture: 14005 ms gives -ss 14.005, and 15000 - 14005 gives -t
  // 0.995 seconds.
  EXPECT_TRUE(Has(mp4, {"-ss", "14.005", "-t", "0.995", "-i", "data/diravuder.mp3"}));
  EXPECT_TRUE(Has(mp4, {"-map", "0:v", "-map", "1:a", "-shortest"}));
  // Below 720 lines the BT.601 matrix, and the stream says so.
  EXPECT_TRUE(Has(mp4, {"-vf",
                        "vflip,scale=out_color_matrix=smpte170m:out_range=tv:flags=accurate_rnd,"
                        "format=yuv420p",
                        "-pix_fmt", "yuv420p", "-colorspace", "smpte170m", "-color_primaries",
                        "smpte170m", "-color_trc", "smpte170m", "-color_range", "tv"}));
  // With no metadata file, no chapters are mapped.
  EXPECT_FALSE(Has(mp4, {"-map_chapters"}));
  EXPECT_TRUE(Has(mp4, {"-c:v", "libx264"}));
  EXPECT_TRUE(Has(mp4, {"-c:a", "aac"}));
  EXPECT_TRUE(Has(mp4, {"-movflags", "+faststart", "-f", "mp4"}));
  // The output path is the last argument.
  EXPECT_EQ(mp4.back(), "k.mp4.part");

  job.form = CaptureForm::kWebm;
  std::vector<std::string> webm = FfmpegArguments(job);
  EXPECT_TRUE(Has(webm, {"-c:v", "libvpx-vp9"}));
  EXPECT_TRUE(Has(webm, {"-c:a", "libopus"}));
  EXPECT_TRUE(Has(webm, {"-f", "webm"}));
  // -movflags appears only for MP4.
  EXPECT_FALSE(Has(webm, {"-movflags"}));

  job.form = CaptureForm::kMkv;
  // An empty track drops the audio input, its seek, its map and its codec.
  job.track.clear();
  std::vector<std::string> mute = FfmpegArguments(job);
  EXPECT_TRUE(Has(mute, {"-c:v", "libx264"}));
  EXPECT_TRUE(Has(mute, {"-f", "matroska"}));
  EXPECT_FALSE(Has(mute, {"-ss"}));
  EXPECT_FALSE(Has(mute, {"1:a"}));
  EXPECT_FALSE(Has(mute, {"-c:a"}));
  EXPECT_FALSE(Has(mute, {"-x264-params"}));

  // A segment: the whole run's timestamps, a keyframe every second and no other.
  VideoJob segment = {CaptureForm::kMkv,
                      1440,
                      1080,
                      60,
                      0,
                      kShowEnd,
                      "",
                      "s.mkv.part",
                      false,
                      600,
                      true,
                      1920,
                      1080,
                      0,
                      ""};
  // The timestamps are shifted by 600 frames, the offset this segment carries. Padding 1440 to
  // 1920 centres the image with (1920 - 1440) / 2 = 240 columns on the left. At 1080 lines BT.709
  // is used.
  std::vector<std::string> args = FfmpegArguments(segment);
  EXPECT_TRUE(Has(args, {"-vf",
                         "setpts=PTS+600,vflip,pad=1920:1080:240:0:black,scale=out_color_matrix="
                         "bt709:out_range=tv:flags=accurate_rnd,format=yuv420p",
                         "-pix_fmt", "yuv420p", "-colorspace", "bt709"}));
  // keyint equals the 60 fps rate, giving one keyframe a second, and scenecut=0 forbids any
  // others.
  EXPECT_TRUE(Has(args, {"-x264-params", "keyint=60:scenecut=0:open-gop=0"}));
  EXPECT_TRUE(Has(args, {"-f", "matroska"}));
  // This segment has no track, so it carries no audio.
  EXPECT_FALSE(Has(args, {"-map", "1:a"}));

  VideoJob lossless = {CaptureForm::kMkv,
                       640,
                       480,
                       30,
                       0,
                       kShowEnd,
                       "data/diravuder.mp3",
                       "l.mkv.part",
                       true,
                       0,
                       false,
                       640,
                       480,
                       0,
                       ""};
  // The lossless job keeps RGB, so it gets no colour-matrix scale, no colour tags and no audio
  // bitrate; every frame is a keyframe.
  args = FfmpegArguments(lossless);
  EXPECT_TRUE(Has(args, {"-vf", "vflip", "-pix_fmt", "bgr0"}));
  EXPECT_TRUE(Has(args, {"-c:v", "ffv1", "-level", "3", "-g", "1"}));
  EXPECT_TRUE(Has(args, {"-c:a", "flac"}));
  EXPECT_FALSE(Has(args, {"-b:a"}));
  EXPECT_FALSE(Has(args, {"-colorspace"}));

  // An upload with chapters: the metadata file is the third input.
  VideoJob upload = {CaptureForm::kMp4, 1440,  1080, 60,    0,    1000, "data/diravuder.mp3",
                     "u.mp4.part",      false, 0,    false, 1920, 1080, 1080,
                     "/dev/fd/9"};
  args = FfmpegArguments(upload);
  // The metadata file becomes input 2, after the video pipe and the music.
  EXPECT_TRUE(Has(args, {"-f", "ffmetadata", "-i", "/dev/fd/9", "-map", "0:v", "-map", "1:a"}));
  EXPECT_TRUE(Has(args, {"-map_chapters", "2"}));
  // Constant bitrate: the minimum, maximum and target rates are all 16000k.
  EXPECT_TRUE(Has(args, {"-profile:v", "high", "-b:v", "16000k", "-minrate", "16000k", "-maxrate",
                         "16000k", "-bufsize", "4000k"}));
  // keyint=30 at 60 fps places a keyframe every half second.
  EXPECT_TRUE(Has(args, {"-x264-params",
                         "keyint=30:min-keyint=30:scenecut=0:open-gop=0:bframes=2:"
                         "b-adapt=0:cabac=1:nal-hrd=cbr"}));
  EXPECT_TRUE(Has(
      args, {"-c:a", "aac", "-profile:a", "aac_low", "-b:a", "384k", "-ar", "48000", "-ac", "2"}));
  // A fixed bitrate replaces the quality setting, so -crf is absent.
  EXPECT_FALSE(Has(args, {"-crf"}));
}

// A block that continues the scene before it (the glare wave at 46245 ms)
// starts no chapter.
TEST(CapturePlan, ChaptersAtSceneStarts) {
  // The whole show yields 14 chapters; the block at 46245 continues glare wave and adds none.
  std::vector<Chapter> show = CaptureChapters(0, kShowEnd);
  EXPECT_EQ(ChapterLines(show),
            "0:00 S1 opening\n0:14 S2 spindle\n0:35 S5 glare wave\n0:49 S3 spiral web\n"
            "1:08 S4 light rings\n1:24 S5 glare wave\n1:38 S6 vortex\n2:00 S3 spiral web\n"
            "2:01 S4 light rings\n2:02 S6 vortex\n2:03 S3 spiral web\n2:08 S4 light rings\n"
            "2:14 S6 vortex\n2:20 S7 closing\n");
  ASSERT_EQ(show.size(), 14u);
  // Each chapter ends where the next starts, and the last one ends at kShowEnd.
  EXPECT_EQ(show[1].start, 14151);
  EXPECT_EQ(show[0].end, 14151);
  EXPECT_EQ(show.back().end, kShowEnd);

  // From inside a scene: the first chapter opens the video, the rest are
  // counted from the capture's start; none at the end itself.
  std::vector<Chapter> range = CaptureChapters(40000, 68511);
  ASSERT_EQ(range.size(), 2u);
  EXPECT_EQ(range[0].title, "S5 glare wave");
  EXPECT_EQ(range[1].start, 9490);
  EXPECT_EQ(range[1].end, 28511);
  // ffmpeg's metadata format, with times in milliseconds through TIMEBASE=1/1000.
  EXPECT_EQ(ChapterMetadata(range),
            ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=9490\ntitle=S5 glare wave\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=9490\nEND=28511\ntitle=S3 spiral web\n");
}

}  // namespace
