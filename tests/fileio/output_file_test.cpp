// Output files: what each kind of target becomes, what a failure leaves (the
// old file, byte for byte, and no temporary file), the mode, the temporary
// name, and a full disk made without privileges by a file-size limit.
#include "output_file.h"

#include "in_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Written before the failure cases and compared byte for byte afterwards.
const std::string kOld = "the old file, which a failure must leave as it is\n";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file; a missing file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Write(const std::string& path, const std::string& bytes,
                  OutputSync sync = OutputSync::kNone) {
  // Passes the bytes as a single piece.
  return WriteOutputFile(path, {{bytes.data(), bytes.size()}}, sync);
}

class OutputFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep folders of parallel runs apart. chdir lets relative
    // targets land inside the folder.
    folder_ = fs::path(testing::TempDir()) /
              ("fileio_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run under the same name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    // Leaves the folder before deleting it; if that fails the folder is kept.
    if (chdir("/") == 0) fs::remove_all(folder_);
  }

  // Every name in the folder, those below its folders as "folder/name",
  // symbolic links marked "@".
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
      names.insert(entry.path().lexically_relative(folder_).string() +
                   (entry.is_symlink() ? "@" : ""));
    return names;
  }

  fs::path folder_;
};

TEST_F(OutputFile, EachKindOfTarget) {
  const std::string fresh(70000, 'n');
  struct Case {
    const char* name;
    std::function<void()> before;
    std::string target, error;
    std::string file;  // whose bytes are checked: fresh ones on success, else kOld
    std::set<std::string> after;
  };
  auto none = [] {};
  auto old = [] { WriteFile("out.bin", kOld); };
  // Each case gives a setup, a target, the expected error ("" for success), a file whose bytes are
  // checked and every name expected afterwards. Writing follows links, even a chain or a dangling
  // one, to the file they end at, and keeps the links. A trailing slash is reported as a directory
  // even when nothing exists there.
  const Case cases[] = {
      {"new file", none, "out.bin", "", "out.bin", {"out.bin"}},
      {"old file", old, "out.bin", "", "out.bin", {"out.bin"}},
      {"missing folder", none, "none/out.bin", "cannot create: No such file or directory", "", {}},
      {"under a file",
       [] { WriteFile("plain", kOld); },
       "plain/out.bin",
       "cannot create: Not a directory",
       "plain",
       {"plain"}},
      {"folder", [] { fs::create_directory("dir"); }, "dir", "is a directory", "", {"dir"}},
      {"folder with a slash",
       [] { fs::create_directory("dir"); },
       "dir/",
       "is a directory",
       "",
       {"dir"}},
      {"missing folder with a slash", none, "none/", "is a directory", "", {}},
      {"link to a file elsewhere",
       [] {
         fs::create_directory("real");
         WriteFile("real/x.bin", kOld);
         fs::create_symlink("real/x.bin", "link.bin");
       },
       "link.bin",
       "",
       "real/x.bin",
       {"link.bin@", "real", "real/x.bin"}},
      {"link to a link",
       [] {
         WriteFile("x.bin", kOld);
         fs::create_symlink("x.bin", "one.bin");
         fs::create_symlink("one.bin", "two.bin");
       },
       "two.bin",
       "",
       "x.bin",
       {"one.bin@", "two.bin@", "x.bin"}},
      {"link to no file",
       [] { fs::create_symlink("made.bin", "link.bin"); },
       "link.bin",
       "",
       "made.bin",
       {"link.bin@", "made.bin"}},
      {"link loop",
       [] {
         fs::create_symlink("b", "a");
         fs::create_symlink("a", "b");
       },
       "a",
       "cannot create: Too many levels of symbolic links",
       "",
       {"a@", "b@"}},
      {"link to a folder",
       [] {
         fs::create_directory("dir");
         fs::create_symlink("dir", "link");
       },
       "link",
       "is a directory",
       "",
       {"dir", "link@"}},
      {"device", none, "/dev/null", "", "", {}},
      {"full device", none, "/dev/full", "write failed: No space left on device", "", {}},
  };
  // Every case runs both without and with durable syncing, with the same outcome.
  for (OutputSync sync : {OutputSync::kNone, OutputSync::kDurable}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (sync == OutputSync::kDurable ? ", durable" : ""));
      // Empties the folder between cases so each setup starts clean.
      for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
      c.before();
      EXPECT_EQ(Write(c.target, fresh, sync), c.error);
      if (!c.file.empty()) {
        EXPECT_EQ(ReadFile(c.file), c.error.empty() ? fresh : kOld);
      }
      // The expected names show that no temporary file is left, success or failure.
      EXPECT_EQ(Names(), c.after);
    }
  }
}

