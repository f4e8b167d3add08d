// gl_warmup.h - loads the system's GL driver ahead, while the start-up dialog
// is open.
//
// Opening the first GL window maps Mesa's driver and LLVM and runs their
// start-up code: 100-250 ms on a software rasteriser, all of it after "Go!".
// A worker thread does that work earlier through EGL (a surfaceless display
// and one context made current once); SDL's own loading then finds the
// libraries in memory and their code paged in. The warm-up is silent: where
// EGL or its surfaceless platform is missing it does nothing, and opening the
// show's window reports any real problem as before.
//
// The display stays initialised until the process ends, which keeps the
// driver mapped whichever window system SDL then uses.
#pragma once

// Starts the worker.
void StartGlWarmup();
// Waits for the worker when one was started; returns at once otherwise.
void FinishGlWarmup();
