#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_record.h"
#include "loading.h"
#include "show.h"
#include "show_loop.h"
#include "timeline.h"
#include "window.h"

namespace {

TEST(MainLoop, NoiseOverlayRule) {
  const struct {
    int32_t t;
    double alpha;
  } cases[] = {{0, 0},      {120000, 0},   {120001, 0.6}, {130000, 0.6}, {140007, 0.6},
               {140008, 0}, {140009, 0.3}, {145400, 0.3}, {145900, 0.3}};
  for (const auto& c : cases) EXPECT_EQ(NoiseOverlayAlpha(c.t), c.alpha) << c.t;
}

// What the callbacks saw, in order: "i<t>", "r<t>", "f<t>" (the frame between
// the halves of the pass), "p<t>".
std::vector<std::string> trace;
void Note(char what) { trace.push_back(what + std::to_string(demoTime)); }
void TraceInit() { Note('i'); }
void TraceRender() { Note('r'); }
void TracePost() { Note('p'); }

std::vector<std::string> RunPasses(std::vector<int32_t> times) {
  UseRecordingGl();
  for (int32_t t = 0; t <= kLastSlot; ++t) {
    initTable[t] = TraceInit;
    renderTable[t] = TraceRender;
    postTable[t] = TracePost;
  }
  trace.clear();
  emkWindow.running = true;
  ShowClock clock = SteppedClock(std::move(times));
  clock.start();
  for (int32_t t; (t = BeginMainLoopPass(clock)) >= 0;) {
    Note('f');
    if (!EndMainLoopPass(t)) break;
  }
  return trace;
}

using Trace = std::vector<std::string>;

TEST(MainLoop, PassOrderAndEnd) {
  // The pass at 145400 is the last, and it runs to its end.
  EXPECT_EQ(RunPasses({145390, 145400, 145410}),
            (Trace{"i145390", "r145390", "f145390", "p145390", "i145400", "r145400", "f145400",
                   "p145400"}));
  // The same time twice runs the same callbacks twice.
  EXPECT_EQ(RunPasses({10, 10}), (Trace{"i10", "r10", "f10", "p10", "i10", "r10", "f10", "p10"}));
  // A time with no slot ends the show before any callback.
  EXPECT_EQ(RunPasses({20, 145901, 30}), (Trace{"i20", "r20", "f20", "p20"}));
  EXPECT_EQ(RunPasses({-1, 30}), Trace{});
  EXPECT_EQ(CountGlCalls("glClear"), 1u);
}

TEST(MainLoop, EscapeFinishesThePassThenStops) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  SDL_Event escape = {};
  escape.type = SDL_KEYDOWN;
  escape.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&escape);
  EXPECT_EQ(RunPasses({500, 520, 540}), (Trace{"i500", "r500", "f500", "p500"}));
  SDL_Quit();
}

TEST(MainLoop, NoiseOverlayStartsJustAfter120000Ms) {
  RunPasses({120000});
  EXPECT_EQ(CountGlCalls("glBindTexture"), 0u);
  RunPasses({120001});
  EXPECT_GT(CountGlCalls("glBindTexture"), 0u);
}

TEST(LoadingScreen, BarGrowsFromTheLeftEdge) {
  const struct {
    double p;
    float right;
  } cases[] = {{0.1, -0.8f}, {0.5, 0.0f}, {1.0, 1.0f}};
  for (const auto& c : cases) {
    UseRecordingGl();
    ShowLoadingProgress(c.p);
    std::vector<std::vector<double>> vertices;
    for (const GlCall& call : glRecording.calls)
      if (call.name == "glVertex3f") vertices.push_back(call.args);
    ASSERT_EQ(vertices.size(), 8u);
    const std::vector<std::vector<double>> bar = {
        {-1, -0.5f, 0.1f}, {c.right, -0.5f, 0.1f}, {c.right, -0.1f, 0.1f}, {-1, -0.1f, 0.1f}};
    EXPECT_EQ(std::vector(vertices.begin() + 4, vertices.end()), bar) << c.p;
  }
}

}  // namespace
