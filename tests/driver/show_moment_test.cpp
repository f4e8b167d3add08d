// The show at a time is one picture however the run gets there: --screenshot
// with and without --start, and --capture --start, against one run of the
// whole show (screenshots from 0, and a segment, which holds the whole
// capture's frames), in every scene, at blocks' first and last milliseconds,
// across cuts and at the end. At 50 fps a capture's passes are the show's own
// 20 ms step, so its frames are the screenshots of their times.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_run.h"
#include "image_io.h"

namespace {

namespace fs = std::filesystem;

class ShowMoment : public testing::Test {
 protected:
  void SetUp() override { folder_ = MakeRunFolder("kestrel_moment", KESTREL_DATA); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }

  void Kestrel(std::vector<std::string> args) {
    const std::vector<std::string> common = {"--size", "160x120", "--seed", "11"};
    args.insert(args.end(), common.begin(), common.end());
    HeadlessRun run = RunHeadless(KESTREL_BINARY, folder_, args);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // The pixels of a PNG under the run's folder; empty when it cannot be read.
  std::vector<uint8_t> Pixels(const std::string& name) {
    Image image{};
    EXPECT_EQ(ReadImageFile((folder_ / name).string(), &image), "") << name;
    return image.bytes;
  }

  fs::path folder_;
};

std::string Shot(const std::string& folder, int32_t ms) {
  return folder + "/frame_" + std::to_string(ms) + ".png";
}

std::string Numbered(const std::string& folder, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
  return folder + name;
}

TEST_F(ShowMoment, StartsLandOnTheWholeRunsPicture) {
  const struct Case {
    const char* name;
    int32_t start;  // --start of the capture (50 fps, up to `end`) and of the screenshot
    int32_t end;
    int32_t shot;  // --screenshot
  } cases[] = {
      {"S1 inside its block", 5000, 5060, 5010},
      {"S2 from its block's first ms", 14151, 14152, 20000},
      {"S5 to its block's last ms", 46240, 46245, 46244},
      {"S3 across the cut into S4", 68480, 68540, 68511},
      {"S4 inside, the light volume's steps", 72500, 72560, 80033},
      {"S6 across the cut into S3", 119980, 120040, 120008},
      {"S7, the last frames", 145360, 145400, 145400},
  };
  std::string all;
  for (const Case& c : cases) {
    for (int32_t t = c.start; t < c.end; t += 20) all += std::to_string(t) + ",";
    all += std::to_string(c.shot) + ",";
  }
  all.pop_back();
  ASSERT_NO_FATAL_FAILURE(Kestrel({"--screenshot", all, "--out", "whole"}));
  for (const Case& c : cases) {
    const std::string dir = "case_" + std::to_string(c.start);
    ASSERT_NO_FATAL_FAILURE(Kestrel({"--screenshot", std::to_string(c.shot), "--start",
                                     std::to_string(c.start), "--out", dir}));
    EXPECT_EQ(Pixels(Shot(dir, c.shot)), Pixels(Shot("whole", c.shot))) << c.name;
    ASSERT_NO_FATAL_FAILURE(Kestrel({"--capture", dir + "/", "--fps", "50", "--start",
                                     std::to_string(c.start), "--end", std::to_string(c.end)}));
    int frame = 0;
    for (int32_t t = c.start; t < c.end; t += 20, ++frame)
      EXPECT_EQ(Pixels(Numbered(dir, frame)), Pixels(Shot("whole", t))) << c.name << " at " << t;
  }
}

// At 30 fps a capture steps 33 or 34 ms: from a start on its frame times it
// gives the frames of the whole capture, which a segment holds.
TEST_F(ShowMoment, CaptureStartMatchesTheWholeCaptureAtItsFrameRate) {
  ASSERT_NO_FATAL_FAILURE(
      Kestrel({"--capture", "start/", "--fps", "30", "--start", "68000", "--end", "68100"}));
  ASSERT_NO_FATAL_FAILURE(Kestrel({"--capture", "whole/", "--fps", "30", "--frames", "2040-2043"}));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(Pixels(Numbered("start", k)), Pixels(Numbered("whole", 2040 + k))) << k;
}

}  // namespace
