/*
 * Tests a light volume: a stack of 31 textured quads that fade along a direction, closed by four
 * side faces. The fixture builds one volume with a fixed random seed, colour and direction, runs
 * UpdateStep and clears the recording, so each test sees only its own calls. Draw sends the slices
 * as one interleaved vertex array and the sides in immediate mode. Its blending queries decide
 * whether slices whose alpha has reached zero may be dropped, which
 * FadedSlicesAreLeftOutOnlyUnderAdditiveBlending checks.
 */
#include "light_volume.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gl_calls.h"
#include "random.h"

namespace {

// Four corners of a 2 by 2 square in the plane z = 2.3, in order around it; every Draw gets them
// as the volume's near face.
const emkVec3 kP1 = {-1, -1, 2.3}, kP2 = {1, -1, 2.3}, kP3 = {1, 1, 2.3}, kP4 = {-1, 1, 2.3};

class LightVolume : public testing::Test {
 protected:
  void SetUp() override {
    UseRecordingGl();
    SeedRandom(7);
    // The seed makes the random streaks repeatable, so the pixel counts checked below stay fixed.
    // The last flag asks for mipmaps on the slice texture.
    emkLightVolumeCreate(&volume_, 256, 1500, 20, 30, 30, true);
    emkLightVolumeSetColour(&volume_, 0.6, 0.3, 0.0, 1.0);
    emkLightVolumeSetDirection(&volume_, 0.02, 0.1, 0.8);
    // UpdateStep derives the per-slice step from the direction set just before;
    // SlicesFadeAlongTheStepToTheFarEnd shows that a later SetDirection alone changes nothing.
    emkLightVolumeUpdateStep(&volume_);
    // Drops the texture uploads Create made, so call indices in each test start at that test's
    // first call.
    glRecording.calls.clear();
  }
  void TearDown() override { emkLightVolumeDestroy(&volume_); }

