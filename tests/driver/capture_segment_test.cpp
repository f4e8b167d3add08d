// Runs `kestrel --capture --frames` as a real process at a small size: each
// segment's frames against the same frames of one capture of the whole show,
// the segment's video, and screenshots whose steps are replayed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless_run.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

std::string FrameName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06d.png", frame);
  return name;
}

class CaptureSegment : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunCommand("command -v ffmpeg ffprobe >/dev/null").status, 0)
        << "needs ffmpeg (scripts/install-deps.sh test)";
    folder_ = MakeRunFolder(std::string("kestrel_segment_") +
                                testing::UnitTest::GetInstance()->current_test_info()->name(),
                            KESTREL_DATA);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }

  HeadlessRun Kestrel(std::vector<std::string> args) {
    const std::vector<std::string> common = {"--size", "160x120", "--seed", "7"};
    args.insert(args.end(), common.begin(), common.end());
    return RunHeadless(KESTREL_BINARY, folder_, args);
  }
  std::string Shell(const std::string& command) {
    return RunCommand("cd '" + folder_.string() + "' && " + command).out;
  }
  fs::path folder_;
};

// At 5 fps frame k shows k * 200 ms; the scene cuts at 14151, 49490 and
// 120008 ms put frames 71, 248 and 601 first after them, and the block
// starting at 35831 gets a set-up pass of its own (plan.h).
TEST_F(CaptureSegment, EachSegmentHoldsTheFramesOfTheWholeRun) {
  HeadlessRun whole = Kestrel({"--capture", "whole/", "--fps", "5"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const struct {
    const char* name;
    int first, end;
  } cases[] = {
      {"the first frame", 0, 2},
      {"across the cut to the spindle", 70, 73},
      {"the frame after the cut to the spiral web", 248, 249},
      {"inside the light rings (light volume)", 350, 352},
      {"inside the glare wave, second stretch", 450, 451},
      {"after the cut back to the spiral web (noise overlay)", 601, 603},
      {"inside the vortex's last stretch", 675, 676},
      {"the last frame", 726, 727},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string range = std::to_string(c.first) + "-" + std::to_string(c.end);
    HeadlessRun run = Kestrel({"--capture", "seg/", "--fps", "5", "--frames", range});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("wrote seg/: " + std::to_string(c.end - c.first) + " frames (" +
                           std::to_string(c.first) + " to " + std::to_string(c.end - 1) + ")"),
              std::string::npos)
        << run.err;
    // The passes before the first frame were replayed.
    if (c.first > 0) {
      EXPECT_NE(run.err.find(" replayed in "), std::string::npos) << run.err;
    }
    for (int k = c.first; k < c.end; ++k) {
      std::string png = ReadFile(folder_ / "seg" / FrameName(k));
      ASSERT_FALSE(png.empty()) << FrameName(k);
      EXPECT_TRUE(png == ReadFile(folder_ / "whole" / FrameName(k))) << FrameName(k);
    }
  }
  EXPECT_FALSE(fs::exists(folder_ / "seg" / FrameName(727)));
}

// A segment's video: no sound, the whole run's timestamps, one keyframe a
// second from its first frame, the frame centred on black by --pad.
TEST_F(CaptureSegment, SegmentVideoCarriesTheWholeRunsTimestamps) {
  HeadlessRun run =
      Kestrel({"--capture", "s.mkv", "--fps", "10", "--frames", "142-157", "--pad", "16:9"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_type,codec_name,width,height "
                  "-of csv=p=0 s.mkv"),
            "h264,video,214,120\n");
  std::string expected;
  for (int k = 142; k < 157; ++k)
    expected += std::to_string(k * 100) + (k % 10 == 2 ? ",K_" : ",__") + "\n";
  EXPECT_EQ(Shell("ffprobe -v error -show_entries packet=pts,flags -of csv=p=0 s.mkv | sort -n"),
            expected);
  // The show in the middle, black on both sides.
  std::string edge = Shell(
      "ffmpeg -v error -i s.mkv -frames:v 1 -vf crop=26:120:0:0,format=gray -f rawvideo - | "
      "od -An -v -tu1 | tr -s ' ' '\\n' | sort -n | tail -n 1");
  EXPECT_LE(std::atoi(edge.c_str()), 4) << edge;

  run = Kestrel(
      {"--capture", "l.mkv", "--lossless", "--start", "14000", "--end", "14500", "--fps", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name,pix_fmt -of csv=p=0 l.mkv"),
            "ffv1,bgr0\nflac\n");
}

TEST_F(CaptureSegment, WrongCombinationsSayWhatIsAllowed) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* line;
  } cases[] = {
      {{"--capture", "s.mkv", "--frames", "0-8725"},
       2,
       "kestrel: --frames 0-8725 is outside the show: at 60 fps the show is frames 0 to 8723: "
       "give A-B with 0 <= A < B <= 8724 (see kestrel --help)"},
      {{"--capture", "s.mkv", "--frames", "7-7", "--fps", "30"},
       2,
       "kestrel: --frames 7-7 is empty: at 30 fps the show is frames 0 to 4361: give A-B with 0 "
       "<= A < B <= 4362 (see kestrel --help)"},
      {{"--capture", "s.mkv", "--frames", "0-5", "--start", "1000"},
       2,
       "kestrel: --frames does not go with --start or --end: at 60 fps the show is frames 0 to "
       "8723: give A-B with 0 <= A < B <= 8724 (see kestrel --help)"},
      {{"--capture", "s.mp4", "--frames", "0-5"},
       1,
       "kestrel: s.mp4: a segment (--frames) is written to OUT.mkv or to DIR/"},
      {{"--capture", "s.mp4", "--lossless"},
       1,
       "kestrel: s.mp4: --lossless writes FFV1 and FLAC to OUT.mkv only"},
      {{"--capture", "s/", "--lossless"},
       1,
       "kestrel: s/: --lossless writes FFV1 and FLAC to OUT.mkv only (PNG frames are lossless "
       "already)"},
      {{"--capture", "s/", "--pad", "16:9"},
       1,
       "kestrel: s/: --pad pads a video; PNG frames keep the show's size"},
  };
  for (const auto& c : cases) {
    HeadlessRun run = Kestrel(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, std::string(c.line) + "\n");
  }
  EXPECT_FALSE(fs::exists(folder_ / "s.mkv"));
  EXPECT_FALSE(fs::exists(folder_ / "s.mp4"));
}

// A 50 fps capture draws every 20 ms step; --screenshot from the same start
// replays the steps between its shots, through scene cuts, S6's flickering
// captions and the main loop's noise overlay, which all draw random numbers.
TEST_F(CaptureSegment, ScreenshotsAfterReplayedStepsAreTheDrawnFrames) {
  const std::vector<std::string> range = {"--start", "130000"};
  std::vector<std::string> capture = {"--capture", "drawn/", "--fps", "50", "--end", "140520"};
  capture.insert(capture.end(), range.begin(), range.end());
  HeadlessRun drawn = Kestrel(capture);
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  std::vector<std::string> shots = {"--screenshot", "134020,140500", "--out", "shots"};
  shots.insert(shots.end(), range.begin(), range.end());
  HeadlessRun shot = Kestrel(shots);
  ASSERT_EQ(shot.status, 0) << shot.err;
  for (int t : {134020, 140500}) {
    std::string png = ReadFile(folder_ / "shots" / ("frame_" + std::to_string(t) + ".png"));
    ASSERT_FALSE(png.empty()) << t;
    EXPECT_TRUE(png == ReadFile(folder_ / "drawn" / FrameName((t - 130000) / 20))) << t;
  }
}

}  // namespace
