// in_child.h - runs a piece of a test in a child process, for what must not
// touch the test runner itself: resource limits, signals, exit paths.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs `body` in a forked child that exits with its result; returns the
// child's wait status.
inline int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}
