// test_frame.h - the page's test mode: one frame of the show at a given time,
// drawn as `kestrel --screenshot` draws it, left on the canvas for a headless
// browser to capture.
#pragma once

#include "options.h"

// Renders from options.start in 20 ms steps up to options.screenshots.back()
// across animation frames, leaves that frame on the canvas and sets
// data-done="1" on <body>; data-fps holds the frames per second of the
// frames after the first, data-first-frame-ms (page time) when the first was done.
void RunTestFrame(const Options& options);