// As /dev/stdout is: a link to /proc/self/fd/N, whose own link names no path.
TEST_F(OutputFile, APipeBehindLinksIsWrittenInPlace) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // The link resolves through /proc to the pipe's write end, which must be written in place rather
  // than replaced.
  fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), "out.ppm");
  EXPECT_EQ(Write("out.ppm", "P6 bytes"), "");
  close(ends[1]);
  char bytes[16] = {};
  // Exactly the 8 bytes of "P6 bytes" come through the pipe.
  EXPECT_EQ(read(ends[0], bytes, sizeof bytes), 8);
  EXPECT_STREQ(bytes, "P6 bytes");
  close(ends[0]);
  EXPECT_EQ(Names(), std::set<std::string>{"out.ppm@"});
}

TEST_F(OutputFile, PiecesFollowOneAnother) {
  const std::string head = "P5\n2 1\n255\n", body = "\x01\x02";
  EXPECT_EQ(WriteOutputFile("out.pgm", {{head.data(), head.size()}, {body.data(), body.size()}},
                            OutputSync::kNone),
            "");
  EXPECT_EQ(ReadFile("out.pgm"), head + body);
  // With no pieces, an empty file is still created.
  EXPECT_EQ(WriteOutputFile("empty", {}, OutputSync::kNone), "");
  EXPECT_TRUE(fs::exists("empty"));
  EXPECT_EQ(fs::file_size("empty"), 0u);
}

// A replaced file keeps its permission bits; a new one gets what the umask lets through.
TEST_F(OutputFile, Modes) {
  // umask 027 strips group write and all bits for others: a new file gets 0666 & ~027 = 0640. The
  // kept file's 0604 survives even though the umask would strip its read-by-others bit.
  mode_t mask = umask(027);
  WriteFile("kept.bin", kOld);
  fs::permissions("kept.bin", fs::perms(0604));
  EXPECT_EQ(Write("kept.bin", "new"), "");
  EXPECT_EQ(Write("new.bin", "new"), "");
  umask(mask);
  struct stat kept, fresh;
  ASSERT_EQ(stat("kept.bin", &kept), 0);
  ASSERT_EQ(stat("new.bin", &fresh), 0);
  EXPECT_EQ(kept.st_mode & 07777, 0604u);
  EXPECT_EQ(fresh.st_mode & 07777, 0640u);
}

TEST_F(OutputFile, AFileTheWriterMayNotWriteIsRefused) {
  // Root passes permission checks, so the refusal cannot occur.
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  WriteFile("locked.bin", kOld);
  fs::permissions("locked.bin", fs::perms(0444));
  EXPECT_EQ(Write("locked.bin", "new"), "cannot write: Permission denied");
  // CheckOutputTarget gives the same refusal without writing anything.
  EXPECT_EQ(CheckOutputTarget("locked.bin"), "cannot write: Permission denied");
  EXPECT_EQ(ReadFile("locked.bin"), kOld);
  EXPECT_EQ(Names(), std::set<std::string>{"locked.bin"});
}

