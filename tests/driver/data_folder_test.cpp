// Where the show finds its files: a table of the places present (KESTREL_DATA,
// data/ in the current folder, the installed folder beside the executable),
// then the real binary with no place at all and with KESTREL_DATA.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content.h"
#include "data_folder.h"
#include "headless_run.h"

namespace {

namespace fs = std::filesystem;

// What Fill puts in a place: nothing, one of the show's files, only a foreign file, or folders
// bearing each show file's name, which must not count as files.
enum Holds { kNothing, kShowFile, kOtherFile, kFolderNamedLikeAFile };

struct DataCase {
  const char* name;
  Holds environment;  // the folder KESTREL_DATA names
  bool setEnvironment;
  Holds current;    // ./data
  Holds installed;  // <prefix>/share/kestrel/data, the executable being <prefix>/bin/kestrel
  bool knowExecutable;
  const char* chosen;               // "env", "data", "installed" or "" for none
  std::vector<const char*> looked;  // in the report when none: the places named
};

// When KESTREL_DATA is set it is the only place asked: its folder without show files gives no
// choice, even though ./data and the installed folder hold them.
const DataCase kCases[] = {
    {"environment_wins", kShowFile, true, kShowFile, kShowFile, true, "env", {}},
    {"environment_alone_is_asked",
     kNothing,
     true,
     kShowFile,
     kShowFile,
     true,
     "",
     {"env", "(KESTREL_DATA)"}},
    {"environment_with_other_files", kOtherFile, true, kShowFile, kShowFile, true, "", {"env"}},
    {"current_folder", kNothing, false, kShowFile, kShowFile, true, "data", {}},
    {"current_folder_without_installed", kNothing, false, kShowFile, kNothing, false, "data", {}},
    {"installed", kNothing, false, kNothing, kShowFile, true, "installed", {}},
    {"installed_past_a_foreign_data",
     kNothing,
     false,
     kOtherFile,
     kShowFile,
     true,
     "installed",
     {}},
    {"installed_past_folders_named_like_files",
     kNothing,
     false,
     kFolderNamedLikeAFile,
     kShowFile,
     true,
     "installed",
     {}},
    {"none",
     kNothing,
     false,
     kOtherFile,
     kOtherFile,
     true,
     "",
     {"cwd/data (current folder)", "prefix/share/kestrel/data (installed)"}},
    {"none_without_executable",
     kNothing,
     false,
     kNothing,
     kShowFile,
     false,
     "",
     {"cwd/data (current folder)", "installed folder is unknown"}},
};

void PrintTo(const DataCase& c, std::ostream* out) { *out << c.name; }

// Each test runs in a pid-named root whose cwd/ is made the current folder; TearDown returns to
// the earlier folder before removing the root it stands in.
class DataFolderTest : public testing::TestWithParam<DataCase> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kestrel_data_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "cwd");
    before_ = fs::current_path();
    fs::current_path(root_ / "cwd");
  }
  void TearDown() override {
    fs::current_path(before_);
    fs::remove_all(root_);
  }
  void Fill(const fs::path& folder, Holds holds) {
    if (holds == kNothing) return;
    fs::create_directories(folder);
    // One show file is enough for a place to count as holding the show's files, as the
    // current_folder and installed cases rely on.
    if (holds == kShowFile) std::ofstream(folder / kShowFiles[3].name) << "x";
    if (holds == kOtherFile) std::ofstream(folder / "notes.txt") << "x";
    if (holds == kFolderNamedLikeAFile)
      for (const ShowFile& file : kShowFiles) fs::create_directory(folder / file.name);
  }
  fs::path root_, before_;
};