  emkLightVolume volume_;
};

// The state the show stands in: additive blending, no depth test.
GLboolean StandingIsEnabled(GLenum cap) { return cap == GL_BLEND; }
// Calls every capability disabled, so Draw must assume a slice of alpha 0 could still paint and
// send all of them.
GLboolean BlendingOffIsEnabled(GLenum) { return GL_FALSE; }
// Source factor GL_SRC_ALPHA and destination GL_ONE, 0 for any other query; with StandingIsEnabled
// this is additive blending, where a slice of alpha 0 adds nothing.
void StandingGetIntegerv(GLenum name, GLint* value) {
  *value = name == GL_BLEND_SRC ? GL_SRC_ALPHA : name == GL_BLEND_DST ? GL_ONE : 0;
}

TEST_F(LightVolume, DrawSendsTheSlicesInOneBatchAndTheSidesInAnother) {
  emkLightVolumeDraw(&volume_, kP1, kP2, kP3, kP4);
  // The state queries asking whether the faded last slice may be left out
  // (the recorder answers "blending off", so it is sent).
  std::erase_if(glRecording.calls, [](const GlCall& call) {
    // Removing the queries keeps the indices below fixed however many queries Draw makes.
    return call.name == "glIsEnabled" || call.name == "glGetIntegerv";
  });
  // Texture on and slice texture bound, one normal for all slices, three arrays enabled and
  // pointed, a single draw, arrays disabled; then the side texture, the colour and one GL_QUADS
  // block.
  std::vector<std::string> expected = {"glEnable",
                                       "glBindTexture",
                                       "glNormal3f",
                                       "glEnableClientState",
                                       "glEnableClientState",
                                       "glEnableClientState",
                                       "glTexCoordPointer",
                                       "glColorPointer",
                                       "glVertexPointer",
                                       "glDrawArrays",
                                       "glDisableClientState",
                                       "glDisableClientState",
                                       "glDisableClientState",
                                       "glBindTexture",
                                       "glColor4f",
                                       "glBegin"};
  // Each side face is a normal and then four corners of texture coordinate and vertex: 4 × (1 + 8)
  // = 36 calls.
  for (int face = 0; face < 4; ++face) {
    expected.push_back("glNormal3f");
    for (int corner = 0; corner < 4; ++corner) {
      expected.push_back("glTexCoord2f");
      expected.push_back("glVertex3f");
    }
  }
  expected.push_back("glEnd");
  expected.push_back("glDisable");
  EXPECT_EQ(CallNames(), expected);

  const auto& calls = glRecording.calls;
  EXPECT_EQ(calls[0], (GlCall{"glEnable", {GL_TEXTURE_2D}}));
  EXPECT_EQ(calls[1],
            (GlCall{"glBindTexture", {GL_TEXTURE_2D, double(volume_.sliceTexture.glName)}}));
  // Slices 0 to 30 with 4 corners each: 31 × 4 = 124 vertices.
  EXPECT_EQ(calls[9], (GlCall{"glDrawArrays", {GL_QUADS, 0, 4 * 31}}));
  EXPECT_EQ(calls[13],
            (GlCall{"glBindTexture", {GL_TEXTURE_2D, double(volume_.sideTexture.glName)}}));
  // Compared as floats, since the colour passes through glColor4f and 0.6 and 0.3 are not exact in
  // float.
  EXPECT_PRED2(SameAsFloats, calls[14], (GlCall{"glColor4f", {0.6, 0.3, 0.0, 1.0}}));
  EXPECT_EQ(calls[15], (GlCall{"glBegin", {GL_QUADS}}));
  EXPECT_EQ(calls.back(), (GlCall{"glDisable", {GL_TEXTURE_2D}}));
  // Every array points into the same interleaved batch: s t | r g b a | x y z.
  EXPECT_EQ(calls[6].args[0], 2);
  EXPECT_EQ(calls[7].args[0], 4);
  EXPECT_EQ(calls[8].args[0], 3);
  EXPECT_EQ(calls[7].args[3] - calls[6].args[3], 2 * sizeof(float));
  EXPECT_EQ(calls[8].args[3] - calls[6].args[3], 6 * sizeof(float));
}

TEST_F(LightVolume, SlicesFadeAlongTheStepToTheFarEnd) {
  // A direction stored without UpdateStep must not move the slices.
  emkLightVolumeSetDirection(&volume_, 5, 5, 5);
  emkLightVolumeDraw(&volume_, kP1, kP2, kP3, kP4);
  // Reads the vertex data back through the address given to glTexCoordPointer; the loop advances v
  // by one 9-float vertex per corner.
  const float* v = ArrayAt(CallsNamed("glTexCoordPointer")[0].args[3]);
  const emkVec3 corners[4] = {kP1, kP2, kP3, kP4};
  const float s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
  const emkVec3 direction = {0.02, 0.1, 0.8};
  // For slice i, alpha is 1 - i/30 and position is corner + i × (direction / 30). For example,
  // slice 15 has alpha 0.5 and z = 2.3 + 15 × 0.8/30 = 2.7.
  for (int i = 0; i <= 30; ++i) {
    for (int c = 0; c < 4; ++c, v += 9) {
      SCOPED_TRACE(testing::Message() << "slice " << i << " corner " << c);
      EXPECT_EQ(v[0], s[c]);
      EXPECT_EQ(v[1], t[c]);
      EXPECT_EQ(v[2], 0.6f);
      EXPECT_EQ(v[3], 0.3f);
      EXPECT_EQ(v[4], 0.0f);
      // The expected values go through float just as the stored ones do, so both round the same
      // way.
      EXPECT_EQ(v[5], i == 0 ? 1.0f : float(1.0 - i / 30.0));
      EXPECT_EQ(v[6], float(corners[c].x + i * (direction.x / 30)));
      EXPECT_EQ(v[7], float(corners[c].y + i * (direction.y / 30)));
      EXPECT_EQ(v[8], float(corners[c].z + i * (direction.z / 30)));
    }
  }
  // After the loop v is one vertex past the end, so v[-4] is the alpha (index 5) of the last
  // vertex of slice 30.
  EXPECT_EQ(v[-4], 0.0f) << "the last slice is fully faded";
}

TEST_F(LightVolume, SideFacesCloseTheVolumeAlongTheDirection) {
  emkLightVolumeDraw(&volume_, kP1, kP2, kP3, kP4);
  // D is the full direction stored on the volume; far-face corners are the near ones moved by it.
  const emkVec3 D = volume_.direction;
  auto far = [&](emkVec3 p) { return emkVec3{p.x + D.x, p.y + D.y, p.z + D.z}; };
  struct Corner {
    emkVec3 p;
    float s, t;
  };
  // Each face pairs two near corners with their far copies, ordered near, near, far, far. The
  // first face runs t from 1 down to 0, and the other three stop at 0.1 on the far edge.
  const Corner faces[4][4] = {{{kP1, 1, 1}, {kP2, 0, 1}, {far(kP2), 0, 0}, {far(kP1), 1, 0}},
                              {{kP2, 0, 1}, {kP3, 1, 1}, {far(kP3), 1, 0.1f}, {far(kP2), 0, 0.1f}},
                              {{kP3, 0, 1}, {kP4, 1, 1}, {far(kP4), 1, 0.1f}, {far(kP3), 0, 0.1f}},
                              {{kP4, 1, 1}, {kP1, 0, 1}, {far(kP1), 0, 0.1f}, {far(kP4), 1, 0.1f}}};
  // The normal sent before each face, in the order the faces are drawn.
  const double normals[4][3] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};
  std::vector<GlCall> expected;
  for (int f = 0; f < 4; ++f) {
    expected.push_back({"glNormal3f", {normals[f][0], normals[f][1], normals[f][2]}});
    for (const Corner& c : faces[f]) {
      expected.push_back({"glTexCoord2f", {c.s, c.t}});
      expected.push_back({"glVertex3f", {c.p.x, c.p.y, c.p.z}});
    }
  }
  const auto& calls = glRecording.calls;
  auto begin = std::find(calls.begin(), calls.end(), GlCall{"glBegin", {GL_QUADS}});
  ASSERT_NE(begin, calls.end());
  // begin + 1 skips glBegin, and end - 2 drops the closing glEnd and glDisable.
  std::vector<GlCall> sides(begin + 1, calls.end() - 2);
  ASSERT_EQ(sides.size(), expected.size());
  for (size_t i = 0; i < sides.size(); ++i) EXPECT_PRED2(SameAsFloats, sides[i], expected[i]) << i;
}

