// run_command.h - runs a shell command and keeps what it printed on stdout.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandOutcome {
  std::string out;
  int status;  // exit status, or -1 when the command did not exit normally
};

inline CommandOutcome RunCommand(const std::string& command) {
  CommandOutcome run{"", -1};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
