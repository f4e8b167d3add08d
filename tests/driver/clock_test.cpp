// The show's track that cannot play ends the show through the report, with
// error.txt in the current folder, whichever clock starts it.
#include "clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "content.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder named by process number, holding the folder the track's path
// needs, so the track can be missing or replaced by text.
class TrackReport : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kestrel_track_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / fs::path(ShowFilePath(kShowTrack)).parent_path());
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Report() {
    std::ifstream in(folder_ / "error.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
};

TEST_F(TrackReport, NamesFmodAndTheProblem) {
  const struct {
    const char* content;  // nullptr: no track at all
    const char* message;
  } cases[] = {{nullptr, "File not found"}, {"not a track\n", "Unknown file format"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove(folder_ / "error.txt");
    // Removing the track and the report before each case keeps one case's files from reaching the
    // next; the first case thus finds no track at all.
    fs::remove(folder_ / ShowFilePath(kShowTrack));
    if (c.content) std::ofstream(folder_ / ShowFilePath(kShowTrack)) << c.content;
    // EXPECT_EXIT runs the block in a child process, so its chdir moves only the child, whose
    // error.txt then lands in folder_; the clock must end the child with status 1.
    EXPECT_EXIT(
        {
          if (chdir(folder_.c_str()) == 0) MusicClock(0, false).start();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Report(),
              std::string("Sorry, but the following module had something to say:\r\n\r\nFMOD\r\n") +
                  c.message + "\r\n");
  }
}

}  // namespace
