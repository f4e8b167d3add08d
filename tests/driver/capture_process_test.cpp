// Runs `kestrel --capture` as a real process, headless, on the show's own data
// over short ranges at a small size, and checks the files with ffmpeg/ffprobe.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless_run.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own run folder prepared with the show's data and removed afterwards; commands
// run inside it.
class CaptureProcess : public testing::Test {
 protected:
  void SetUp() override {
    // The test fails at once when ffmpeg or ffprobe is not on the path.
    ASSERT_EQ(RunCommand("command -v ffmpeg ffprobe >/dev/null").status, 0)
        << "needs ffmpeg (scripts/install-deps.sh test)";
    folder_ = MakeRunFolder(std::string("kestrel_capture_") +
                                testing::UnitTest::GetInstance()->current_test_info()->name(),
                            KESTREL_DATA);
  }
  void TearDown() override { fs::remove_all(folder_); }

  HeadlessRun Kestrel(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}) {
    // Runs the built binary headless in the folder, with any extra environment entries.
    return RunHeadless(KESTREL_BINARY, folder_, args, env);
  }
  // The output of a shell command run in the folder.
  std::string Shell(const std::string& command) {
    // Runs the command after changing into the folder and returns only its standard output.
    return RunCommand("cd '" + folder_.string() + "' && " + command).out;
  }
  std::string VideoHashes(const std::string& file) {
    // framemd5 prints one line per decoded frame. Dropping the '#' header lines makes the newline
    // count the frame count.
    return Shell("ffmpeg -v error -i " + file + " -map 0:v -f framemd5 - | grep -v '^#'");
  }
  fs::path folder_;
};

// One second across the cut from the opening captions to the spindle (14151 ms).
const std::vector<std::string> kCut = {"--start", "14000", "--end", "15000",  "--size",
                                       "160x120", "--fps", "25",    "--seed", "7"};

// Appends to a copy, so the shared kCut list stays unchanged.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(CaptureProcess, SameSeedSameFramesAndTheMusicCutToTheRange) {
  HeadlessRun first = Kestrel(With(kCut, {"--capture", "a.mp4"}));
  ASSERT_EQ(first.status, 0) << first.err;
  // Exit status 0 alone is not enough; the summary must report all 25 frames of the one-second
  // range.
  EXPECT_NE(first.err.find("wrote a.mp4: 25 frames"), std::string::npos) << first.err;
  ASSERT_EQ(Kestrel(With(kCut, {"--capture", "b.mp4"})).status, 0);
  std::string hashes = VideoHashes("a.mp4");
  EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), 25) << hashes;
  // A second run with the same seed must decode to identical frames.
  EXPECT_EQ(VideoHashes("b.mp4"), hashes);
  // The frames move: the first and the last differ.
  EXPECT_NE(hashes.substr(hashes.rfind(',', hashes.find('\n')) + 1, 33),
            hashes.substr(hashes.rfind(',') + 1, 33));
  // The music is trimmed to the 1000 ms range and encoded as AAC.
  EXPECT_EQ(Shell("ffprobe -v error -select_streams a -show_entries stream=codec_name,duration "
                  "-of csv=p=0 a.mp4"),
            "aac,1.000000\n");
  // A successful run leaves no temporary .part file behind.
  EXPECT_FALSE(fs::exists(folder_ / "a.mp4.part"));

  ASSERT_EQ(Kestrel(With(kCut, {"--capture", "c.webm", "--mute"})).status, 0);
  // Only the length of the hash listing is compared, not the hashes themselves.
  EXPECT_EQ(VideoHashes("c.webm").size(), hashes.size());
  EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 c.webm"), "vp9\n");
}

