// kestrel --dev under a virtual X server, driven by real key presses
// (xdotool): the window title says where the show is after each key, P
// writes the frame on screen (and, on a full disk, keeps the old file), and
// an image of data/ rewritten while the show runs appears in the next frames,
// once per save, whether the hwl tool renamed it into place or it was
// written in place slowly.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "headless_run.h"
#include "image_io.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Polls `done` every 50 ms for up to a minute (a shared machine can be slow).
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

class DevShow : public testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v xvfb-run xdotool >/dev/null").status != 0)
      GTEST_SKIP() << "needs xvfb and xdotool (scripts/install-deps.sh test)";
    folder_ = fs::temp_directory_path() / ("kestrel_dev_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy(KESTREL_DATA, folder_ / "data");
  }

  void TearDown() override {
    if (show_ > 0) kill(show_, SIGTERM);  // xvfb-run then stops its server
    if (runner_ > 0) waitpid(runner_, nullptr, 0);
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // xvfb-run finds a free display and starts its server; the shell inside
  // says which display (and authority file) it got and its process number,
  // which kestrel takes over after `setup` (shell lines).
  void StartShow(const std::string& args, const std::string& setup = "") {
    std::ofstream(folder_ / "play.sh")
        << "#!/bin/sh\necho \"$DISPLAY $XAUTHORITY $$\" > server.txt\n"
        << setup << "exec " KESTREL_BINARY " " << args << " 2>stderr.txt\n";
    fs::permissions(folder_ / "play.sh", fs::perms::owner_exec, fs::perm_options::add);
    runner_ = fork();
    if (runner_ == 0) {
      if (chdir(folder_.c_str()) != 0) _exit(126);
      execlp("xvfb-run", "xvfb-run", "-a", "-n", std::to_string(205 + getpid() % 400 * 10).c_str(),
             "-s", "-screen 0 800x600x24 -noreset", "./play.sh", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(WaitFor([&] {
      std::istringstream line(ReadFile(folder_ / "server.txt"));
      return static_cast<bool>(line >> display_ >> authority_ >> show_);
    })) << "xvfb-run did not start";
    ASSERT_TRUE(WaitFor([&] {
      window_ = X("xdotool search --name '^Kestrel - ' 2>/dev/null | head -n 1");
      return !window_.empty();
    })) << Errors();
    X("xdotool windowfocus --sync " + window_);
  }

  std::string X(const std::string& command) {
    std::string out =
        RunCommand("DISPLAY=" + display_ + " XAUTHORITY='" + authority_ + "' " + command).out;
    out.erase(out.find_last_not_of("\n") + 1);
    return out;
  }

  std::string Title() { return X("xdotool getwindowname " + window_); }
  void Keys(const std::string& keys) { X("xdotool key --delay 30 " + keys); }
  std::string Errors() { return ReadFile(folder_ / "stderr.txt"); }

  // Presses `keys`, then waits until the title holds `expected`; after a
  // failure the rest are skipped rather than waited for.
  void ExpectTitleAfter(const std::string& keys, const std::string& expected) {
    if (HasFailure()) return;
    Keys(keys);
    EXPECT_TRUE(WaitFor([&] { return Title().find(expected) != std::string::npos; }))
        << keys << ": " << Title();
  }

  // A 64 x 64 image of one colour, written to `hwl` by the hwl tool.
  void EncodeHwl(char r, char g, char b, const std::string& hwl) {
    {
      std::ofstream ppm(folder_ / "colour.ppm", std::ios::binary);
      ppm << "P6\n64 64\n255\n";
      for (int i = 0; i < 64 * 64; ++i) ppm << r << g << b;
    }
    ASSERT_EQ(RunCommand("'" HWL_BINARY "' encode '" + (folder_ / "colour.ppm").string() + "' '" +
                         hwl + "'")
                  .status,
              0);
  }

  // Quits with Escape; true when the show ended with status 0.
  bool Quit() {
    Keys("Escape");
    int status = -1;
    waitpid(runner_, &status, 0);  // xvfb-run ends with the show's status
    runner_ = show_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // P writes frame_<ms>.png; waits for the n-th such line on stderr.
  Image TakeFrame(const std::string& name, size_t n) {
    Keys("p");
    EXPECT_TRUE(WaitFor([&] { return Count(Errors(), name + " written") >= n; })) << Errors();
    Image image{};
    EXPECT_EQ(ReadImageFile((folder_ / name).string(), &image), "");
    return image;
  }

  fs::path folder_;
  pid_t runner_ = -1, show_ = -1;
  std::string display_, authority_, window_;
};

// What P and --screenshot name the frame at ms.
std::string FrameFile(int32_t ms) {
  std::string name = "frame_";
  name += std::to_string(ms);
  name += ".png";
  return name;
}

// The centre pixel, RGB.
std::vector<int> Centre(const Image& image) {
  size_t at = (size_t(image.height / 2) * image.width + image.width / 2) * image.channels;
  return {image.bytes.at(at), image.bytes.at(at + 1), image.bytes.at(at + 2)};
}

TEST_F(DevShow, KeysMoveTheShowAndAChangedImageAppears) {
  ASSERT_NO_FATAL_FAILURE(StartShow("--dev --mute --size 320x240 --seed 3"));
  // Paused, every seek lands exactly where the key says.
  ExpectTitleAfter("space", "paused");
  ExpectTitleAfter("Home", "Kestrel - 0:00.000 - S1 opening - block 1");
  ExpectTitleAfter("3", "0:49.490 - S3 spiral web - block 5");
  ExpectTitleAfter("Right", "0:50.490 - S3");
  ExpectTitleAfter("shift+Left", "0:50.390 - S3");
  ExpectTitleAfter("Next", "1:00.390 - S3");
  ExpectTitleAfter("5", "0:35.831 - S5 glare wave - block 3");
  ExpectTitleAfter("7", "2:20.008 - S7 closing - block 15");
  ExpectTitleAfter("Left", "2:19.008 - S6 vortex - block 14");
  ExpectTitleAfter("Next", "2:25.400 - S7 closing");  // clamped at the end, still paused
  ExpectTitleAfter("7", "2:20.008 - S7");

  // The closing picture is data/logo3.hwl; rewritten red by the hwl tool
  // (which renames its file into place), it shows red.
  ASSERT_FALSE(HasFailure());
  Image before = TakeFrame("frame_140008.png", 1);
  ASSERT_EQ(before.width, 320);
  const std::string logo = (folder_ / "data/logo3.hwl").string();
  ASSERT_NO_FATAL_FAILURE(EncodeHwl('\0', '\0', '\xff', (folder_ / "blue.hwl").string()));
  const std::string blue = ReadFile(folder_ / "blue.hwl");
  ASSERT_NO_FATAL_FAILURE(EncodeHwl('\xff', '\0', '\0', logo));
  EXPECT_TRUE(WaitFor([&] {
    return Errors().find("data/logo3.hwl reloaded") != std::string::npos;
  })) << Errors();
  Image after = TakeFrame("frame_140008.png", 2);
  std::vector<int> centre = Centre(after);
  EXPECT_NE(Centre(before), centre);
  EXPECT_GE(centre[0], 240);  // red over the dark green clear colour
  EXPECT_LE(centre[2], 40);
  EXPECT_EQ(Count(Errors(), "data/logo3.hwl"), 1u) << Errors();  // once, and no error

  // Written in place, slowly: nothing is read until its writer closes it.
  {
    std::ofstream slow(logo, std::ios::binary | std::ios::trunc);
    slow.write(blue.data(), std::streamsize(blue.size() / 2)).flush();
    TakeFrame("frame_140008.png", 3);  // the show went on meanwhile
    EXPECT_EQ(Count(Errors(), "data/logo3.hwl"), 1u) << Errors();
    slow.write(blue.data() + blue.size() / 2, std::streamsize(blue.size() - blue.size() / 2));
  }
  EXPECT_TRUE(WaitFor([&] { return Count(Errors(), "data/logo3.hwl reloaded") >= 2; })) << Errors();
  centre = Centre(TakeFrame("frame_140008.png", 4));
  EXPECT_LE(centre[0], 40);
  EXPECT_GE(centre[2], 240);
  EXPECT_EQ(Count(Errors(), "data/logo3.hwl"), 2u) << Errors();

  // A broken image keeps the old one and the show goes on.
  std::ofstream(folder_ / "data/flare.hwl") << "not an image\n";
  EXPECT_TRUE(WaitFor([&] { return Errors().find("data/flare.hwl: ") != std::string::npos; }))
      << Errors();
  EXPECT_NE(Errors().find("the old image stays"), std::string::npos);

  // Playing again, the clock runs on from where it stood.
  ExpectTitleAfter("space", "playing");
  EXPECT_TRUE(WaitFor([&] { return Title().find("2:20.0") == std::string::npos; })) << Title();
  EXPECT_NE(Title().find("S7 closing"), std::string::npos) << Title();

  EXPECT_TRUE(Quit()) << Errors();
  EXPECT_FALSE(fs::exists(folder_ / "error.txt"));
}

// Pixels (of width * height) that differ between two frames of the same size.
size_t PixelsApart(const Image& a, const Image& b) {
  size_t apart = 0;
  for (size_t p = 0; p + 2 < a.bytes.size() && p + 2 < b.bytes.size(); p += 3)
    apart += a.bytes[p] != b.bytes[p] || a.bytes[p + 1] != b.bytes[p + 1] ||
             a.bytes[p + 2] != b.bytes[p + 2];
  return apart;
}

// Paused jumps by every kind of key land on the show at the new time: the
// frame on screen is, byte for byte, the one --screenshot takes of that time
// (the maker's checkpoints restored, against a replay from 0). The X
// server's GL gives the window a 24-bit depth buffer where the headless one
// has 16 bits, so in S4, the one scene drawn with depth testing, a few edge
// pixels of its panels may fall the other way; a wrong state would move the
// whole picture.
TEST_F(DevShow, PausedJumpsDrawTheScreenshotOfTheirTime) {
  ASSERT_NO_FATAL_FAILURE(StartShow("--dev --mute --size 160x120 --seed 3"));
  ExpectTitleAfter("space", "paused");
  const struct {
    const char* keys;
    const char* title;
    int32_t ms;
    size_t depthEdges;  // pixels the window's deeper depth buffer may change
  } jumps[] = {
      {"4", "1:08.511 - S4", 68511, 40},          {"Right", "1:09.511 - S4", 69511, 40},
      {"shift+Left", "1:09.411 - S4", 69411, 40}, {"Next", "1:19.411 - S4", 79411, 40},
      {"5", "0:35.831 - S5", 35831, 0},           {"Prior", "0:25.831 - S2", 25831, 0},
      {"6", "1:38.883 - S6", 98883, 0},           {"Left", "1:37.883 - S5", 97883, 0},
      {"7", "2:20.008 - S7", 140008, 0},          {"Home", "0:00.000 - S1", 0, 0},
  };
  std::string times;
  std::vector<Image> frames;
  for (const auto& jump : jumps) {
    ExpectTitleAfter(jump.keys, jump.title);
    ASSERT_FALSE(HasFailure());
    frames.push_back(TakeFrame(FrameFile(jump.ms), 1));
    if (!times.empty()) times += ',';
    times += std::to_string(jump.ms);
  }
  EXPECT_TRUE(Quit()) << Errors();
  HeadlessRun shots =
      RunHeadless(KESTREL_BINARY, folder_,
                  {"--screenshot", times, "--out", "shots", "--size", "160x120", "--seed", "3"});
  ASSERT_EQ(shots.status, 0) << shots.err;
  for (size_t i = 0; i < frames.size(); ++i) {
    Image shot{};
    ASSERT_EQ(ReadImageFile((folder_ / "shots" / FrameFile(jumps[i].ms)).string(), &shot), "");
    ASSERT_EQ(shot.bytes.size(), frames[i].bytes.size());
    EXPECT_LE(PixelsApart(shot, frames[i]), jumps[i].depthEdges)
        << jumps[i].keys << " to " << jumps[i].ms;
  }
}

// A full disk, made without privileges: a file-size limit, with SIGXFSZ
// ignored so the write fails instead of ending the show.
TEST_F(DevShow, PKeepsTheOldFrameOnAFullDisk) {
  const std::string old = "the frame written before\n";
  std::ofstream(folder_ / "frame_140008.png") << old;
  ASSERT_NO_FATAL_FAILURE(
      StartShow("--dev --mute --size 320x240 --seed 3", "trap '' XFSZ\nulimit -f 2\n"));
  ExpectTitleAfter("space", "paused");
  ExpectTitleAfter("7", "2:20.008 - S7");
  ASSERT_FALSE(HasFailure());
  Keys("p");
  const std::string line = "kestrel: frame_140008.png: write failed: File too large\n";
  EXPECT_TRUE(WaitFor([&] { return Errors().find(line) != std::string::npos; })) << Errors();
  EXPECT_EQ(ReadFile(folder_ / "frame_140008.png"), old);
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().filename().string().find("partial"), std::string::npos) << entry.path();
  EXPECT_TRUE(Quit()) << Errors();
}

}  // namespace
