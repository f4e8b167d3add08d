/*
 * Checks the opening scene with recorded GL: the overlays each render pass draws at given times,
 * that nothing else is drawn, and that the standing GL state is restored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "pictures.h"
#include "recorded_gl.h"
#include "scenes.h"
#include "show.h"

namespace {

constexpr uint32_t kLogo1 = 11;

// The pulsing caption's alpha: 0 at t = 0, and about 0.333 at t = 440, where t / 280 ≈ π / 2.
double Pulse(int32_t t) { return std::fabs(std::sin(t / 280.0)) / 3; }

TEST(Opening, CaptionsByTime) {
  // At 7089 the scene still uses pass A with row 3 pulsing; from 7090 it uses pass B with row 2.
  struct Case {
    int32_t t;
    void (*render)();
    int pulsingRow;
  } cases[] = {
      {0, OpeningRenderA, 3},    {440, OpeningRenderA, 3},   {7089, OpeningRenderA, 3},
      {7090, OpeningRenderB, 2}, {10000, OpeningRenderB, 2}, {14150, OpeningRenderB, 2},
  };
  texLogo1.glName = kLogo1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    demoTime = c.t;
    UseRecordingGl();
    c.render();
    const std::vector<Overlay> expected = {
        Bar(), Caption(0, 0.4, 1, 1, kLogo1, 1),
        Caption(1.6, 0.34, 1.3, Pulse(c.t), kLogo1, c.pulsingRow)};
    EXPECT_EQ(RecordedOverlays(), expected);
    EXPECT_TRUE(RecordedBatches().size() == 3) << "bar and two captions, nothing else";
    EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
  }
}

TEST(Opening, PulsingCaptionIsLeftOutWhileItsAlphaIsZero) {
  texLogo1.glName = kLogo1;
  demoTime = 0;
  // With standing-state answers, the helper can leave out the pulsing caption, whose alpha is 0 at
  // t = 0.
  UseRecordingGlInStandingState();
  OpeningRenderA();
  EXPECT_EQ(RecordedOverlays(), (std::vector<Overlay>{Bar(), Caption(0, 0.4, 1, 1, kLogo1, 1)}));
  EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
}

TEST(Opening, PostDoesNothing) {
  UseRecordingGl();
  demoTime = 5000;
  OpeningPost();
  EXPECT_TRUE(glRecording.calls.empty());
}

TEST(Opening, PicturesMatchGolden) { CHECK_GOLDEN_FRAMES("opening", 0, {3000, 7100}); }

}  // namespace
