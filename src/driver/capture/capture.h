// capture.h - the show rendered headless on a simulated clock, its frames
// going to a frame sink: PNG pictures at given show times, and the capture
// of the show to a video or a folder of frames.
#pragma once

#include "options.h"

// Renders the show at each screenshot time (show_moment.h: from 0 on its
// fixed step, whatever options.start) and writes <outDir>/frame_<ms>.png.
// Returns the exit status.
int RunScreenshots(const Options& options);

// Renders options.fps frames per second from options.start up to options.end
// into the video or the folder options.capture names (see plan.h).
// Returns the exit status: 0, 1 on a failure (one line on stderr), or 128 +
// the signal after SIGINT or SIGTERM ended it early.
int RunCapture(const Options& options);
