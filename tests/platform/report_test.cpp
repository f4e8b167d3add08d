#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "report.h"

namespace {

namespace fs = std::filesystem;

// Each case runs in a folder of its own, as the show runs in its data folder.
class ReportTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("kestrel_report_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  static std::string ReadAll(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path folder_, previous_;
};

TEST_F(ReportTest, WritesFourCrLfLinesAndExitsWithOne) {
  std::ofstream("error.txt") << "an older, longer report that must not survive in part\n";
  EXPECT_EXIT(ReportFatal("emkTexture", "Could not load Texture"), testing::ExitedWithCode(1),
              "^kestrel: emkTexture: Could not load Texture\n$");
  EXPECT_EQ(ReadAll("error.txt"),
            "Sorry, but the following module had something to say:\r\n\r\n"
            "emkTexture\r\nCould not load Texture\r\n");
}

TEST_F(ReportTest, UnwritableReportFileStillEndsTheProcess) {
  fs::create_directory("error.txt");  // cannot be opened as a file, even by root
  EXPECT_EXIT(ReportFatal("FMOD", "File not found"), testing::ExitedWithCode(1),
              "^kestrel: FMOD: File not found\n$");
  EXPECT_TRUE(fs::is_directory("error.txt"));
}

void ThrowOutOfRange() { throw std::runtime_error("out of range"); }

// Nothing catches it: the exception leaves a noexcept function.
void Unhandled() noexcept {
  InstallRuntimeErrorHandlers();
  ThrowOutOfRange();
}

struct FaultCase {
  const char* name;
  void (*fault)();
  int code;
  const char* line;  // what stderr must show
};

const FaultCase kFaults[] = {
    {"missing file", [] { RuntimeError(2, "data/logo1.hwl: cannot open"); }, 2,
     "^Runtime error 2 at 0x[0-9A-F]+: data/logo1.hwl: cannot open\n$"},
    {"unhandled exception", Unhandled, 217, "^Runtime error 217 at 0x[0-9A-F]+: out of range\n$"},
    {"access violation",
     [] {
       InstallRuntimeErrorHandlers();
       raise(SIGSEGV);
     },
#ifdef KESTREL_SANITIZE
     1, "AddressSanitizer: SEGV"},
#else
     216, "^Runtime error 216 at 0x[0-9A-F]+: access violation\n$"},
#endif
    {"abort",
     [] {
       InstallRuntimeErrorHandlers();
       abort();
     },
     217, "^Runtime error 217 at 0x[0-9A-F]+: abort\n$"},
};

TEST_F(ReportTest, RuntimeErrorsPrintOneLineAndWriteNoReport) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.fault(), testing::ExitedWithCode(c.code), c.line);
    EXPECT_FALSE(fs::exists("error.txt"));
  }
}

// Both ways out release the screen, through what the driver set, after their line.
TEST_F(ReportTest, BothWaysOutReleaseTheScreen) {
  const auto release = [] { std::fputs("screen released\n", stderr); };
  EXPECT_EXIT(
      {
        SetScreenRelease(release);
        ReportFatal("emkTexture", "Could not load Texture");
      },
      testing::ExitedWithCode(1),
      "^kestrel: emkTexture: Could not load Texture\nscreen released\n$");
  EXPECT_EXIT(
      {
        SetScreenRelease(release);
        RuntimeError(2, "data/logo1.hwl: cannot open");
      },
      testing::ExitedWithCode(2),
      "^Runtime error 2 at 0x[0-9A-F]+: data/logo1.hwl: cannot open\nscreen released\n$");
}

}  // namespace