// At 50 fps the capture's passes are the screenshots' own 20 ms steps.
TEST_F(CaptureProcess, PngFramesAreTheScreenshotsAtTheirTimes) {
  const std::vector<std::string> common = {"--start", "14000", "--size", "160x120", "--seed", "7"};
  // 14000..14200 at 50 fps gives ten frames, 20 ms apart.
  HeadlessRun capture =
      Kestrel(With(common, {"--end", "14200", "--fps", "50", "--capture", "png/"}));
  ASSERT_EQ(capture.status, 0) << capture.err;
  std::string times;
  for (int t = 14000; t < 14200; t += 20) {
    if (!times.empty()) times += ',';
    times += std::to_string(t);
  }
  // Screenshots at the same ten times must match the PNG frames byte for byte.
  ASSERT_EQ(Kestrel(With(common, {"--screenshot", times, "--out", "shots"})).status, 0);
  for (int k = 0; k < 10; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "png/frame_%06d.png", k);
    std::string png = ReadFile(folder_ / name);
    ASSERT_FALSE(png.empty()) << name;
    EXPECT_EQ(png, ReadFile(folder_ / ("shots/frame_" + std::to_string(14000 + 20 * k) + ".png")))
        << name;
  }
  // 14200 is the end and is excluded, so there is no eleventh frame.
  EXPECT_FALSE(fs::exists(folder_ / "png/frame_000010.png"));
}

TEST_F(CaptureProcess, InterruptLeavesAPlayableFileOfTheFramesSoFar) {
  // SIGINT once ffmpeg has written encoded frames; the whole show would take minutes.
  std::string status = Shell(
      "{ env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER " KESTREL_BINARY
      " --capture int.mp4 --size 160x120 --fps 25 --seed 3 2>stderr.txt & pid=$!; i=0; "
      "while [ ! -s int.mp4.part ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done; "
      "kill -INT $pid; wait $pid; echo $?; }");
  std::string err = ReadFile(folder_ / "stderr.txt");
  // 130 is the shell's 128 + 2 for a process ended by SIGINT.
  EXPECT_EQ(status, "130\n") << err;
  EXPECT_NE(err.find("kestrel: interrupted: int.mp4 holds the first "), std::string::npos) << err;
  // Even after an interrupt, the .part file is renamed to the target.
  EXPECT_FALSE(fs::exists(folder_ / "int.mp4.part"));
  std::string frames = Shell(
      "ffprobe -v error -count_frames -select_streams v "
      "-show_entries stream=nb_read_frames -of csv=p=0 int.mp4");
  EXPECT_GT(std::atoi(frames.c_str()), 0) << frames;
  EXPECT_LT(std::atoi(frames.c_str()), 3635) << frames;
  // The kept file must decode completely without errors.
  EXPECT_EQ(Shell("ffmpeg -v error -i int.mp4 -f null - 2>&1; echo $?"), "0\n");
}

// Each failure must print one stderr line that starts with the expected text, exit with 1, and
// leave neither the target nor its .part file.
TEST_F(CaptureProcess, FailuresSayWhatAndLeaveNoFile) {
  std::ofstream(folder_ / "plain") << "a file, not a folder\n";
  fs::create_directories(folder_ / "fake");
  // Takes three frames, then fails as a full disk would.
  std::ofstream(folder_ / "fake/ffmpeg")
      << "#!/bin/sh\nhead -c 200000 >/dev/null\n"
         "echo 'av_interleaved_write_frame(): No space left on device' >&2\nexit 1\n";
  // The fake ffmpeg must be executable to be found on PATH.
  fs::permissions(folder_ / "fake/ffmpeg", fs::perms::owner_all);
  struct Case {
    const char* name;
    std::string target;
    std::vector<std::string> env;
    const char* line;
  };
  const Case cases[] = {
      {"no ffmpeg",
       "out.mp4",
       {"PATH=/nonexistent"},
       "kestrel: ffmpeg not found: install the ffmpeg package"},
      {"unwritable target",
       "plain/out.mp4",
       {},
       "kestrel: plain/out.mp4: cannot create: Not a directory"},
      {"unknown extension", "out.avi", {}, "kestrel: out.avi: unknown extension"},
      {"ffmpeg fails mid-way",
       "out.mkv",
       {"PATH=" + (folder_ / "fake").string() + ":/usr/bin:/bin"},
       "kestrel: out.mkv: ffmpeg failed: av_interleaved_write_frame(): No space left on "
       "device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs the same one-second range and changes only the target and the environment.
    HeadlessRun r = Kestrel(With(kCut, {"--capture", c.target}), c.env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
    // Exactly one line is written to stderr, so no second message follows the first.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(folder_ / c.target)) << r.err;
    EXPECT_FALSE(fs::exists(folder_ / (c.target + ".part"))) << r.err;
  }
}

}  // namespace
