// test_frame.cpp - the page's test mode. The frames up to the wanted one run
// in slices of kSliceMs per animation frame, so the page stays responsive;
// the clock is the same stepped clock as --screenshot's, from 0, and the
// passes before `start` are replayed without drawing, so the frame is the
// show at its time and the frames counted are those from `start` on.
#include "test_frame.h"

#include <emscripten/emscripten.h>

#include "clock.h"
#include "gl.h"
#include "gl_replay.h"
#include "settings.h"
#include "show_loop.h"
#include "show_moment.h"

namespace {

constexpr double kSliceMs = 50;

struct TestFrame {
  ShowClock clock;
  int32_t start;  // the first pass drawn
  int32_t last;
  bool done;
  int frames;
  double firstEnd, lastEnd;  // page time of the first and last frame, ms
};

TestFrame test;

// The figures also go to the server as a request for done?fps=..&first=..
// (its log is where a benchmark script without a browser driver reads them).
// clang-format off
EM_JS(void, MarkDone, (double fps, double firstFrameMs), {
  document.body.setAttribute('data-fps', fps.toFixed(1));
  document.body.setAttribute('data-first-frame-ms', firstFrameMs.toFixed(0));
  document.body.setAttribute('data-done', '1');
  fetch('done?fps=' + fps.toFixed(1) + '&first=' + firstFrameMs.toFixed(0)).catch(function(){});
});
// clang-format on

// Finished before it counts, as the desktop's offscreen swap finishes each frame.
void FrameDone(int32_t t) {
  gl.glFinish();
  double now = emscripten_get_now();
  if (test.frames++ == 0) test.firstEnd = now;
  test.lastEnd = now;
  if (t == test.last) test.done = true;
}

void Slice() {
  double until = emscripten_get_now() + kSliceMs;
  while (!test.done && emscripten_get_now() < until) {
    int32_t next = PeekSteppedClock();
    if (next >= 0 && next < test.start) BeginGlReplay();
    else EndGlReplay();
    int32_t t = BeginMainLoopPass(test.clock);
    if (t >= test.start) FrameDone(t);
    if (t < 0 || !EndMainLoopPass(t)) test.done = true;
  }
  EndGlReplay();
  if (!test.done) return;
  emscripten_cancel_main_loop();
  double span = test.lastEnd - test.firstEnd;
  MarkDone(span > 0 ? (test.frames - 1) * 1000 / span : 0, test.firstEnd);
}

}  // namespace

void RunTestFrame(const Options& options) {
  test = TestFrame{};
  test.start = options.start;
  test.last = options.screenshots.back();
  test.clock = SteppedClock(StepTimes(0, kShowStep, options.screenshots));
  StartShow(test.clock);
  emscripten_set_main_loop(Slice, 0, false);
}
