// The maker's mode's polling: a file still being written is no save; one that
// has held still since the last look and is not the file loaded is, whether
// saved in place or renamed over the name.
#include "file_stamp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(FileStamp, APollSeesASaveOnceItHasHeldStill) {
  const std::string path = testing::TempDir() + "file_stamp_" + std::to_string(getpid());
  const std::string other = path + ".new";
  std::ofstream(path) << "loaded";
  const FileStamp loaded = StampFile(path);
  FileStamp polled = loaded;
  // One poll: whether `path` counts as saved, then what it saw.
  auto poll = [&] {
    FileStamp now = StampFile(path);
    bool saved = SettledSave(loaded, polled, now);
    polled = now;
    return saved;
  };
  EXPECT_FALSE(poll());  // unchanged

  std::ofstream in(path, std::ios::trunc);
  in << "half" << std::flush;
  EXPECT_FALSE(poll());  // changed since the last look: still being written
  in << " and the rest of a longer file" << std::flush;
  EXPECT_FALSE(poll());
  in.close();
  EXPECT_TRUE(poll());  // held still
  EXPECT_TRUE(poll());  // until the reload takes it as loaded

  polled = loaded;
  std::ofstream(other) << "loaded";  // the same size: only the inode tells
  fs::rename(other, path);
  EXPECT_FALSE(poll());
  EXPECT_TRUE(poll());

  fs::remove(path);
  EXPECT_FALSE(poll());
  EXPECT_FALSE(poll());  // a missing file is no save
  EXPECT_FALSE(StampFile(path).exists);
}

}  // namespace
