// Process entry: fault handlers, the GL bindings, the command line, then the
// show (or its headless forms).
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench.h"
#include "capture.h"
#include "data_folder.h"
#include "dev_show.h"
#include "dialog.h"
#include "gl_load.h"
#include "gl_warmup.h"
#include "options.h"
#include "preload.h"
#include "random.h"
#include "report.h"
#include "settings.h"
#include "show_loop.h"
#include "version.h"
#include "window.h"

namespace {

// Without a display SDL renders offscreen through EGL and plays to a dummy
// device; headless renders always do. Software GL uses every core.
void PrepareEnvironment(bool offline) {
  bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (offline || !display) {
    setenv("SDL_VIDEODRIVER", "offscreen", offline);
    setenv("SDL_AUDIODRIVER", "dummy", offline);
  }
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  setenv("LP_NUM_THREADS", std::to_string(cores > 0 ? cores : 1).c_str(), 0);
}

// The millisecond tick count the show seeds its random numbers from.
uint32_t TickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// Once the dialog is on screen (starting sooner would slow its own start),
// the GL driver and the show's images load while the viewer chooses.
void LoadWhileDialogIsOpen() {
  StartGlWarmup();
  StartPreload();
}

int PlayShow(const Options& options) {
  ShowClock clock = MusicClock(options.start, showSettings.musicOn);
  StartShow(clock, options.start);
  RunMainLoop(clock);
  StopShow(clock);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  InstallRuntimeErrorHandlers();
  SetScreenRelease(ReleaseWindowAfterFailure);
  // The default floating-point environment stays: x86-64 computes in SSE
  // doubles, and trapping on invalid or overflowing operations would stop
  // the GL and GTK libraries in code of their own.

  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "kestrel: %s (see kestrel --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kestrel %s\n", kKestrelVersion);
    return 0;
  }
  ChooseDataFolder();
  bool offline = options.bench || !options.screenshots.empty() || !options.capture.empty();
  PrepareEnvironment(offline);

  // Silent here: the show reports a missing library or entry point once its
  // window is open (StartShow).
  LoadOpenGL(kOpenGlLibrary);
  LoadGLU(kGluLibrary);

  SeedRandom(options.seedGiven ? options.seed : TickCount());
  showSettings = kDefaultShowSettings;
  ApplyOptions(options, &showSettings);
  if (!options.noDialog && !RunStartupDialog(&showSettings, LoadWhileDialogIsOpen))
    ReportFatal("Startup Dialog", "Can`t create startup dialog");

  int status = options.bench              ? RunBench()
               : !options.capture.empty() ? RunCapture(options)
               : offline                  ? RunScreenshots(options)
               : options.dev              ? RunDevShow(options)
                                          : PlayShow(options);
  SDL_Quit();
  UnloadGL();
  return status;
}
