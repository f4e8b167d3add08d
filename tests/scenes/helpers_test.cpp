/*
 * Tests the drawing helpers by replacing GL with a recorder, calling one helper and comparing the
 * recorded calls with the calls expected. Every overlay helper must wrap its drawing in the same
 * frame, kOverlayBegin then kOverlayEnd, and Body cuts that frame off so the later tests compare
 * only what was drawn inside it. The noise tests read the interleaved vertex array back through
 * the recorded pointer address. The zero-alpha test swaps in answers to state queries so the
 * helpers see either the standing additive blend or blending off. Each test calls UseRecordingGl
 * before drawing because Body, CallsNamed and NoiseVertices read the whole recording.
 */
#include "helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "gl_calls.h"
#include "random.h"
#include "show.h"

namespace {

using Calls = std::vector<GlCall>;

// The frame set-up saves attributes, saves the projection and replaces it with an ortho 4 units
// wide, 3 high and 2 deep, then resets the model-view. Body depends on this call count, and the
// glOrtho arguments mark the start of an overlay.
const Calls kOverlayBegin = {{"glPushAttrib", {0xFFFFF}},
                             {"glMatrixMode", {GL_PROJECTION}},
                             {"glPushMatrix", {}},
                             {"glLoadIdentity", {}},
                             {"glOrtho", {0, 4, 0, 3, 0, 2}},
                             {"glMatrixMode", {GL_MODELVIEW}},
                             {"glLoadIdentity", {}}};
// The restore pops the projection but loads identity into the model-view instead of popping it, so
// the caller gets an identity model-view and model-view matrix mode back.
const Calls kOverlayEnd = {{"glMatrixMode", {GL_PROJECTION}},
                           {"glPopMatrix", {}},
                           {"glMatrixMode", {GL_MODELVIEW}},
                           {"glLoadIdentity", {}},
                           {"glPopAttrib", {}}};

// The calls between the overlay frame's set-up and its restore.
Calls Body() {
  const Calls& all = glRecording.calls;
  // A recording shorter than the frame returns an empty body instead of building a range whose
  // ends cross, so callers fail on their size checks instead.
  if (all.size() < kOverlayBegin.size() + kOverlayEnd.size()) return {};
  return Calls(all.begin() + kOverlayBegin.size(), all.end() - kOverlayEnd.size());
}

// The state the show stands in: additive blending on, depth test off.
GLboolean StandingIsEnabled(GLenum cap) { return cap == GL_BLEND; }
// Every capability reads as disabled, so blending is off and even a zero alpha changes the frame.
GLboolean NothingEnabled(GLenum) { return GL_FALSE; }
// Answers the blend factors as SRC_ALPHA and ONE, and anything else as 0. Together with
// StandingIsEnabled this reproduces the blend under which alpha 0 adds nothing.
void StandingGetIntegerv(GLenum name, GLint* value) {
  *value = name == GL_BLEND_SRC ? GL_SRC_ALPHA : name == GL_BLEND_DST ? GL_ONE : 0;
}

TEST(DegToRad, ScalesByPiOver180) {
  // The last case is -184 degrees, which should give -184 · π / 180 ≈ -3.2114 radians.
  const double cases[][2] = {{0, 0},
                             {180, std::numbers::pi},
                             {90, std::numbers::pi / 2},
                             {-45, -std::numbers::pi / 4},
                             {23 * -8.0, 23 * -8.0 * std::numbers::pi / 180}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DegToRad(c[0]), c[1]) << c[0];
}

struct Overlay {
  const char* name;
  std::function<void()> draw;
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const Overlay& overlay, std::ostream* out) { *out << overlay.name; }

class OverlayFrame : public testing::TestWithParam<Overlay> {};

TEST_P(OverlayFrame, SavesAllStateAndRestoresItWithAnIdentityModelView) {
  UseRecordingGl();
  GetParam().draw();
  const Calls& all = glRecording.calls;
  // The check is strictly greater, so an operation that draws nothing inside its frame fails.
  // ASSERT also stops the test before the slices below could run past the ends.
  ASSERT_GT(all.size(), kOverlayBegin.size() + kOverlayEnd.size());
  EXPECT_EQ(Calls(all.begin(), all.begin() + kOverlayBegin.size()), kOverlayBegin);
  EXPECT_EQ(Calls(all.end() - kOverlayEnd.size(), all.end()), kOverlayEnd);
  // Inside, the body only draws: no further saving, restoring or matrix
  // switching, and every vertex array it turns on is off again.
  int arrays = 0;
  for (const GlCall& call : Body()) {
    EXPECT_TRUE(call.name != "glPushAttrib" && call.name != "glPopAttrib" &&
                call.name != "glMatrixMode" && call.name != "glPushMatrix" &&
                call.name != "glPopMatrix" && call.name != "glLoadIdentity")
        << call.name;
    // Each bool adds 0 or 1. A count that does not end at 0 means an array was left on or one was
    // disabled without being enabled.
    arrays += call.name == "glEnableClientState";
    arrays -= call.name == "glDisableClientState";
  }
  EXPECT_EQ(arrays, 0);
}

// The name generator uses each Overlay's name as the test suffix, for example
// Operations/OverlayFrame.SavesAll…/Caption.
INSTANTIATE_TEST_SUITE_P(
    Operations, OverlayFrame,
    testing::Values(Overlay{"CaptionBar", [] { DrawCaptionBar(); }},
                    Overlay{"Caption", [] { DrawCaption(-2, 0.25, 2, 0.1, 7, 2); }},
                    Overlay{"NoiseOverlay", [] { DrawNoiseOverlay(0.6); }}),
    [](const testing::TestParamInfo<Overlay>& info) { return info.param.name; });

TEST(CaptionBar, PaintsAnOpaqueBlackBandWithBlendingOff) {
  UseRecordingGl();
  DrawCaptionBar();
  // The band runs from x -1 to 5, past the 0 to 4 ortho width, and from y 0.5 to 1.2 at depth -1,
  // inside the 0 to 2 depth range. Blending goes back on inside the body, before the frame's
  // restore.
  const Calls expected = {{"glDisable", {GL_BLEND}},     {"glColor4f", {0, 0, 0, 1}},
                          {"glBegin", {GL_QUADS}},       {"glVertex3f", {-1, 0.5, -1}},
                          {"glVertex3f", {5, 0.5, -1}},  {"glVertex3f", {5, 1.2, -1}},
                          {"glVertex3f", {-1, 1.2, -1}}, {"glEnd", {}},
                          {"glEnable", {GL_BLEND}}};
  const Calls body = Body();
  ASSERT_EQ(body.size(), expected.size());
  for (size_t i = 0; i < body.size(); ++i) EXPECT_PRED2(SameAsFloats, body[i], expected[i]);
}

TEST(Caption, EachRowMapsItsQuarterOfTheSheetTopToBottom) {
  struct Case {
    int row;
    double x, y, size, alpha;
  } cases[] = {
      {1, 0, 0.4, 1, 1}, {2, -2, 0.25, 2, 0.1}, {3, 1.6, 0.34, 1.3, 0.3}, {4, 0.1, 0.45, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    UseRecordingGl();
    DrawCaption(c.x, c.y, c.size, c.alpha, 42, c.row);
    // For row 2, t runs from 0.5 at the quad's bottom edge to 0.25 at its top.
    const double bottom = c.row * 0.25, top = (c.row - 1) * 0.25;
    // With size 2 the quad is 3.6 wide and 0.9 high.
    const double w = 1.8 * c.size, h = 0.45 * c.size;
    const Calls expected = {{"glEnable", {GL_TEXTURE_2D}},
                            {"glBindTexture", {GL_TEXTURE_2D, 42}},
                            {"glTranslatef", {c.x, c.y, 0}},
                            {"glColor4f", {1, 1, 1, c.alpha}},
                            {"glBegin", {GL_QUADS}},
                            {"glNormal3f", {0, 0, 1}},
                            {"glTexCoord2f", {0, bottom}},
                            {"glVertex3f", {0, 0, -1.5}},
                            {"glTexCoord2f", {1, bottom}},
                            {"glVertex3f", {w, 0, -1.5}},
                            {"glTexCoord2f", {1, top}},
                            {"glVertex3f", {w, h, -1.5}},
                            {"glTexCoord2f", {0, top}},
                            {"glVertex3f", {0, h, -1.5}},
                            {"glEnd", {}},
                            {"glDisable", {GL_TEXTURE_2D}}};
    const Calls body = Body();
    ASSERT_EQ(body.size(), expected.size());
    for (size_t i = 0; i < body.size(); ++i) EXPECT_PRED2(SameAsFloats, body[i], expected[i]);
  }
}

// Copies the quads the noise overlay handed to GL: s, t, x, y, z per vertex.
std::vector<float> NoiseVertices() {
  std::vector<GlCall> draws = CallsNamed("glDrawArrays");
  std::vector<GlCall> texCoords = CallsNamed("glTexCoordPointer");
  std::vector<GlCall> vertices = CallsNamed("glVertexPointer");
  EXPECT_EQ(draws.size(), 1u);
  if (draws.size() != 1) return {};
  // 400 vertices are 100 quads of four corners each.
  EXPECT_EQ(draws[0], (GlCall{"glDrawArrays", {GL_QUADS, 0, 400}}));
  EXPECT_EQ(texCoords[0].args[0], 2);
  EXPECT_EQ(vertices[0].args[0], 3);
  // The vertex pointer starts two floats after the texture-coordinate pointer, so both read one
  // interleaved array of 5 floats per vertex. The copy therefore starts at the texture-coordinate
  // address and takes 400 · 5 = 2000 floats.
  EXPECT_EQ(vertices[0].args[3] - texCoords[0].args[3], 2 * sizeof(float));
  const float* v = ArrayAt(texCoords[0].args[3]);
  return std::vector<float>(v, v + 400 * 5);
}

TEST(NoiseOverlay, HundredIrregularQuadsOfTheNoiseTexture) {
  UseRecordingGl();
  // The noise overlay must bind this texture's GL name, which the next check expects to be 9.
  texAlpha1.glName = 9;
  DrawNoiseOverlay(0.3);
  EXPECT_EQ(CallsNamed("glBindTexture"), (Calls{{"glBindTexture", {GL_TEXTURE_2D, 9}}}));
  EXPECT_PRED2(SameAsFloats, CallsNamed("glColor4f")[0], (GlCall{"glColor4f", {1, 1, 1, 0.3}}));
  EXPECT_EQ(CallsNamed("glNormal3f"), (Calls{{"glNormal3f", {0, 0, 1}}}));
  const std::vector<float> v = NoiseVertices();
  ASSERT_EQ(v.size(), 2000u);
  // Corners run bottom-left, bottom-right, top-right, top-left. s is fixed per corner, and
  // sideX/sideY give the sign of each corner's offset from the centre.
  const float s[4] = {0, 1, 1, 0};
  const int sideX[4] = {-1, 1, 1, -1}, sideY[4] = {-1, -1, 1, 1};
  for (int q = 0; q < 100; ++q) {
    // Each quad takes 4 · 5 = 20 floats. The centre averages corner 0 and corner 1 for x, and
    // corner 0 and corner 3 for y.
    const float* quad = &v[q * 20];
    // The centre lies within each corner's reach: 0.2 to 0.245 along both axes.
    const float cx = (quad[2] + quad[7]) / 2, cy = (quad[3] + quad[18]) / 2;
    for (int c = 0; c < 4; ++c) {
      const float* p = quad + c * 5;
      SCOPED_TRACE(testing::Message() << "quad " << q << " corner " << c);
      EXPECT_EQ(p[0], s[c]);
      EXPECT_GE(p[1], 0.0f);
      // Bottom corners may take t up to 0.99, top corners only up to 0.495.
      EXPECT_LE(p[1], sideY[c] < 0 ? 0.99f : 0.495f);
      EXPECT_EQ(p[4], -1.9f);
      // Multiplying by the side sign makes the offset positive when the corner lies on its own
      // side. A bottom-left corner 0.2 left of and below the centre gives dx = dy = 0.2.
      const float dx = (p[2] - cx) * sideX[c], dy = (p[3] - cy) * sideY[c];
      EXPECT_GT(dx, 0.15f);
      EXPECT_LT(dx, 0.295f);
      EXPECT_GT(dy, 0.15f);
      EXPECT_LT(dy, 0.295f);
      EXPECT_GE(cx, -0.05f);
      EXPECT_LE(cx, 5.04f);
    }
  }
}

TEST(NoiseOverlay, EveryCallDrawsANewPattern) {
  UseRecordingGl();
  DrawNoiseOverlay(0.6);
  const std::vector<float> first = NoiseVertices();
  UseRecordingGl();
  DrawNoiseOverlay(0.6);
  // There is no reseed between the two draws, so the generator has moved on and the quads must
  // differ.
  EXPECT_NE(NoiseVertices(), first);
}

TEST(ZeroAlpha, OverlaysThatAddNothingAreLeftOutButKeepTheirEffects) {
  // Left out: the model-view is still reset (under the caller's matrix mode)
  // and the noise overlay still draws its random numbers.
  const Calls skipped = {{"glPushAttrib", {GL_TRANSFORM_BIT}},
                         {"glMatrixMode", {GL_MODELVIEW}},
                         {"glLoadIdentity", {}},
                         {"glPopAttrib", {}}};
  struct Case {
    const char* name;
    std::function<void()> draw;
  } cases[] = {{"caption", [] { DrawCaption(1.6, 0.34, 1.3, 0, 5, 3); }},
               {"negative caption", [] { DrawCaption(1.6, 0.34, 1.3, -0.5, 5, 3); }},
               {"noise", [] { DrawNoiseOverlay(0); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reseeding before each pass makes both passes start from the same generator state. The value
    // taken after the skipped draw must equal the one taken after the painted draw, so leaving the
    // draw out uses up as many random numbers as painting it.
    SeedRandom(3);
    UseRecordingGl();
    gl.glIsEnabled = StandingIsEnabled;
    gl.glGetIntegerv = StandingGetIntegerv;
    c.draw();
    // The queries are dropped so that only the state-changing calls are compared with the skipped
    // sequence.
    std::erase_if(glRecording.calls, [](const GlCall& call) {
      return call.name == "glIsEnabled" || call.name == "glGetIntegerv";
    });
    EXPECT_EQ(glRecording.calls, skipped);
    const int32_t next = RandomInt(1 << 30);

    SeedRandom(3);
    UseRecordingGl();
    gl.glIsEnabled = NothingEnabled;  // blending off: alpha 0 still paints
    c.draw();
    // kOverlayEnd is five calls long. With blending off the overlay is drawn in full and ends with
    // the normal restore.
    EXPECT_EQ(Calls(glRecording.calls.end() - 5, glRecording.calls.end()), kOverlayEnd);
    EXPECT_EQ(RandomInt(1 << 30), next);
  }
}

}  // namespace
