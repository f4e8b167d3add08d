// fuzz_file.h - hands a fuzz input to a reader that takes a file name: the
// bytes go to one temporary file per process (in $TMPDIR, else /tmp), which
// is overwritten for each input and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const char* FuzzFile(const uint8_t* data, size_t size) {
  static std::string path;
  if (path.empty()) {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir && *dir ? dir : "/tmp") + "/kestrel-fuzz-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { unlink(path.c_str()); });
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
  return path.c_str();
}
