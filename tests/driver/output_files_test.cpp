// Every writer of an output file against the real binaries: hwl encode and
// decode, texgen render and compile, kestrel --screenshot, --capture DIR/ and
// a captured video. Over a good old file it writes the new one; on a full disk
// (a file-size limit: no privileges needed), with its folder missing or a
// folder in its place, it ends with status 1 and one line, leaves the old file
// byte for byte and no other file behind. And a large hwl encode killed at
// moments of its write leaves the old file or the new one, both readable.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "headless_run.h"
#include "hwl.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

const std::string kOld = "a good file written before\n";
constexpr rlim_t kFullDisk = 512;  // bytes: less than any output, more than one line

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Noise, which no codec makes small.
std::string Noise(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// Every name in a folder, those below its folders as "folder/name".
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(entry.path().lexically_relative(folder).string());
  return names;
}

enum class Trouble { kNone, kFullDisk, kNoFolder, kFolder };

struct Writer {
  const char* name;
  const char* binary;
  std::vector<std::string> args;  // "OUT" stands for the target
  std::string target;             // without trouble
  const char* program;            // as its messages name it
};

struct OutputCase {
  Writer writer;
  Trouble trouble;
  std::string line;  // the one stderr line, as a regular expression ("": success)
};

const std::vector<std::string> kShort = {"--size", "64x48", "--start", "140000", "--fps", "25"};

std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<OutputCase> Cases() {
  const Writer encode = {"hwl_encode", HWL_BINARY, {"encode", "in.pgm", "OUT"}, "out.hwl", "hwl"};
  const Writer decodePng = {
      "hwl_decode_png", HWL_BINARY, {"decode", "in.hwl", "OUT"}, "out.png", "hwl"};
  const Writer decodePpm = {
      "hwl_decode_ppm", HWL_BINARY, {"decode", "in.hwl", "OUT"}, "out.ppm", "hwl"};
  const Writer render = {"texgen_render",
                         TEXGEN_BINARY,
                         {"render", "in.tex", "OUT", "--size", "64"},
                         "out.png",
                         "texgen"};
  const Writer compile = {
      "texgen_compile", TEXGEN_BINARY, {"compile", "in.txt", "OUT"}, "out.tex", "texgen"};
  const Writer screenshot = {
      "kestrel_screenshot",
      KESTREL_BINARY,
      {"--screenshot", "140008", "--out", "shots", "--size", "64x48", "--start", "140000"},
      "shots/frame_140008.png",
      "kestrel"};
  const Writer frames = {"kestrel_frames", KESTREL_BINARY,
                         Args(kShort, {"--end", "140040", "--capture", "png/"}),
                         "png/frame_000000.png", "kestrel"};
  const Writer video = {"kestrel_video", KESTREL_BINARY,
                        Args(kShort, {"--end", "140080", "--mute", "--capture", "OUT"}), "out.mkv",
                        "kestrel"};
  std::vector<OutputCase> cases;
  for (const Writer& w : {encode, decodePng, decodePpm, render, compile, screenshot, frames}) {
    const std::string at = std::string(w.program) + ": " + w.target + ": ";
    cases.push_back({w, Trouble::kNone, ""});
    cases.push_back({w, Trouble::kFullDisk, at + "write failed: File too large"});
    cases.push_back({w, Trouble::kFolder, at + "is a directory"});
    // kestrel makes the folder of its frames.
    if (w.program != std::string("kestrel"))
      cases.push_back({w, Trouble::kNoFolder,
                       std::string(w.program) + ": none/" + w.target +
                           ": cannot create: No such file or directory"});
  }
  // A folder there takes PNG frames.
  cases.push_back({video, Trouble::kNone, ""});
  cases.push_back(
      {video, Trouble::kFullDisk, "kestrel: out.mkv: ffmpeg failed: .*File too large"});
  cases.push_back(
      {video, Trouble::kNoFolder, "kestrel: none/out.mkv: cannot create: No such file or directory"});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<OutputCase>& info) {
  static const char* const kTrouble[] = {"replaces", "full_disk", "no_folder", "folder"};
  return std::string(info.param.writer.name) + "_" + kTrouble[static_cast<int>(info.param.trouble)];
}

void PrintTo(const OutputCase& c, std::ostream* out) { *out << CaseName({c, 0}); }

