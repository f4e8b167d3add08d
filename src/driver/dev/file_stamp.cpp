/*
 * Records a file's identity, size and modification time, and compares two such records, for the
 * polling way of telling a finished save.
 */
#include "file_stamp.h"

#include <sys/stat.h>

FileStamp StampFile(const std::string& path) {
  struct stat info;
  // A missing file gives a zeroed stamp with exists false, so two looks at a missing file compare
  // equal.
  if (stat(path.c_str(), &info) != 0) return {};
  return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

bool SettledSave(const FileStamp& loaded, const FileStamp& polled, const FileStamp& now) {
  // E.g. loaded A, polled B, now B: written, then still for a poll, so a save; now C differs from
  // polled, so it is still being written.
  return now.exists && SameStamp(now, polled) && !SameStamp(now, loaded);
}
