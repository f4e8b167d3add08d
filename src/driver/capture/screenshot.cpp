// screenshot.cpp - PNG pictures of the show at given show times: its own
// start-up and main loop on a stepped clock, each picture taken by a frame sink.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "capture.h"
#include "frame_sink.h"
#include "settings.h"
#include "show_loop.h"
#include "show_moment.h"

namespace {

// Returns 1 for the exit status.
int Fail(const std::string& line) {
  std::fprintf(stderr, "kestrel: %s\n", line.c_str());
  return 1;
}

}  // namespace

int RunScreenshots(const Options& options) {
  std::error_code code;
  std::filesystem::create_directories(options.outDir, code);
  if (code) return Fail(options.outDir + ": " + code.message());
  FrameSink sink;
  std::string problem;
  FrameSinkSpec spec = {FrameOutput::kScreenshots,
                        showSettings.width,
                        showSettings.height,
                        options.screenshots,
                        0,
                        options.outDir,
                        "",
                        {},
                        false};
  if (!CreateFrameSink(&sink, std::move(spec), &problem)) return Fail(problem);
  // From 0 whatever --start says: a picture is the show at its time.
  ShowClock clock = SteppedClock(StepTimes(0, kShowStep, options.screenshots));
  StartShow(clock);
  RunMainLoopInto(clock, &sink);
  StopShow(clock);
  problem = FinishFrameSink(&sink);
  return problem.empty() ? 0 : Fail(problem);
}
