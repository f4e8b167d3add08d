/*
 * Runs ffmpeg as a child process that reads raw frames from a pipe. Its output is kept in a
 * temporary file that is read back only to report a failure. StartFfmpeg must come first, then any
 * number of WriteToFfmpeg calls, then FinishFfmpeg, which closes the pipe, reaps the child and
 * resets the FfmpegPipe to {-1, -1, nullptr}.
 */
#include "ffmpeg_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

// Rereads the log from its start. fgets pieces are joined until a newline, so lines longer than
// 511 characters stay whole, blank lines are skipped, and a last line without a newline still
// counts.
std::string LastLine(FILE* log) {
  std::string text, last;
  std::rewind(log);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, log)) {
    text += buffer;
    if (text.back() != '\n') continue;
    text.pop_back();
    if (!text.empty()) last = text;
    text.clear();
  }
  if (!text.empty()) last = text;
  return last;
}

}  // namespace

std::string FindProgram(const std::string& name, const char* path) {
  std::string folders = path ? path : "";
  size_t begin = 0;
  for (;;) {
    size_t colon = folders.find(':', begin);
    // When no colon remains, the npos length takes the rest of the string. An empty entry, as in
    // "a::b" or a trailing ':', means the current folder.
    std::string folder = folders.substr(begin, colon == std::string::npos ? colon : colon - begin);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    struct stat info;
    // The entry must be a regular file that is executable, so a directory called name is skipped.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string::npos) return "";
    begin = colon + 1;
  }
}

bool StartFfmpeg(FfmpegPipe* ffmpeg, const std::string& program,
                 const std::vector<std::string>& args, std::string* error) {
  *ffmpeg = {-1, -1, nullptr};
  // SIGPIPE is ignored for the whole process, so a write to a pipe whose reader has gone fails
  // with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ffmpeg->log = std::tmpfile();
  // With O_CLOEXEC on both ends, the child keeps the pipe only through the dup2 onto its standard
  // input.
  if (!ffmpeg->log || pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    if (ffmpeg->log) std::fclose(ffmpeg->log);
    ffmpeg->log = nullptr;
    return false;
  }
  std::vector<std::string> copies = args;
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // ffmpeg's standard output and standard error both go into the one log file.
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(ffmpeg->log), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(ffmpeg->log), STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so SIGPIPE, and SIGINT and SIGTERM too, are reset to
  // their defaults in the child, and its signal mask is cleared.
  for (int s : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // A process group of 0 puts the child in a new group of its own, so a terminal Ctrl-C does not
  // reach it.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  int failed =
      posix_spawn(&ffmpeg->pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent drops the read end so that ffmpeg holds the only one. Once the write end closes,
  // ffmpeg sees end of file.
  close(fds[0]);
  if (failed) {
    *error = "cannot start " + program + ": " + std::strerror(failed);
    close(fds[1]);
    std::fclose(ffmpeg->log);
    *ffmpeg = {-1, -1, nullptr};
    return false;
  }
  ffmpeg->input = fds[1];
  return true;
}

bool WriteToFfmpeg(FfmpegPipe* ffmpeg, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(ffmpeg->input, bytes, size);
    // A short write is continued from where it stopped, and a write interrupted by a signal is
    // retried. A failure such as EPIPE after ffmpeg has ended returns false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool FinishFfmpeg(FfmpegPipe* ffmpeg, std::string* error) {
  // Closing the input is ffmpeg's end of file, which lets it finish writing the video before
  // waitpid returns.
  if (ffmpeg->input >= 0) close(ffmpeg->input);
  ffmpeg->input = -1;
  int status = 0;
  while (waitpid(ffmpeg->pid, &status, 0) < 0 && errno == EINTR) {
  }
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) {
    *error = LastLine(ffmpeg->log);
    if (error->empty())
      *error = WIFSIGNALED(status)
                   ? "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status))
                   : "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status));
  }
  std::fclose(ffmpeg->log);
  *ffmpeg = {-1, -1, nullptr};
  return ok;
}
