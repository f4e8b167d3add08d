// Runs the kestrel binary as a real process, headless, in a folder holding
// show data the test writes itself, and checks exit status, error.txt and
// stderr for each way the show can end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless_run.h"
#include "hwl.h"
#include "image_io.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// An 8 x 8 colour image: a mid-grey approximation band, no detail.
void WriteTinyHwl(const fs::path& path) {
  // The planes are 8 wide and indexed row * 8 + col, so only the top-left 4 x 4 quarter of the y
  // plane is set to 100; u and v stay zero throughout.
  std::vector<int32_t> y(64, 0), u(64, 0), v(64, 0);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) y[row * 8 + col] = 100;
  const int32_t* planes[3] = {y.data(), u.data(), v.data()};
  BandScales scales = {};
  // Every scale in the one table is 0.5, and that same table is handed for all three planes.
  for (double& s : scales.scale) s = 0.5;
  const BandScales* tables[3] = {&scales, &scales, &scales};
  const int bits[3] = {8, 8, 8};
  std::ofstream out(path, std::ios::binary);
  // Because ASSERT_EQ sits in a void helper, a failure here only returns from this function; the
  // calling test keeps running with the failure recorded, and WriteShowData goes on writing the
  // other files.
  ASSERT_EQ(WriteHwlStream(out, planes, 8, 8, 24, 0, tables, bits), HwlStatus::kOk) << path;
}

