// file_stamp.h - what a file was when last looked at, so the maker's mode
// can tell a save from a file still being written when it has to poll.
//
// A save by rename makes a new file (another inode); a save in place changes
// the size or the modification time. A file still being written changes
// between two looks; one that has held still since the last poll and differs
// from the one loaded is a save. A writer that pauses longer than a poll in
// the middle of a file cannot be told from one that has finished: only
// inotify's close event can (reload.h).
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

struct FileStamp {
  bool exists;
  dev_t device;
  ino_t inode;
  off_t size;
  struct timespec modified;
};

FileStamp StampFile(const std::string& path);
bool SameStamp(const FileStamp& a, const FileStamp& b);
// True when `now` is a finished save of a file that was `loaded`, the last
// poll having seen `polled`.
bool SettledSave(const FileStamp& loaded, const FileStamp& polled, const FileStamp& now);
