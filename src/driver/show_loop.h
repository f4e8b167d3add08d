// show_loop.h - start-up after the dialog, the main loop and shutdown.
//
// One pass: at most one window event, clear, read the clock into demoTime,
// the init and render callbacks of that millisecond, the noise overlay above
// 120000 ms, swap, the post callback. The loop ends after the first pass at
// or past kShowEnd, when `running` is cleared, or when the clock gives a time
// the Timeline has no slot for.
#pragma once

#include <cstdint>

#include "clock.h"

constexpr int32_t kShowEnd = 145400;

// Opacity of the main loop's noise overlay at show time t; 0 draws none.
double NoiseOverlayAlpha(int32_t t);

// Opens the window with showSettings, shows the loading screen while every
// show object is created, builds the Timeline, brings the show to just
// before its pass at openAt (show_moment.h) and starts the clock.
void StartShow(const ShowClock& clock, int32_t openAt = 0);
void RunMainLoop(const ShowClock& clock);
// One pass of the loop; false when the loop ends after it. RunMainLoop runs
// passes until then; the browser, which must get control back between
// frames, runs one per animation frame.
bool RunMainLoopPass(const ShowClock& clock);
// The pass in two halves, for a loop that reads or times the finished frame
// before the swap. BeginMainLoopPass runs the pass up to the swap and returns
// the show time drawn, or -1 when the clock's time has no slot (nothing was
// drawn and the loop ends); EndMainLoopPass(t) runs the rest and returns what
// RunMainLoopPass does. A pass run while GL replays (gl_replay.h) is not
// swapped: it only advances the show.
int32_t BeginMainLoopPass(const ShowClock& clock);
bool EndMainLoopPass(int32_t t);
// The drawing of one pass at show time t (0..kLastSlot): the init and render
// callbacks, then the noise overlay.
void DrawShowFrame(int32_t t);
// Stops the clock, releases the show objects and closes the window.
void StopShow(const ShowClock& clock);
