/*
 * Tests the helpers that look a program up on a colon-separated search path and run a child
 * process fed through a pipe. StartFfmpeg launches the program, WriteToFfmpeg streams bytes into
 * its standard input, and FinishFfmpeg waits for it and reports the last line it wrote to standard
 * error if it fails. The second test reuses one FfmpegPipe, starting it again only after the
 * previous run was finished.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "ffmpeg_pipe.h"

namespace {

namespace fs = std::filesystem;

TEST(FfmpegPipe, FindProgramTakesTheFirstExecutableOnThePath) {
  // The process id in the folder name keeps concurrent test runs apart.
  fs::path root = fs::temp_directory_path() / ("kestrel_path_" + std::to_string(getpid()));
  fs::remove_all(root);
  for (const char* folder : {"plain", "exec", "later"}) fs::create_directories(root / folder);
  // The file exists but lacks execute permission, so the lookup must skip it.
  std::ofstream(root / "plain/tool") << "#!/bin/sh\n";  // not executable
  for (const char* folder : {"exec", "later"}) {
    std::ofstream(root / folder / "tool") << "#!/bin/sh\n";
    fs::permissions(root / folder / "tool", fs::perms::owner_all);
  }
  fs::create_directories(root / "dir/tool");  // a folder of that name is no program
  std::string path = (root / "dir").string() + ":" + (root / "plain").string() + ":" +
                     (root / "exec").string() + ":" + (root / "later").string();
  // The folder named tool and the plain file are both passed over, and exec/tool wins because it
  // comes before later/tool.
  EXPECT_EQ(FindProgram("tool", path.c_str()), (root / "exec/tool").string());
  EXPECT_EQ(FindProgram("tool", (root / "plain").c_str()), "");
  // An empty path and a null path both find nothing.
  EXPECT_EQ(FindProgram("tool", ""), "");
  EXPECT_EQ(FindProgram("tool", nullptr), "");
  fs::remove_all(root);
}

TEST(FfmpegPipe, ReadsEverythingOrReportsItsLastLine) {
  // Four writes of this 1 MiB frame push 4 MiB through the pipe, more than a pipe buffer holds, so
  // the child must keep reading.
  std::vector<uint8_t> frame(1 << 20, 7);
  std::string error;
  FfmpegPipe ffmpeg;
  ASSERT_TRUE(StartFfmpeg(&ffmpeg, "/bin/sh", {"-c", "cat >/dev/null"}, &error)) << error;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(WriteToFfmpeg(&ffmpeg, frame.data(), frame.size()));
  EXPECT_TRUE(FinishFfmpeg(&ffmpeg, &error)) << error;

  // The pipe breaks under the writer: the write fails, kestrel goes on.
  ASSERT_TRUE(StartFfmpeg(&ffmpeg, "/bin/sh",
                          {"-c",
                           "head -c 1000 >/dev/null; echo working; "
                           "echo 'No space left on device' >&2; exit 1"},
                          &error));
  // The child reads only 1000 bytes and exits, so a later write fails once its end of the pipe
  // closes; at most 64 writes are tried.
  bool stopped = false;
  for (int i = 0; i < 64 && !stopped; ++i)
    stopped = !WriteToFfmpeg(&ffmpeg, frame.data(), frame.size());
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(FinishFfmpeg(&ffmpeg, &error));
  // Only the last standard error line is kept, without its newline; "working" went to standard
  // output.
  EXPECT_EQ(error, "No space left on device");

  // A failed launch names the program in the error.
  EXPECT_FALSE(StartFfmpeg(&ffmpeg, "/nonexistent/ffmpeg", {}, &error));
  EXPECT_NE(error.find("/nonexistent/ffmpeg"), std::string::npos) << error;
}

}  // namespace
