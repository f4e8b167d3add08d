/*
 * Tests the vortex and closing scenes through their recorded GL calls. SceneSteps rebuilds the
 * vortex's model-view steps and draws in order, and the batches are checked for each square's size
 * and colour. Reseeding the random source with the pass time both before drawing the expected
 * caption rows and before rendering makes the test and the scene pick the same rows. The closing
 * scene is checked call by call, and its post step must record nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "pictures.h"
#include "random.h"
#include "recorded_gl.h"
#include "scene_steps.h"
#include "scenes.h"
#include "show.h"

namespace {

// Distinct names let each recorded bind show which texture it chose.
constexpr uint32_t kLogo2 = 41, kLogo3 = 42, kAlpha1 = 43;

void LoadShow() {
  texLogo2.glName = kLogo2;
  texLogo3.glName = kLogo3;
  texAlpha1.glName = kAlpha1;
}

// Square n is turned by the turns of squares 1 to n on top of the tumble of
// the whole vortex, each square its own batch.
TEST(VortexAndClosing, VortexTurnsEachSquareFurther) {
  LoadShow();
  for (int32_t t : {100000, 104700}) {  // sin(T / 1000) negative, then positive
    SCOPED_TRACE(t);
    demoTime = t;
    UseRecordingGl();
    VortexRender();
    // The tumble of the whole vortex is three rotations that share one slow sine, each with its
    // own amplitude.
    const double a = std::sin(t / 8000.0);
    std::vector<std::string> want = {"identity", Rotate(120 * a, 1, 0, 0), Rotate(90 * a, 0, 1, 0),
                                     Rotate(150 * a, 0, 0, 1)};
    for (int i = 1; i <= 30; ++i) {
      // No push or pop separates the squares, so each square's three rotations land on top of
      // those of every square before it.
      want.push_back(Rotate(std::sin(t / 6000.0) * i / 5, 1, 0, 0));
      want.push_back(Rotate(std::sin(t / 2000.0) * i / 5, 0, 1, 0));
      want.push_back(Rotate(std::sin(t / 3000.0) * i / 5, 0, 0, 1));
      // No depth switch is expected here: the squares blend over each other in drawing order.
      want.push_back(Draw(GL_QUADS, 4, " blend texture"));
    }
    EXPECT_EQ(SceneSteps(), want);
    EXPECT_EQ(CallsNamed("glBindTexture").at(0),
              (GlCall{"glBindTexture", {GL_TEXTURE_2D, kAlpha1}}));

    const std::vector<Batch> batches = RecordedBatches();
    ASSERT_GE(batches.size(), 30u);
    const double pulse = std::sin(t / 1000.0);
    // At pulse -1, green reaches 1 + 1/6 and blue 1.5.
    const std::array<float, 4> colour = {1, float(1 - pulse / 6), float(1 - pulse / 2), 0.05f};
    for (int i = 1; i <= 30; ++i) {
      // Half-size i/32: square 1 is 0.03125 and square 30 is 0.9375.
      const float s = float(i / 32.0);
      const std::vector<std::array<float, 3>> corners = {
          {-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}};
      EXPECT_EQ(batches[i - 1].vertices, corners) << i;
      EXPECT_EQ(batches[i - 1].colours[0], colour) << i;
    }
    EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
  }
}

// The three captions each draw a row afresh every pass; the noise overlay follows.
TEST(VortexAndClosing, VortexCaptionsFlickerThroughAllRows) {
  LoadShow();
  std::set<int> rows[3];
  // Twenty passes 20 ms apart, each seeded from its own time, give every caption enough tries to
  // show every row.
  for (int32_t t = 99000; t < 99400; t += 20) {
    demoTime = t;
    SeedRandom(uint32_t(t));
    // The three draws come in caption order, the order the render is expected to draw them.
    const int first = RandomInt(4) + 1, second = RandomInt(4) + 1, third = RandomInt(4) + 1;
    SeedRandom(uint32_t(t));
    UseRecordingGl();
    VortexRender();
    EXPECT_EQ(RecordedOverlays(),
              (std::vector<Overlay>{
                  Bar(),
                  Caption(0, 0.4, 1, 1, kLogo2, first),
                  Caption(-2, 0.25, 2, 0.1, kLogo2, second),
                  Caption(1.6, 0.34, 1.3, std::fabs(std::sin(t / 1000.0)) / 3, kLogo2, third),
                  {"noise", 0, 0, 0, std::fabs(std::sin(t / 1200.0)) / 2, kAlpha1}}))
        << t;
    rows[0].insert(first), rows[1].insert(second), rows[2].insert(third);
  }
  // Each caption must have shown each of rows 1 to 4 over the twenty passes.
  for (const std::set<int>& seen : rows) EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
}

TEST(VortexAndClosing, VortexPostMovesTheEyeAlongZ) {
  for (int32_t t : {98883, 101000, 135500}) {
    SCOPED_TRACE(t);
    demoTime = t;
    UseRecordingGl();
    VortexPost();
    const std::vector<GlCall> views = CallsNamed("gluLookAt");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_PRED2(
        SameAsFloats, views[0],
        (GlCall{"gluLookAt", {0, 0, std::fabs(std::sin(t / 2000.0)) - 2, 0, 0, -1, 0, 1, 0}}));
    EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
  }
}

// The same still picture every pass; the main loop's overlay lies over it.
TEST(VortexAndClosing, ClosingDrawsThePictureBelowTheCentre) {
  LoadShow();
  for (int32_t t : {140008, 145500}) {
    demoTime = t;
    UseRecordingGl();
    ClosingRender();
    // The picture is a 2 by 2 square centred 0.3 below the middle and 4 units in front, with white
    // colour so the texture shows unchanged, and it turns texturing off again afterwards.
    const std::vector<GlCall> want = {{"glLoadIdentity", {}},
                                      {"glTranslatef", {0, -0.3, -4}},
                                      {"glColor4f", {1, 1, 1, 1}},
                                      {"glEnable", {GL_TEXTURE_2D}},
                                      {"glBindTexture", {GL_TEXTURE_2D, kLogo3}},
                                      {"glBegin", {GL_QUADS}},
                                      {"glTexCoord2f", {0, 1}},
                                      {"glVertex3f", {-1, -1, 0}},
                                      {"glTexCoord2f", {1, 1}},
                                      {"glVertex3f", {1, -1, 0}},
                                      {"glTexCoord2f", {1, 0}},
                                      {"glVertex3f", {1, 1, 0}},
                                      {"glTexCoord2f", {0, 0}},
                                      {"glVertex3f", {-1, 1, 0}},
                                      {"glEnd", {}},
                                      {"glDisable", {GL_TEXTURE_2D}}};
    ASSERT_EQ(glRecording.calls.size(), want.size()) << t;
    for (size_t k = 0; k < want.size(); ++k)
      EXPECT_PRED2(SameAsFloats, glRecording.calls[k], want[k]);
    GlState moved = StandingState();
    moved.modelViewIdentity = false;  // the square's own transform; the next render resets it
    EXPECT_EQ(StateAfterRecordedCalls(), moved);
  }
  // The closing post step records no GL call at all, not even a camera.
  UseRecordingGl();
  ClosingPost();
  EXPECT_TRUE(glRecording.calls.empty());
}

TEST(VortexAndClosing, PicturesMatchGolden) {
  CHECK_GOLDEN_FRAMES("vortex", 98883, {100500});
  CHECK_GOLDEN_FRAMES("vortex", 134008, {135000});
  CHECK_GOLDEN_FRAMES("closing", 140008, {141000});
}

}  // namespace
