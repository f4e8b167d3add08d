// bench.h - `kestrel --bench`: the show's frame rate per scene.
#pragma once

// Renders every scene for a fixed number of frames at 640x480 and 1280x960,
// then the same frames through the null GL table, and prints frames per
// second, our own CPU time per frame and the loading time. Returns the exit status.
int RunBench();
