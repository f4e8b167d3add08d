// ffmpeg_pipe.h - the ffmpeg program as a child process reading raw frames on
// its standard input.
//
// It runs in a process group of its own, so a Ctrl-C at the terminal reaches
// only kestrel, which then closes the pipe and lets ffmpeg finish the file.
// What ffmpeg prints goes to an unnamed temporary file and is read back only
// when it fails. One ffmpeg at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The path of the executable `name` in the first folder of `path` (a PATH
// value, folders separated by ':') that has one; empty when none has.
std::string FindProgram(const std::string& name, const char* path);

// Starts `program` with `args`; false with a one-line *error when it cannot.
bool StartFfmpeg(const std::string& program, const std::vector<std::string>& args,
                 std::string* error);
// False once ffmpeg no longer reads (it ended, or failed).
bool WriteToFfmpeg(const uint8_t* bytes, size_t size);
// Closes ffmpeg's input and waits for it. True when it exited with status 0;
// otherwise *error is the last line it printed.
bool FinishFfmpeg(std::string* error);
