// data_folder.h - where the show's files are, chosen once at start:
//   1. $KESTREL_DATA when set (and then only there);
//   2. data/ in the current folder when it holds any file of the table, so a
//      maker's edited copy wins over an installed one;
//   3. the installed folder found from the executable's own path
//      (<bindir>/../share/kestrel/data under any prefix), so an installed or
//      unpacked package runs from any folder.
// A folder holding some of the files but not all is still chosen: the
// missing ones get their own report when they are opened.
#pragma once

#include <string>

struct DataFolderChoice {
  std::string folder;  // as ShowFilePath takes it; "" when no place had the files
  std::string looked;  // the places tried, for the report
};

// `environment` is $KESTREL_DATA (null or "" when unset); `executable` the
// program's path ("" when unknown).
DataFolderChoice FindDataFolder(const char* environment, const std::string& executable);

// Finds the folder for this run and hands it to UseShowDataFolder, or ends
// with a fatal report naming the places looked in.
void ChooseDataFolder();