class OutputFiles : public testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    folder_ = MakeRunFolder("kestrel_outputs_" + CaseName({GetParam(), 0}), KESTREL_DATA);
    fs::copy_file(fs::path(KESTREL_DATA) / "flare.hwl", folder_ / "in.hwl");
    fs::copy_file(fs::path(KESTREL_DATA) / "bw_one.tex", folder_ / "in.tex");
    WriteFile(folder_ / "in.txt", "stack 0\nsubPlasma(0,8,3,256,true);\n");
    WriteFile(folder_ / "in.pgm", "P5 64 64 255\n" + Noise(64 * 64));
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_P(OutputFiles, WholeOrNotAtAll) {
  const OutputCase& c = GetParam();
  if (std::string(c.writer.name) == "kestrel_video" &&
      RunCommand("command -v ffmpeg >/dev/null").status != 0)
    GTEST_SKIP() << "needs ffmpeg (scripts/install-deps.sh test)";
  const std::string target = (c.trouble == Trouble::kNoFolder ? "none/" : "") + c.writer.target;
  std::vector<std::string> args = c.writer.args;
  for (std::string& a : args)
    if (a == "OUT") a = target;
  const fs::path path = folder_ / target;
  if (c.trouble == Trouble::kFolder) {
    fs::create_directories(path);
  } else if (c.trouble != Trouble::kNoFolder) {
    fs::create_directories(path.parent_path());
    WriteFile(path, kOld);
  }
  const std::set<std::string> before = Names(folder_);

  const HeadlessRun run = RunHeadless(c.writer.binary, folder_, args, {},
                                      c.trouble == Trouble::kFullDisk ? kFullDisk : RLIM_INFINITY);
  std::set<std::string> after = Names(folder_);
  after.erase("stderr.txt");
  EXPECT_EQ(after, before) << run.err;
  if (c.line.empty()) {
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string written = ReadFile(path);
    EXPECT_NE(written, kOld);
    EXPECT_GT(written.size(), kFullDisk);
    return;
  }
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line:\n" << run.err;
  const std::string line = run.err.substr(0, run.err.find('\n'));
  EXPECT_TRUE(std::regex_match(line, std::regex(c.line))) << line << "\ndoes not match: " << c.line;
  if (c.trouble == Trouble::kFullDisk) {
    EXPECT_EQ(ReadFile(path), kOld);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, OutputFiles, testing::ValuesIn(Cases()), CaseName);

// hwl encode of a large image, watched with inotify so each kill lands at a
// known moment of its work: while encoding, once its temporary file exists,
// after its first bytes, once it is closed, once renamed.
class KilledEncode : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kestrel_killed_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    WriteFile(folder_ / "big.ppm", "P6 1024 1024 255\n" + Noise(1024 * 1024 * 3));
    old_ = ReadFile(fs::path(KESTREL_DATA) / "flare.hwl");
    HeadlessRun run = RunHeadless(HWL_BINARY, folder_, {"encode", "big.ppm", "new.hwl"});
    ASSERT_EQ(run.status, 0) << run.err;
    fresh_ = ReadFile(folder_ / "new.hwl");
    fs::remove(folder_ / "new.hwl");
    fs::remove(folder_ / "stderr.txt");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Starts the encode over a good out.hwl, waits for the first event of
  // `mask` on a name `at` accepts, sends `signal`; returns the wait status.
  int EncodeUntil(uint32_t mask, const std::function<bool(const std::string&)>& at, int signal) {
    WriteFile(folder_ / "out.hwl", old_);
    int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(inotify_add_watch(watch, folder_.c_str(), mask), 0);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder_.c_str()) != 0 || !freopen("/dev/null", "w", stderr)) _exit(126);
      execl(HWL_BINARY, HWL_BINARY, "encode", "big.ppm", "out.hwl", static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_TRUE(WaitForEvent(watch, at));
    kill(pid, signal);
    close(watch);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  // False after a minute without one.
  static bool WaitForEvent(int watch, const std::function<bool(const std::string&)>& at) {
    alignas(inotify_event) char buffer[4096];
    for (pollfd ready = {watch, POLLIN, 0}; poll(&ready, 1, 60000) > 0;) {
      ssize_t n = read(watch, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + i);
        if (event->len > 0 && at(event->name)) return true;
        i += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

  // The old file or the new one, readable, under the name; besides it at
  // most `leftovers` temporary files, which are removed.
  void ExpectOldOrNew(size_t leftovers) {
    const std::string bytes = ReadFile(folder_ / "out.hwl");
    EXPECT_TRUE(bytes == old_ || bytes == fresh_) << bytes.size() << " bytes";
    std::vector<uint8_t> pixels;
    HwlHeader header;
    EXPECT_EQ(LoadHwl(pixels, header, (folder_ / "out.hwl").c_str(), true), HwlStatus::kOk);
    std::set<std::string> others = Names(folder_);
    others.erase("big.ppm");
    others.erase("out.hwl");
    EXPECT_LE(others.size(), leftovers);
    for (const std::string& name : others) {
      EXPECT_TRUE(std::regex_match(name, std::regex(R"(\.out\.hwl\.hwl-partial-[A-Za-z0-9]{6})")))
          << name;
      fs::remove(folder_ / name);
    }
  }

  fs::path folder_;
  std::string old_, fresh_;
};

bool IsTemp(const std::string& name) { return name.rfind(".out.hwl.", 0) == 0; }

TEST_F(KilledEncode, LeavesTheOldFileOrTheNew) {
  const struct {
    const char* moment;
    uint32_t mask;
    std::function<bool(const std::string&)> at;
  } moments[] = {
      {"encoding", IN_CLOSE_NOWRITE, [](const std::string& n) { return n == "big.ppm"; }},
      {"temporary file created", IN_CREATE, IsTemp},
      {"first bytes written", IN_MODIFY, IsTemp},
      {"temporary file closed", IN_CLOSE_WRITE, IsTemp},
      {"renamed", IN_MOVED_TO, [](const std::string& n) { return n == "out.hwl"; }},
  };
  for (const auto& m : moments) {
    SCOPED_TRACE(m.moment);
    int status = EncodeUntil(m.mask, m.at, SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    ExpectOldOrNew(1);
  }
  // Ended by SIGINT or SIGTERM while its temporary file exists, it takes
  // that file with it.
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    for (const auto& m : {moments[1], moments[2], moments[3]}) {
      SCOPED_TRACE(m.moment);
      int status = EncodeUntil(m.mask, m.at, signal);
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) == 0))
          << status;
      ExpectOldOrNew(0);
    }
  }
}

}  // namespace
