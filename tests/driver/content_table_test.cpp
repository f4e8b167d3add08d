// The table of the show's files against the repository's data/: a file the
// table misses would be loaded by nothing and damaged by no bad-input case.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "content.h"

namespace {

TEST(ContentTable, ListsEachFileOfDataOnceAndTheTrackLast) {
  std::set<std::string> listed, present;
  for (const ShowFile& file : kShowFiles) {
    EXPECT_TRUE(listed.insert(file.name).second) << file.name << " listed twice";
    EXPECT_EQ(file.kind == ShowFileKind::kTrack, &file == &kShowTrack) << file.name;
  }
  for (const auto& entry : std::filesystem::directory_iterator(KESTREL_DATA))
    present.insert(entry.path().filename().string());
  EXPECT_EQ(listed, present);
}

}  // namespace
