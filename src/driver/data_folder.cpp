/*
 * Picks the folder the show's files are read from and hands it on. FindDataFolder does the
 * choosing: it tries the environment's folder, then data/ in the current folder, then a folder
 * found from the executable's own directory. It returns either a folder, or the places it tried so
 * they can go in a report. ChooseDataFolder feeds it the environment and /proc/self/exe, then
 * either gives the folder to UseShowDataFolder or ends with a fatal report.
 */
#include "data_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "content.h"
#include "report.h"

namespace {

namespace fs = std::filesystem;

bool HoldsShowFiles(const std::string& folder) {
  for (const ShowFile& file : kShowFiles) {
    struct stat info;
    // One regular file of the table is enough; stat follows links, and an entry that is a
    // directory does not count.
    if (stat((folder + "/" + file.name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
  }
  return false;
}

// Not normalised: "link/.." must stay where the file system takes it.
std::string Absolute(const std::string& folder) {
  std::error_code error;
  fs::path path = fs::absolute(folder, error);
  // When the absolute path cannot be found, the name is kept as given rather than left empty.
  return error ? folder : path.string();
}

}  // namespace

DataFolderChoice FindDataFolder(const char* environment, const std::string& executable) {
  if (environment && *environment) {
    // Absolute, so the track's path cannot read as an option or a protocol
    // to ffmpeg.
    if (HoldsShowFiles(environment)) return {Absolute(environment), ""};
    // A set variable that fails ends the search here; the other places are not tried.
    return {"", Absolute(environment) + " (KESTREL_DATA)"};
  }
  if (HoldsShowFiles("data")) return {"data", ""};
  std::string looked = Absolute("data") + " (current folder)";
  if (executable.empty()) return {"", looked + "; the installed folder is unknown"};
  const std::string installed =
      (fs::path(executable).parent_path() / KESTREL_DATA_FROM_BIN).lexically_normal().string();
  if (HoldsShowFiles(installed)) return {installed, ""};
  return {"", looked + " or " + installed + " (installed)"};
}

void ChooseDataFolder() {
  std::error_code error;
  // When the link cannot be read, an empty executable is passed, so only the first two places are
  // tried.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  const DataFolderChoice choice =
      FindDataFolder(std::getenv("KESTREL_DATA"), error ? "" : executable.string());
  if (choice.folder.empty())
    ReportFatal("Data", ("none of the show's files in " + choice.looked).c_str());
  UseShowDataFolder(choice.folder);
}