TEST_F(LightVolume, FadedSlicesAreLeftOutOnlyUnderAdditiveBlending) {
  // The quad counts fit a slice alpha of alpha - i/30 with alpha 0 or below dropped. With alpha
  // 0.5, slice 15 reaches 0 and only slices 0 to 14 remain; with 1.5 the last slice still has 0.5.
  struct Case {
    GLboolean (*isEnabled)(GLenum);
    double alpha;
    int quads;
  } cases[] = {
      {StandingIsEnabled, 1.0, 30},     // the last slice has alpha 0
      {StandingIsEnabled, 0.5, 15},     // slices 15 to 30 have alpha 0 or below
      {StandingIsEnabled, 1.5, 31},     // none faded out
      {StandingIsEnabled, 0.0, 0},      // nothing but the sides
      {BlendingOffIsEnabled, 1.0, 31},  // alpha 0 would still paint
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha " << c.alpha);
    UseRecordingGl();
    // Only these two queries are replaced; every other call is still recorded.
    gl.glIsEnabled = c.isEnabled;
    gl.glGetIntegerv = StandingGetIntegerv;
    emkLightVolumeSetColour(&volume_, 0.6, 0.3, 0.0, c.alpha);
    emkLightVolumeDraw(&volume_, kP1, kP2, kP3, kP4);
    auto draws = CallsNamed("glDrawArrays");
    // With every slice dropped, no client arrays are set up at all.
    if (c.quads == 0) {
      EXPECT_TRUE(draws.empty());
      EXPECT_EQ(CountGlCalls("glEnableClientState"), 0u);
    } else {
      ASSERT_EQ(draws.size(), 1u);
      EXPECT_EQ(draws[0].args[2], 4 * c.quads);
    }
    // The colour left current is the volume's, whatever was left out.
    EXPECT_PRED2(SameAsFloats, CallsNamed("glColor4f").back(),
                 (GlCall{"glColor4f", {0.6, 0.3, 0.0, c.alpha}}));
    // The 16 side vertices are sent whatever the alpha.
    EXPECT_EQ(CountGlCalls("glVertex3f"), 16u);
  }
}

