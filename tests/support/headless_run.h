// headless_run.h - runs a program of ours as a real process with no display,
// so it picks its headless drivers itself, as it would on a CI machine.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

struct HeadlessRun {
  int status;  // exit status, or 128 + signal
  std::string err;
  double seconds;
};

// A fresh folder for one run, `name` plus this process's id, with `dataDir`
// linked in as data/: the show finds its files there, as in a checkout.
inline std::filesystem::path MakeRunFolder(const std::string& name, const std::string& dataDir) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::create_directory_symlink(dataDir, folder / "data");
  return folder;
}

// The whole file, or "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `binary` with `args` in `folder`; its stderr is kept in folder/stderr.txt.
// `setEnv` ("NAME=value" each) replaces those variables. The caller's
// KESTREL_DATA is dropped: the run reads folder/data unless setEnv names one.
// `fileSizeLimit` bytes, when given, make a full disk without privileges: no
// file of the process grows past them, and SIGXFSZ is ignored so the write fails.
inline HeadlessRun RunHeadless(const std::string& binary, const std::filesystem::path& folder,
                               const std::vector<std::string>& args,
                               const std::vector<std::string>& setEnv = {},
                               rlim_t fileSizeLimit = RLIM_INFINITY) {
  std::vector<std::string> env = setEnv;
  for (char** e = environ; *e; ++e) {
    std::string var = *e;
    bool drop = false;
    for (const char* name :
         {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "KESTREL_DATA="})
      drop |= var.rfind(name, 0) == 0;
    for (const std::string& set : setEnv)
      drop |= var.rfind(set.substr(0, set.find('=') + 1), 0) == 0;
    if (!drop) env.push_back(var);
  }
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = binary;
  std::vector<std::string> copies = args;
  argv.push_back(program.data());
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::filesystem::path errPath = folder / "stderr.txt";
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0 || !std::freopen(errPath.c_str(), "w", stderr)) _exit(126);
    const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
    if (fileSizeLimit != RLIM_INFINITY &&
        (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0))
      _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  HeadlessRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.err = ReadFile(errPath);
  return run;
}