// The new file's bytes are written under a hidden name that says what it is,
// and only renamed to the target.
TEST_F(OutputFile, TheTemporaryNameSaysWhatItIs) {
  // Records each create, close-after-write and rename into this folder, in order.
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, ".", IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO), 0);
  // 251 + 4 = 255 characters, the longest single name.
  const std::string longName = std::string(251, 'a') + ".png";
  EXPECT_EQ(Write("out.png", "new"), "");
  EXPECT_EQ(Write(longName, "new"), "");
  std::vector<std::string> seen;
  alignas(inotify_event) char buffer[8192];
  // The watch is non-blocking, so reading stops once no events remain.
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const char* kind = event->mask & IN_CREATE        ? "create "
                         : event->mask & IN_CLOSE_WRITE ? "close "
                                                        : "rename ";
      seen.push_back(kind + std::string(event->name));
      // Each event record is followed by its name of event->len bytes.
      at += sizeof(inotify_event) + event->len;
    }
  close(watch);
  // Two writes, each with three events: create, close, rename.
  ASSERT_EQ(seen.size(), 6u);
  const std::regex temp(R"(\.out\.png\.fileio_tests-partial-[A-Za-z0-9]{6})");
  // Skips the 7 characters of "create ".
  const std::string name = seen[0].substr(7);
  EXPECT_TRUE(std::regex_match(name, temp)) << name;
  EXPECT_EQ(seen[1], "close " + name);
  EXPECT_EQ(seen[2], "rename out.png");
  // A long name is cut to leave room for the rest.
  EXPECT_EQ(seen[3].size(), 7 + 255u) << seen[3];
  EXPECT_EQ(seen[3].substr(7, 201), std::string(".").append(longName, 0, 200));
  EXPECT_EQ(seen[5], "rename " + longName);
}

// A full disk, made without privileges: a file-size limit, with SIGXFSZ
// ignored so the write fails instead of ending the process.
TEST_F(OutputFile, AFullDiskLeavesTheOldFile) {
  // 65536 bytes, far past the 4096-byte limit set in the child.
  const std::string fresh(65536, 'n');
  for (OutputSync sync : {OutputSync::kNone, OutputSync::kDurable}) {
    WriteFile("out.bin", kOld);
    // The limit and the ignored signal apply only in the child, so the test process keeps writing
    // normally.
    int status = InChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      // The child exits 0 only when the error text matches exactly.
      return Write("out.bin", fresh, sync) == "write failed: File too large" ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile("out.bin"), kOld);
    EXPECT_EQ(Names(), std::set<std::string>{"out.bin"});
  }
}

TEST_F(OutputFile, PlacesAFileAnotherProgramWrote) {
  WriteFile("old.mp4", kOld);
  fs::permissions("old.mp4", fs::perms(0600));
  WriteFile("old.mp4.part", "video");
  // PlaceOutputFile moves a finished file onto the target, keeping the target's permission bits.
  EXPECT_EQ(PlaceOutputFile("old.mp4.part", "old.mp4"), "");
  EXPECT_EQ(ReadFile("old.mp4"), "video");
  EXPECT_EQ(fs::status("old.mp4").permissions(), fs::perms(0600));

  fs::create_directory("real");
  fs::create_symlink("real/x.mp4", "link.mp4");
  WriteFile("link.mp4.part", "video");
  // A link target is followed: the real file receives the bytes and the link stays.
  EXPECT_EQ(PlaceOutputFile("link.mp4.part", "link.mp4"), "");
  EXPECT_EQ(ReadFile("real/x.mp4"), "video");
  EXPECT_TRUE(fs::is_symlink("link.mp4"));

  fs::create_directory("dir");
  WriteFile("dir.part", "video");
  EXPECT_EQ(CheckOutputTarget("dir"), "is a directory");
  EXPECT_EQ(PlaceOutputFile("dir.part", "dir"), "is a directory");
  // A device is refused here, although WriteOutputFile writes one in place.
  EXPECT_EQ(PlaceOutputFile("dir.part", "/dev/null"), "not a regular file");
  // After a refused placement the source file is still there, unchanged.
  EXPECT_EQ(ReadFile("dir.part"), "video");
  // A missing source is reported as a write failure.
  EXPECT_EQ(PlaceOutputFile("none.part", "x.mp4"), "write failed: No such file or directory");
  EXPECT_EQ(CheckOutputTarget("new.mp4"), "");
}

}  // namespace
