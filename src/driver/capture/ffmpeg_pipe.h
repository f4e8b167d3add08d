// ffmpeg_pipe.h - the ffmpeg program as a child process reading raw frames on
// its standard input.
//
// It runs in a process group of its own, so a Ctrl-C at the terminal reaches
// only kestrel, which then closes the pipe and lets ffmpeg finish the file.
// What ffmpeg prints goes to an unnamed temporary file and is read back only
// when it fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FfmpegPipe {
  pid_t pid;
  int input;  // write end of ffmpeg's standard input; -1 once closed
  FILE* log;  // what ffmpeg printed
};

// The path of the executable `name` in the first folder of `path` (a PATH
// value, folders separated by ':') that has one; empty when none has.
std::string FindProgram(const std::string& name, const char* path);

// Starts `program` with `args`; false with a one-line *error when it cannot.
// From then on a write to an ffmpeg that has ended fails instead of raising
// SIGPIPE.
bool StartFfmpeg(FfmpegPipe* ffmpeg, const std::string& program,
                 const std::vector<std::string>& args, std::string* error);
// False once ffmpeg no longer reads (it ended, or failed).
bool WriteToFfmpeg(FfmpegPipe* ffmpeg, const uint8_t* bytes, size_t size);
// Closes ffmpeg's input and waits for it. True when it exited with status 0;
// otherwise *error is the last line it printed.
bool FinishFfmpeg(FfmpegPipe* ffmpeg, std::string* error);