TEST_P(DataFolderTest, ChoosesTheFirstPlaceThatHoldsTheShowsFiles) {
  const DataCase& c = GetParam();
  Fill(root_ / "env", c.environment);
  Fill(root_ / "cwd/data", c.current);
  Fill(root_ / "prefix/share/kestrel/data", c.installed);
  const std::string environment = (root_ / "env").string();
  const std::string executable = c.knowExecutable ? (root_ / "prefix/bin/kestrel").string() : "";
  // An unknown executable is passed as an empty path, which leaves the installed folder out of the
  // search even when it holds a show file.
  const DataFolderChoice choice =
      FindDataFolder(c.setEnvironment ? environment.c_str() : nullptr, executable);
  // The case's label becomes the expected path: env and installed expand under root_, while data
  // stays relative and an empty label means no folder was chosen.
  const std::string chosen = std::string(c.chosen) == "env" ? environment
                             : std::string(c.chosen) == "installed"
                                 ? (root_ / "prefix/share/kestrel/data").string()
                                 : c.chosen;
  EXPECT_EQ(choice.folder, chosen);
  if (!choice.folder.empty()) {
    // The files open where the table's paths say.
    UseShowDataFolder(choice.folder);
    EXPECT_EQ(ShowFilePath(kShowFiles[3]), choice.folder + "/" + kShowFiles[3].name);
    // UseShowDataFolder sets a folder that later tests share, so it is put back to data before
    // returning.
    UseShowDataFolder("data");
    return;
  }
  for (const char* place : c.looked) {
    std::string named = place;
    // Places beginning with env, cwd or prefix name folders under root_; other entries, such as
    // (KESTREL_DATA), are looked for verbatim in the report.
    if (named.rfind("env", 0) == 0 || named.rfind("cwd", 0) == 0 || named.rfind("prefix", 0) == 0)
      named = (root_ / named).string();
    EXPECT_NE(choice.looked.find(named), std::string::npos) << choice.looked << "\nlacks " << named;
  }
}

// An empty KESTREL_DATA counts as unset.
TEST_F(DataFolderTest, EmptyEnvironmentIsUnset) {
  Fill(root_ / "cwd/data", kShowFile);
  // With no environment and no executable, ./data is found and reported as the relative path data.
  EXPECT_EQ(FindDataFolder("", "").folder, "data");
}

// A capture hands the track's path to ffmpeg: "x:" would read as a protocol.
TEST_F(DataFolderTest, RelativeEnvironmentBecomesAbsolute) {
  Fill(root_ / "cwd/x:", kShowFile);
  EXPECT_EQ(FindDataFolder("x:", "").folder, (root_ / "cwd/x:").string());
  // A path with dot parts need not come back normalised, so after checking it is absolute it is
  // compared by equivalence.
  const std::string dotted = FindDataFolder("./x:/../x:", "").folder;
  EXPECT_TRUE(fs::path(dotted).is_absolute()) << dotted;
  EXPECT_TRUE(fs::equivalent(dotted, root_ / "cwd/x:")) << dotted;
}

// Each instance is named after its case, for example
// Places/DataFolderTest.ChoosesTheFirstPlaceThatHoldsTheShowsFiles/none.
INSTANTIATE_TEST_SUITE_P(Places, DataFolderTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DataCase>& info) {
                           return info.param.name;
                         });

// A small muted window starting at 145000 ms, so the real binary has only a short stretch of the
// show left to play.
const std::vector<std::string> kShortShow = {"--no-dialog", "--window", "--mute", "--size",
                                             "64x48",       "--start",  "145000"};

// From a folder with no data/, with the build's executable (nothing installed
// beside it): one report naming both places, before any window opens.
TEST_F(DataFolderTest, TheShowSaysWhereItLookedWhenNoPlaceHasTheFiles) {
  const HeadlessRun run = RunHeadless(KESTREL_BINARY, root_ / "cwd", kShortShow);
  EXPECT_EQ(run.status, 1) << run.err;
  // The installed place is derived from the executable's folder as ../share/kestrel/data,
  // normalised lexically to match the report's text.
  const std::string installed = (fs::path(KESTREL_BINARY).parent_path() / "../share/kestrel/data")
                                    .lexically_normal()
                                    .string();
  EXPECT_EQ(run.err, "kestrel: Data: none of the show's files in " + (root_ / "cwd/data").string() +
                         " (current folder) or " + installed + " (installed)\n");
}

TEST_F(DataFolderTest, TheShowPlaysFromKestrelDataInAnyFolder) {
  // The run gets KESTREL_DATA set to the repository's data folder, which lets the show play from
  // cwd with nothing written to stderr.
  const HeadlessRun run = RunHeadless(KESTREL_BINARY, root_ / "cwd", kShortShow,
                                      {std::string("KESTREL_DATA=") + KESTREL_DATA});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

}  // namespace
