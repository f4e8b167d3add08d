// The temporary files being written go with the process when a signal or
// exit() ends it, unless the program handles that signal itself.
#include "temp_files.h"

#include "in_child.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

class TempFiles : public testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::TempDir() + "temp_files_" + std::to_string(getpid()) + ".partial";
    fs::remove(path_);
  }
  void TearDown() override { fs::remove(path_); }

  // In a child: creates and lists the file, then does `end`.
  int Run(const std::function<void()>& end) {
    return InChild([&] {
      int ticket = -1;
      int fd = CreateTempFile(path_.c_str(), &ticket);
      if (fd < 0 || ticket < 0 || write(fd, "part", 4) != 4) return 100;
      end();
      return 0;
    });
  }

  std::string path_;
};

TEST_F(TempFiles, EndingSignalsRemoveThem) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal));
    int status = Run([&] { raise(signal); });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(fs::exists(path_));
  }
}

TEST_F(TempFiles, ExitRemovesThem) {
  int status = Run([] { std::exit(3); });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TempFiles, AfterSigkillOnlyTheyAreLeft) {
  int status = Run([] { raise(SIGKILL); });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_TRUE(fs::exists(path_));
}

// A program that handles SIGTERM itself (the capture stops after its frame)
// keeps its handler, and its own way of ending.
TEST_F(TempFiles, AProgramsOwnHandlerStays) {
  static volatile sig_atomic_t caught;
  int status = InChild([&] {
    signal(SIGTERM, [](int) { caught = 1; });
    int ticket = -1;
    if (CreateTempFile(path_.c_str(), &ticket) < 0) return 100;
    raise(SIGTERM);
    if (!caught || !fs::exists(path_)) return 101;
    UnlistTempFile(ticket);
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(fs::exists(path_));
}

// Once renamed into place, the name may hold someone else's file.
TEST_F(TempFiles, UnlistedOnesStay) {
  int status = Run([&] {
    int ticket = -1;
    std::string other = path_ + "2";
    if (CreateTempFile(other.c_str(), &ticket) < 0) return;
    UnlistTempFile(ticket);
    raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_TRUE(fs::exists(path_ + "2"));
  fs::remove(path_ + "2");
}

TEST_F(TempFiles, ANameTakenIsRefused) {
  std::ofstream(path_) << "someone else's";
  int ticket = 7;
  EXPECT_LT(CreateTempFile(path_.c_str(), &ticket), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ticket, -1);
}

}  // namespace
