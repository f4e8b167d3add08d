/*
 * Tests the glare-wave scene against a recorded GL stream: what init draws into the two particle
 * systems, what render and post issue, which captions appear at which times, and how pictures
 * compare with golden frames. Each test calls LoadShow and then EnterGlareWave, so the particle
 * systems and texture names exist before init writes into them. In particle system B, pos holds
 * each ray's centre and home holds three divisors. Post moves A's positions, the ray end points,
 * around those centres. Render is checked as scene steps, bound textures, batch colours, vertex
 * arrays and overlays, and GL state must end as the standing state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "pictures.h"
#include "random.h"
#include "recorded_gl.h"
#include "scene_steps.h"
#include "scenes.h"
#include "show.h"

namespace {

// Distinct, otherwise meaningless names, so each recorded bind can be matched to the texture the
// scene chose.
constexpr uint32_t kLogo1 = 31, kLogo2 = 32, kAlpha1 = 33, kFlareBig = 34, kGlare = 35, kBwOne = 36;
// Rays use particle slots 1 to 100; slot 101 lies just past them.
constexpr int kRays = 100;

// Must run before EnterGlareWave, because init writes into these particle arrays and reads these
// texture names.
void LoadShow() {
  emkParticleCreate(&particlesA, 400);
  emkParticleCreate(&particlesB, 200);
  texLogo1.glName = kLogo1;
  texLogo2.glName = kLogo2;
  texAlpha1.glName = kAlpha1;
  texFlareBig.glName = kFlareBig;
  texGlare.glName = kGlare;
  texBwOne.glName = kBwOne;
}

// Records GL first, so a test run on its own (ctest: one per process) has a table.
void EnterGlareWave(uint32_t seed) {
  UseRecordingGl();
  currentScene = kSceneSpindle;
  demoTime = 35831;
  // A fixed seed makes init's draws repeatable, so a test can reseed and replay them.
  SeedRandom(seed);
  GlareWaveInit();
}

TEST(GlareWave, InitDrawsANewBurst) {
  LoadShow();
  // Marks at slot 101, set before init, show whether init writes past the last ray.
  particlesA.particles[101].pos = {7, 7, 7};
  particlesB.particles[101].home = {7, 7, 7};
  EnterGlareWave(5);

  // Replaying the same seed gives the same draws in the same order. For example, a draw of 50 puts
  // a centre coordinate at 50 / 40 - 1.25 = 0, and centres span -1.25 to 1.225.
  SeedRandom(5);  // per ray: the centre's x, y, z, then per divisor its size and sign
  int negative = 0;
  for (int i = 1; i <= kRays; ++i) {
    SCOPED_TRACE(i);
    const emkVec3 c = particlesB.particles[i].pos;
    EXPECT_DOUBLE_EQ(c.x, RandomInt(100) / 40.0 - 1.25);
    EXPECT_DOUBLE_EQ(c.y, RandomInt(100) / 40.0 - 1.25);
    EXPECT_DOUBLE_EQ(c.z, RandomInt(100) / 40.0 - 1.25);
    const emkVec3 end = particlesA.particles[i].pos;
    // Straight after init, each ray's end sits exactly on its centre.
    EXPECT_TRUE(end.x == c.x && end.y == c.y && end.z == c.z);
    const emkVec3 h = particlesB.particles[i].home;
    for (double divisor : {h.x, h.y, h.z}) {
      // Sizes run from 1.01 to 2.00, so no divisor is zero and none is smaller than 1 in
      // magnitude.
      double size = RandomInt(100) / 100.0 + 1.01;
      EXPECT_DOUBLE_EQ(divisor, RandomInt(2) == 1 ? -size : size);
      negative += divisor < 0;
    }
  }
  // Of 300 fair sign draws, the loose bounds only require that both signs occur often.
  EXPECT_GT(negative, 100);
  EXPECT_LT(negative, 200);
  EXPECT_EQ(particlesA.particles[101].pos.x, 7);
  EXPECT_EQ(particlesB.particles[101].home.x, 7);
}

// The flare turns about z; the rays and the sheet about all three axes; the
// sheet under its own transform from the identity.
TEST(GlareWave, RenderDrawsFlareRaysAndSheetInTheirFrames) {
  LoadShow();
  EnterGlareWave(7);
  const int32_t t = 41234;
  demoTime = t;
  // Post runs first so that the ray ends move off their centres. Recording restarts afterwards so
  // that only render's calls are checked.
  GlareWavePost();  // ray ends away from their centres
  UseRecordingGl();
  GlareWaveRender();

  // With t = 41234, t / 8000 is about 5.154 and its sine is about -0.904, so the turn is about -81
  // degrees.
  const double turn = std::sin(t / 8000.0) * 90;
  EXPECT_EQ(
      SceneSteps(),
      (std::vector<std::string>{
          "identity", Rotate(turn, 0, 0, 1), Draw(GL_QUADS, 8, " blend texture"),
          Rotate(turn, 1, 0, 0), Rotate(turn, 0, 1, 0), Draw(GL_TRIANGLES, 300, " blend texture"),
          "identity", "translate" + Floats({-4, -4, -4}),
          Rotate(std::sin(t / 3500.0) * 15, 0, 0, 1), Rotate(std::sin(t / 3200.0) * 5, 1, 0, 0),
          Draw(GL_QUADS, 80 * 80 * 4, " blend texture")}));
  const std::vector<GlCall> binds = CallsNamed("glBindTexture");
  ASSERT_GE(binds.size(), 3u);
  const uint32_t textures[3] = {kFlareBig, kGlare, kBwOne};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(binds[k].args[1], textures[k]);

  const std::vector<Batch> batches = RecordedBatches();
  ASSERT_GE(batches.size(), 3u);
  using Colour = std::array<float, 4>;
  EXPECT_EQ(batches[0].colours[0], (Colour{1, 1, 1, 1}));
  EXPECT_EQ(batches[1].colours[0], (Colour{1, 1, 1, 0.5f}));
  // The tint goes with every vertex of the sheet, as when set per quad inside
  // the batch (a current colour set once rasterises slightly differently).
  const Colour tint = {float(std::fabs(std::sin(t / 1000.0))),
                       float(std::fabs(std::sin((t - 1000) / 800.0))), 0.1f, 0.1f};
  EXPECT_EQ(batches[2].colours, std::vector<Colour>(80 * 80 * 4, tint));
  // Follows the colour-array state up to the sheet's draw of 25600 vertices, then stops, so the
  // check reflects the state at that draw.
  bool colourArray = false;
  for (const GlCall& call : glRecording.calls) {
    if (call.name == "glEnableClientState" || call.name == "glDisableClientState")
      if (call.args[0] == GL_COLOR_ARRAY) colourArray = call.name == "glEnableClientState";
    if (call.name == "glDrawArrays" && call.args[2] == 80 * 80 * 4) break;
  }
  EXPECT_TRUE(colourArray);

  // Ray i runs from the origin to either side of its end point.
  const std::vector<TexturedVertex> rays = TexturedArray(0);
  // Three vertices per ray: the origin and two points either side of the end.
  ASSERT_EQ(rays.size(), size_t(3 * kRays));
  for (int i : {1, 2, kRays}) {
    const emkVec3 p = particlesA.particles[i].pos;
    EXPECT_EQ(rays[3 * (i - 1)], Textured(0.5, 0, 0, 0, 0)) << i;
    EXPECT_EQ(rays[3 * (i - 1) + 1], Textured(0, 0.9, p.x - 0.2, p.y + 0.2, p.z)) << i;
    EXPECT_EQ(rays[3 * (i - 1) + 2], Textured(0.9, 1, p.x + 0.2, p.y - 0.2, p.z)) << i;
  }

  // Quads row by row, 0.2 across on a 0.1 grid, lifted by the row's and column's waves.
  const std::vector<TexturedVertex> sheet = TexturedArray(1);
  ASSERT_EQ(sheet.size(), size_t(80 * 80 * 4));
  const auto rad = [](double degrees) { return degrees * std::numbers::pi / 180; };
  // The four corner quads and one inner quad of the 80 by 80 sheet.
  for (auto [i, j] : {std::pair{1, 1}, {80, 1}, {1, 80}, {80, 80}, {37, 52}}) {
    SCOPED_TRACE(testing::Message() << i << ", " << j);
    // The wave w varies only with the column j and k only with the row i, both in degrees of t /
    // 80. At t = 41234 that is 515.425 plus the small index term.
    const double w = std::sin(rad(j / 80.0 + t / 80.0)) + std::sin(rad(t / 80.0 + 80 * j)) +
                     std::sin(rad(j / 80.0 + t / 80.0) / 200) / 8000;
    const double k =
        2 * std::sin(rad(i / 80.0 + t / 80.0)) + std::sin(rad(i / 80.0 + t / 80.0) / 200) / 8000;
    const TexturedVertex want[4] = {
        Textured((i - 1) / 80.0, j / 80.0, 0.1 * i - 0.1, 0.1 * j - 0.1, 0.1 * i + w),
        Textured(i / 80.0, j / 80.0, 0.1 * i + 0.1, 0.1 * j - 0.1, 0.1 * i + k + w),
        Textured(i / 80.0, (j - 1) / 80.0, 0.1 * i + 0.1, 0.1 * j + 0.1, 0.1 * i + k + w),
        Textured((i - 1) / 80.0, (j - 1) / 80.0, 0.1 * i - 0.1, 0.1 * j + 0.1, 0.1 * i + w)};
    // Quads are laid out row by row, 80 quads to a row and 4 vertices to a quad. For example, (37,
    // 52) starts at (51 * 80 + 36) * 4 = 16464.
    const size_t first = size_t((j - 1) * 80 + (i - 1)) * 4;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(sheet[first + c], want[c]) << "corner " << c;
  }
  // Render has to leave GL state exactly as it found it.
  EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
}

// First-stretch captions below 80000 ms, second-stretch ones from there on;
// the scene's own noise overlay only below 50000 ms.
TEST(GlareWave, CaptionsAndNoiseByTime) {
  LoadShow();
  EnterGlareWave(9);
  // The times bracket both switches, 50000 ms for the noise and 80000 ms for the captions, on
  // either side.
  for (int32_t t : {35831, 49999, 50000, 79999, 80000, 98883}) {
    SCOPED_TRACE(t);
    demoTime = t;
    UseRecordingGl();
    GlareWaveRender();
    const double pulse = std::fabs(std::sin(t / 1000.0)) / 3;
    std::vector<Overlay> want = {Bar()};
    if (t < 80000) {
      want.push_back(Caption(0, 0.4, 1, 1, kLogo1, 3));
      // This caption slides right as time passes. At t = 35831 its x is 831 / 1500 - 3, about
      // -2.45.
      want.push_back(Caption((t - 35000) / 1500.0 - 3, 0.25, 2, 0.1, kLogo2, 2));
      want.push_back(Caption(1.6, 0.34, 1.3, pulse, kLogo2, 3));
    } else {
      want.push_back(Caption(0, 0.4, 1, 1, kLogo2, 1));
      want.push_back(Caption(-2, 0.25, 2, 0.1, kLogo2, 3));
      want.push_back(Caption(1.6, 0.4, 1.3, pulse, kLogo1, 4));
    }
    if (t < 50000) want.push_back({"noise", 0, 0, 0, std::fabs(std::sin(t / 1200.0)) / 3, kAlpha1});
    EXPECT_EQ(RecordedOverlays(), want);
    EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
  }
}

TEST(GlareWave, PostSwingsEveryRayEndAroundItsCentre) {
  LoadShow();
  EnterGlareWave(11);
  const int32_t t = 90000;
  demoTime = t;
  UseRecordingGl();
  GlareWavePost();
  const std::vector<GlCall> views = CallsNamed("gluLookAt");
  ASSERT_EQ(views.size(), 1u);
  EXPECT_PRED2(SameAsFloats, views[0],
               (GlCall{"gluLookAt",
                       {3 * std::sin(t / 800.0), 2 * std::cos(t / 1200.0), 2 * std::sin(t / 2000.0),
                        0, 0, -0.5, 0, 1, 0}}));
  EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
  for (int i = 1; i <= kRays; ++i) {
    const ParticleRecord& b = particlesB.particles[i];
    const emkVec3 end = particlesA.particles[i].pos;
    // Each end sits its centre plus a swing divided by that axis's divisor. Since every divisor is
    // at least 1.01 in magnitude, the offset stays under 1. At t = 90000, sin(45) is about 0.85.
    EXPECT_DOUBLE_EQ(end.x, b.pos.x + std::sin(t / 2000.0) / b.home.x) << i;
    EXPECT_DOUBLE_EQ(end.y, b.pos.y + std::sin(t / 1500.0) / b.home.y) << i;
    EXPECT_DOUBLE_EQ(end.z, b.pos.z + std::sin(t / 1800.0) / b.home.z) << i;
  }
}

TEST(GlareWave, PicturesMatchGolden) {
  // The two start times lie on either side of the 80000 ms caption switch.
  CHECK_GOLDEN_FRAMES("glare_wave", 35831, {36600});
  CHECK_GOLDEN_FRAMES("glare_wave", 84410, {86000});
}

}  // namespace