TEST_F(LightVolume, CreateUploadsBothTexturesOnceDrawn) {
  // One upload per canvas, after its drawing; the side texture always has mipmaps.
  for (bool sliceMipmaps : {false, true}) {
    UseRecordingGl();
    emkLightVolume volume;
    // Each texture gets one name and one base-image upload; gluBuild2DMipmaps runs for the side
    // texture every time and for the slice texture only when sliceMipmaps is set.
    emkLightVolumeCreate(&volume, 32, 100, 5, 10, 4, sliceMipmaps);
    EXPECT_EQ(CountGlCalls("glGenTextures"), 2u);
    EXPECT_EQ(CountGlCalls("glTexImage2D"), 2u);
    EXPECT_EQ(CountGlCalls("gluBuild2DMipmaps"), sliceMipmaps ? 2u : 1u);
    EXPECT_EQ(CountGlCalls("glDeleteTextures"), 0u);
    // The last binding is the side texture, so it is uploaded after the slice texture.
    EXPECT_EQ(CallsNamed("glBindTexture").back(),
              (GlCall{"glBindTexture", {GL_TEXTURE_2D, double(volume.sideTexture.glName)}}));
    EXPECT_NE(volume.sliceTexture.glName, volume.sideTexture.glName);
    emkLightVolumeDestroy(&volume);
  }
}

TEST_F(LightVolume, SliceTextureHoldsOpaqueGreyStreaks) {
  const emkImageTexture& slice = volume_.sliceTexture;
  int lit = 0;
  for (size_t i = 0; i < slice.pixels.size(); i += 4) {
    const uint8_t* p = &slice.pixels[i];
    // Unlit pixels must be fully zero, colour included, not just transparent.
    if (p[3] == 0) {
      ASSERT_EQ(p[0] + p[1] + p[2], 0);
      continue;
    }
    ++lit;
    ASSERT_EQ(p[3], 255);
    ASSERT_EQ(p[0], p[1]);
    ASSERT_EQ(p[1], p[2]);
    ASSERT_GT(p[0], 255 - 30);  // 255 - Random(spread)
  }
  // 1500 streaks of 20 points, many of them overlapping or off the texture.
  EXPECT_GT(lit, 5000);
  // Only 1500 × 20 = 30000 streak points exist, so more lit pixels than that cannot occur.
  EXPECT_LT(lit, 30000);
}

// Every side pixel has r = g = b = a. Each lit column is measured as a line starting at the bottom
// row, y = n - 1.
TEST_F(LightVolume, SideTextureHoldsLinesRisingFromTheLastRow) {
  const emkImageTexture& side = volume_.sideTexture;
  const int n = 256;
  auto at = [&](int x, int y) { return &side.pixels[(size_t(y) * n + x) * 4]; };
  int columns = 0, tallest = 0;
  for (int x = 0; x < n; ++x) {
    int height = 0;  // up to the highest lit pixel
    for (int y = n - 1; y >= 0; --y) {
      const uint8_t* p = at(x, y);
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) << x << ", " << y;
      // Row y gives height n - y: the bottom row gives 1 and the top row 256. Because y falls, the
      // last lit pixel found is the highest one.
      if (p[3] != 0) height = n - y;
    }
    if (height == 0) continue;
    ++columns;
    tallest = std::max(tallest, height);
    EXPECT_GE(at(x, n - 1)[0], 250) << "lines start almost white in the last row";
  }
  // q = 38: 114 + 57 + 38 lines, the longest 241 to 255 pixels (the last one 0).
  EXPECT_LE(columns, 209);
  EXPECT_GT(columns, 100);
  EXPECT_GE(tallest, 240);
  EXPECT_LE(tallest, 254);
}

}  // namespace