// A header that says the image is 0 rows high.
void WriteZeroHeightHwl(const fs::path& path) {
  // The header starts zeroed, so the height stays 0 while the width, bits per pixel and every
  // value-bits entry match what WriteTinyHwl writes; the height is the only field that differs.
  HwlHeader header = {};
  std::memcpy(header.magic, "HWL", 3);
  header.width = 8;
  header.bitsPerPixel = 24;
  for (uint8_t& bits : header.valueBits) bits = 8;
  uint8_t bytes[kHwlHeaderBytes];
  // Only the kHwlHeaderBytes of the stored header reach the file, so it holds a header and no
  // plane data at all.
  StoreHwlHeader(header, bytes);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// One second of silence: MPEG-1 layer III frames (128 kbit/s, 44.1 kHz,
// stereo) whose side information is all zero, so every frame decodes to 0.
void WriteSilentMp3(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  // Each frame is the four header bytes followed by zeros up to 417 bytes, and the identical frame
  // is written 40 times back to back.
  std::string frame(417, '\0');
  frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x00';
  for (int i = 0; i < 40; ++i) out << frame;
}

// Every value other than kComplete starts from the complete data and then breaks exactly one file.
enum class Data { kComplete, kNoTrack, kTrackNotMp3, kZeroHeightLoading, kNoLogo1 };

void WriteShowData(const fs::path& folder, Data data) {
  fs::create_directories(folder / "data");
  // Each image the show loads is the same tiny HWL, written under its own name.
  for (const char* name :
       {"loading", "logo1", "logo2", "logo3", "flare", "flare_big", "glare", "alpha1"})
    WriteTinyHwl(folder / "data" / (std::string(name) + ".hwl"));
  // The .tex file is nothing but a fixed-length run of zero bytes.
  std::ofstream(folder / "data/bw_one.tex", std::ios::binary) << std::string(22020, '\0');
  WriteSilentMp3(folder / "data/diravuder.mp3");
  // The switch runs after the complete set is written, so each variant either removes a file,
  // overwrites the track with text, or replaces the loading image with a header-only one.
  switch (data) {
    case Data::kComplete: break;
    case Data::kNoTrack: fs::remove(folder / "data/diravuder.mp3"); break;
    case Data::kTrackNotMp3: std::ofstream(folder / "data/diravuder.mp3") << "not a track\n"; break;
    case Data::kZeroHeightLoading: WriteZeroHeightHwl(folder / "data/loading.hwl"); break;
    case Data::kNoLogo1: fs::remove(folder / "data/logo1.hwl"); break;
  }
}

using Result = HeadlessRun;

Result RunKestrel(const fs::path& folder, const std::vector<std::string>& args) {
  return RunHeadless(KESTREL_BINARY, folder, args);
}

// The expected error.txt content uses CRLF line endings, with the module on its own line and the
// message on the next; the check compares byte for byte, so any change in wording or line ending
// fails it.
std::string Report(const char* module, const char* message) {
  return std::string("Sorry, but the following module had something to say:\r\n\r\n") + module +
         "\r\n" + message + "\r\n";
}

class ShowProcess : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, so parallel test processes and
    // different tests never share a folder; it is removed first in case an earlier run left one
    // behind.
    folder_ =
        fs::temp_directory_path() / ("kestrel_show_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ShowProcess, EndsByItselfNearTheEnd) {
  WriteShowData(folder_, Data::kComplete);
  Result r = RunKestrel(folder_, {"--no-dialog", "--window", "--mute", "--start", "145000"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(folder_ / "error.txt"));
  // The clock runs in real time from 145000 to 145400.
  EXPECT_GE(r.seconds, 0.35);
}

struct ReportCase {
  const char* name;
  Data data;
  std::vector<std::string> args;
  const char* module;
  const char* message;
};

TEST_F(ShowProcess, FailuresWriteTheReportAndExitWithOne) {
  const std::vector<std::string> play = {"--no-dialog", "--window", "--mute"};
  // The last two cases keep the complete data and differ only in their flags: dropping --no-dialog
  // makes the show try its startup dialog, and dropping --window makes it ask for full screen,
  // each expected to fail with its own report.
  const ReportCase cases[] = {
      {"missing track", Data::kNoTrack, play, "FMOD", "File not found"},
      {"track not MP3", Data::kTrackNotMp3, play, "FMOD", "Unknown file format"},
      {"zero-height image", Data::kZeroHeightLoading, play, "emkTexture", "Could not load Texture"},
      {"no display for the dialog",
       Data::kComplete,
       {"--window", "--mute"},
       "Startup Dialog",
       "Can`t create startup dialog"},
      {"full screen without the mode",
       Data::kComplete,
       {"--no-dialog", "--mute"},
       "emkWinAPI",
       "Screen resolution is not supported by your gfx card!"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case clears and rewrites the folder, so an error.txt left by the previous case cannot
    // satisfy this one.
    fs::remove_all(folder_);
    WriteShowData(folder_, c.data);
    Result r = RunKestrel(folder_, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(ReadFile(folder_ / "error.txt"), Report(c.module, c.message));
  }
}

// Through the dialog on a virtual X server: Enter once it shows, then the last
// 0.4 s of the show in a window. The GL driver and the images load while the
// dialog is open, on threads of their own.
TEST_F(ShowProcess, PlaysAfterTheDialogUnderXvfb) {
  // Without xvfb-run and xdotool on the PATH this test fails rather than being skipped.
  ASSERT_EQ(RunCommand("command -v xvfb-run xdotool >/dev/null").status, 0)
      << "needs xvfb and xdotool (scripts/install-deps.sh test)";
  WriteShowData(folder_, Data::kComplete);
  // The script redirects the show's stderr into stderr.txt inside the folder, which the failure
  // messages below read back.
  std::ofstream(folder_ / "play.sh")
      << "#!/bin/sh\nexec " KESTREL_BINARY " --window --mute --start 145000 2>stderr.txt\n";
  fs::permissions(folder_ / "play.sh", fs::perms::owner_exec, fs::perm_options::add);
  // The server number is 105 + (pid mod 400) * 10, so it falls between 105 and 4095 in steps of
  // 10, which spreads parallel test processes apart; -a still lets xvfb-run look for a free
  // number, and timeout 120 bounds the whole run.
  const std::string command = "cd '" + folder_.string() + "' && timeout 120 xvfb-run -a -n " +
                              std::to_string(105 + getpid() % 400 * 10) +
                              " -s '-screen 0 800x600x24 -noreset' " DIALOG_KEYS
                              " ./play.sh Return";
  CommandOutcome run = RunCommand(command);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "exit 0\n") << ReadFile(folder_ / "stderr.txt");
  EXPECT_FALSE(fs::exists(folder_ / "error.txt")) << ReadFile(folder_ / "error.txt");
}

TEST_F(ShowProcess, MissingImageIsARuntimeErrorNamingTheFile) {
  WriteShowData(folder_, Data::kNoLogo1);
  Result r = RunKestrel(folder_, {"--no-dialog", "--window", "--mute"});
  EXPECT_NE(r.status, 0);
  // A status of 128 or more is treated as a crash, so the run must end with an ordinary nonzero
  // exit; the error goes to stderr and no error.txt report is written.
  EXPECT_LT(r.status, 128) << "crashed: " << r.err;
  EXPECT_EQ(r.err.rfind("Runtime error ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("data/logo1.hwl"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(folder_ / "error.txt"));
}

TEST_F(ShowProcess, UsageErrorIsOneLineAndStatusTwo) {
  // The folder is created empty: the usage error must come before any show data is needed, and it
  // exits 2 rather than the 1 of a report.
  fs::create_directories(folder_);
  Result r = RunKestrel(folder_, {"--size", "0x480"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(ShowProcess, ScreenshotsAreRepeatable) {
  WriteShowData(folder_, Data::kComplete);
  const std::vector<std::string> args = {"--screenshot", "0,100",   "--out",  "shots",
                                         "--size",       "160x120", "--seed", "7"};
  // Two runs with the same seed and size must produce byte-identical PNG files, which covers the
  // encoding as well as the pixels.
  ASSERT_EQ(RunKestrel(folder_, args).status, 0);
  std::string first = ReadFile(folder_ / "shots/frame_100.png");
  ASSERT_EQ(RunKestrel(folder_, args).status, 0);
  EXPECT_EQ(ReadFile(folder_ / "shots/frame_100.png"), first);

  Image image;
  ASSERT_EQ(ReadImageFile((folder_ / "shots/frame_0.png").string(), &image), "");
  EXPECT_EQ(image.width, 160);
  EXPECT_EQ(image.height, 120);
  // The show's dark green clear colour shows somewhere: the frame was drawn.
  bool background = false;
  // The loop steps by the image's channel count, and the i + 2 bound keeps the three-byte read
  // inside the buffer; a single matching pixel is enough to set the flag.
  for (size_t i = 0; i + 2 < image.bytes.size(); i += image.channels)
    background |= image.bytes[i] == 3 && image.bytes[i + 1] == 76 && image.bytes[i + 2] == 5;
  EXPECT_TRUE(background);
}

}  // namespace
