// output_file.cpp - a temporary file beside the target, renamed over it once
// it is whole.
#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "temp_files.h"

namespace {

constexpr int kMaxLinks = 40;     // the kernel's own limit for one path
constexpr size_t kNameMax = 255;  // bytes in one name on Linux file systems
constexpr size_t kProgramMax = 32;
constexpr int kNameTries = 100;

std::string Reason(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// "a/b" -> "a/", "/b" -> "/", "b" -> "".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

struct Target {
  std::string path;  // where symbolic links end
  bool exists;
  struct stat info;  // when it exists
};

// Where `path` leads, symbolic links followed; "" or why it takes no output.
std::string FindTarget(const std::string& path, Target* target) {
  if (path.empty()) return Reason("cannot create", ENOENT);
  target->path = path;
  // Anything but a file is written through the name as given: the links of
  // /dev/stdout end in names that are no paths.
  if (stat(path.c_str(), &target->info) == 0 && !S_ISREG(target->info.st_mode)) {
    target->exists = true;
    if (S_ISDIR(target->info.st_mode)) return "is a directory";
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      return Reason("cannot write", errno);
    return "";
  }
  for (int links = 0;; ++links) {
    // Whatever keeps lstat from seeing a file, creating one says best.
    target->exists = lstat(target->path.c_str(), &target->info) == 0;
    if (!target->exists || !S_ISLNK(target->info.st_mode)) break;
    if (links == kMaxLinks) return Reason("cannot create", ELOOP);
    std::vector<char> text(PATH_MAX);
    ssize_t n = readlink(target->path.c_str(), text.data(), text.size());
    if (n < 0) return Reason("cannot create", errno);
    if (static_cast<size_t>(n) == text.size()) return Reason("cannot create", ENAMETOOLONG);
    std::string link(text.data(), static_cast<size_t>(n));
    target->path = link[0] == '/' ? link : FolderOf(target->path) + link;
  }
  if (!target->exists && target->path.back() == '/') return "is a directory";
  if (target->exists && faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0)
    return Reason("cannot write", errno);
  return "";
}

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// ".<name>.<program>-partial-XXXXXX" in the target's folder, the name cut so
// that the whole stays one valid name. O_EXCL makes it ours; the letters only
// make a clash unlikely.
std::string TempName(const std::string& target) {
  static std::atomic<uint64_t> count;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string folder = FolderOf(target);
  std::string tail = ".";
  tail.append(program_invocation_short_name, 0, kProgramMax).append("-partial-");
  const size_t room = kNameMax - 1 - tail.size() - 6;
  uint64_t bits =
      Mix(count.fetch_add(1) ^ static_cast<uint64_t>(getpid()) << 40 ^
          static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string name = folder;
  name.append(".").append(target, folder.size(), room).append(tail);
  for (int i = 0; i < 6; ++i, bits /= sizeof kLetters - 1)
    name += kLetters[bits % (sizeof kLetters - 1)];
  return name;
}

// 0 or the errno of the first write that failed.
int WriteAll(int fd, std::initializer_list<OutputBytes> pieces) {
  for (const OutputBytes& piece : pieces) {
    const char* at = static_cast<const char*>(piece.data);
    for (size_t left = piece.size; left > 0;) {
      ssize_t n = write(fd, at, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return EIO;
      at += n;
      left -= static_cast<size_t>(n);
    }
  }
  return 0;
}

std::string WriteInPlace(const std::string& path, std::initializer_list<OutputBytes> pieces) {
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Reason("cannot write", errno);
  int error = WriteAll(fd, pieces);
  if (close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? "" : Reason("write failed", error);
}

// The new name is on the disk only once its folder is. The file is in place
// by now whatever this says, so it cannot fail the write.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string WriteOutputFile(const std::string& path, std::initializer_list<OutputBytes> pieces,
                            OutputSync sync) {
  Target target;
  std::string problem = FindTarget(path, &target);
  if (!problem.empty()) return problem;
  if (target.exists && !S_ISREG(target.info.st_mode)) return WriteInPlace(target.path, pieces);
  std::string temp;
  int ticket = -1, fd = -1;
  for (int i = 0; i < kNameTries && fd < 0; ++i) {
    temp = TempName(target.path);
    fd = CreateTempFile(temp.c_str(), &ticket);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Reason(target.exists ? "cannot replace" : "cannot create", errno);
  // The old file's permission bits go to its successor. A file system
  // without them (FAT) refuses, and the bytes matter more than the bits.
  if (target.exists) fchmod(fd, target.info.st_mode & 0777);
  int error = WriteAll(fd, pieces);
  if (error == 0 && sync == OutputSync::kDurable && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), target.path.c_str()) != 0) error = errno;
  if (error != 0) unlink(temp.c_str());
  UnlistTempFile(ticket);
  if (error != 0) return Reason("write failed", error);
  if (sync == OutputSync::kDurable) SyncFolder(FolderOf(target.path));
  return "";
}

std::string CheckOutputTarget(const std::string& path) {
  Target target;
  return FindTarget(path, &target);
}

std::string PlaceOutputFile(const std::string& temp, const std::string& path) {
  Target target;
  std::string problem = FindTarget(path, &target);
  if (!problem.empty()) return problem;
  // Renaming over a device would replace the device itself.
  if (target.exists && !S_ISREG(target.info.st_mode)) return "not a regular file";
  if (target.exists) chmod(temp.c_str(), target.info.st_mode & 0777);
  if (rename(temp.c_str(), target.path.c_str()) != 0) return Reason("write failed", errno);
  return "";
}
