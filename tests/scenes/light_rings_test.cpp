#include <gtest/gtest.h>

#include <cmath>

#include "pictures.h"
#include "random.h"
#include "recorded_gl.h"
#include "scene_steps.h"
#include "scenes.h"
#include "show.h"

namespace {

constexpr uint32_t kLogo2 = 21;
constexpr uint32_t kFlare = 23;
constexpr int kParticles = 400;
constexpr int kLayers = 30;

const emkVec3 kQuad[4] = {{-1, -1, 2.3}, {1, -1, 2.3}, {1, 1, 2.3}, {-1, 1, 2.3}};

// The show's objects as loading leaves them, the light volume with small textures.
void LoadShow() {
  UseRecordingGl();
  emkParticleCreate(&particlesA, kParticles);
  emkLightVolumeCreate(&lightVolume, 16, 10, 3, 4, kLayers, true);
  emkLightVolumeSetColour(&lightVolume, 0.6, 0.3, 0.0, 1.0);
  lightVolumeDir = {0.02, 0.1, 0.8};
  emkLightVolumeSetDirection(&lightVolume, 0.02, 0.1, 0.8);
  emkLightVolumeUpdateStep(&lightVolume);
  texLogo2.glName = kLogo2;
  texFlare.glName = kFlare;
}

void EnterLightRings(uint32_t seed) {
  currentScene = kSceneSpiralWeb;
  demoTime = 68511;
  SeedRandom(seed);
  LightRingsInit();
}

TEST(LightRings, InitScattersTheParticles) {
  LoadShow();
  lightVolumeDir = {0.25, -0.125, 0.8};
  UseRecordingGl();
  EnterLightRings(7);
  // The volume keeps the direction it had: the first pass uses it.
  EXPECT_EQ(lightVolume.direction.y, 0.1);
  EXPECT_EQ(lightVolumeDir.y, -0.125);

  SeedRandom(7);  // per particle: x, y, z, then the periods k1, k2, k3
  for (int i = 1; i <= kParticles; ++i) {
    SCOPED_TRACE(i);
    const ParticleRecord& p = particlesA.particles[i];
    EXPECT_DOUBLE_EQ(p.pos.x, RandomInt(300) / 10.0 - 15);
    EXPECT_DOUBLE_EQ(p.pos.y, RandomInt(300) / 10.0 - 15);
    EXPECT_DOUBLE_EQ(p.pos.z, RandomInt(300) / 10.0 - 15);
    EXPECT_EQ(p.home.x, p.pos.x);
    EXPECT_EQ(p.home.y, p.pos.y);
    EXPECT_EQ(p.home.z, p.pos.z);
    EXPECT_EQ(p.k1, RandomInt(800) + 400);
    EXPECT_EQ(p.k2, RandomInt(800) + 400);
    EXPECT_EQ(p.k3, RandomInt(800) + 400);
  }
}

// Each panel is turned 45 degrees past the one before, opaque and depth-tested,
// then its light volume is added without depth testing; the first ring is
// brown, the second takes the colour the light volume leaves current.
TEST(LightRings, RenderTurnsEveryPanelFurtherWithoutReset) {
  LoadShow();
  EnterLightRings(9);
  const int32_t t = 70000;  // glows visible
  demoTime = t;
  UseRecordingGl();
  LightRingsRender();

  const std::string brown = " colour" + Floats({0.3, 0.2, 0.05, 1});
  const std::string orange = " colour" + Floats({0.6, 0.3, 0.0, 1});
  const std::string turn = Rotate(45, 1, 0, 0);
  std::vector<std::string> expected = {"identity"};
  const auto panel = [&](const std::string& colour) {
    expected.push_back(turn);
    expected.push_back(Draw(GL_QUADS, 4, " depth" + colour));
    expected.push_back(Draw(GL_QUADS, 4 * (1 + kLayers), " blend texture"));
    expected.push_back(Draw(GL_QUADS, 16, " blend texture"));
  };
  for (int n = 0; n < 8; ++n) panel(brown);
  expected.push_back(Rotate(90, 0, 0, 1));
  for (int n = 0; n < 3; ++n) panel(orange);
  expected.push_back(turn);
  for (int n = 0; n < 3; ++n) panel(orange);
  expected.push_back(Draw(GL_QUADS, kParticles * 12, " blend texture"));
  expected.push_back(Draw(GL_QUADS, kParticles * 12, " blend texture"));

  // SceneSteps with the colour of each panel added.
  std::vector<std::string> steps = SceneSteps();
  const std::vector<Batch> batches = RecordedBatches();
  size_t batch = 0;
  for (std::string& step : steps) {
    if (step.rfind("quads", 0) != 0 && step.rfind("triangles", 0) != 0) continue;
    const Batch& b = batches.at(batch++);
    if (b.vertices.size() != 4) continue;
    step +=
        " colour" + Floats({b.colours[0][0], b.colours[0][1], b.colours[0][2], b.colours[0][3]});
    for (int k = 0; k < 4; ++k) {
      const std::array<float, 3> corner = {float(kQuad[k].x), float(kQuad[k].y), float(kQuad[k].z)};
      EXPECT_EQ(b.vertices[k], corner) << "panel corner " << k;
    }
  }
  EXPECT_EQ(steps, expected);
  // Every volume is drawn from the same four corners.
  for (const Batch& b : batches) {
    if (b.vertices.size() != 16) continue;
    const int corners[4] = {0, 1, 5, 9};  // p1, p2, p3, p4 in the side faces
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(b.vertices[corners[k]],
                (std::array<float, 3>{float(kQuad[k].x), float(kQuad[k].y), float(kQuad[k].z)}));
  }
  EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
}

// Three quads per particle in the x-y, y-z and x-z planes; the small flares at
// full alpha, the large glows at sin(T / 1000) / 2, both with texFlare.
TEST(LightRings, FlaresAndGlowsAreThreePlaneSprites) {
  LoadShow();
  EnterLightRings(11);
  demoTime = 71000;
  LightRingsPost();  // away from home
  const int32_t t = 71020;
  demoTime = t;
  UseRecordingGl();
  LightRingsRender();

  const std::vector<GlCall> binds = CallsNamed("glBindTexture");
  EXPECT_EQ(binds.at(binds.size() - 3), (GlCall{"glBindTexture", {GL_TEXTURE_2D, kFlare}}));
  std::vector<Batch> sprites = RecordedBatches();
  std::erase_if(sprites, [](const Batch& b) { return b.vertices.size() != kParticles * 12; });
  ASSERT_EQ(sprites.size(), 2u);
  // After the 14 light volumes' slice arrays.
  const struct Size {
    double d, alpha;
    const Batch& batch;
    std::vector<TexturedVertex> vertices;
  } sizes[] = {{0.1, 1, sprites[0], TexturedArray(14)},
               {2.1, std::sin(t / 1000.0) / 2, sprites[1], TexturedArray(15)}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.d);
    ASSERT_EQ(size.vertices.size(), size_t(kParticles * 12));
    EXPECT_EQ(size.batch.colours[0], (std::array<float, 4>{1, 1, 1, float(size.alpha)}));
    for (int i : {1, 2, kParticles}) {
      const emkVec3 p = particlesA.particles[i].pos;
      const double x = p.x, y = p.y, z = p.z, d = size.d;
      const TexturedVertex want[12] = {
          Textured(0, 1, x + d, y - d, z), Textured(1, 1, x - d, y - d, z),
          Textured(1, 0, x - d, y + d, z), Textured(0, 0, x + d, y + d, z),
          Textured(0, 1, x, y - d, z + d), Textured(1, 1, x, y - d, z - d),
          Textured(1, 0, x, y + d, z - d), Textured(0, 0, x, y + d, z + d),
          Textured(0, 1, x - d, y, z + d), Textured(1, 1, x - d, y, z - d),
          Textured(1, 0, x + d, y, z - d), Textured(0, 0, x + d, y, z + d)};
      for (int k = 0; k < 12; ++k)
        EXPECT_EQ(size.vertices[(i - 1) * 12 + k], want[k]) << i << " " << k;
    }
  }
}

// The glows are left out only while their alpha is 0 or below and the blending
// in force adds nothing for it; the captions are the same either way.
TEST(LightRings, GlowsLeftOutOnlyWhereTheyAddNothing) {
  const struct Case {
    int32_t t;
    bool standing;  // else blending is off: alpha 0 still paints
    bool glows;
  } cases[] = {
      {69500, true, true}, {72500, true, false}, {72500, false, true}, {128500, true, true}};
  LoadShow();
  EnterLightRings(13);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    demoTime = c.t;
    if (c.standing) UseRecordingGlInStandingState();
    else UseRecordingGl();
    LightRingsRender();
    const std::vector<std::string> steps = SceneSteps();
    const std::string sprites = Draw(GL_QUADS, kParticles * 12, " blend texture");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), sprites), c.glows ? 2 : 1);
    EXPECT_EQ(RecordedOverlays(),
              (std::vector<Overlay>{
                  Bar(), Caption(0, 0.4, 1, 1, kLogo2, 1),
                  Caption(1.6, 0.34, 1.3, std::fabs(std::sin(c.t / 1000.0)) / 3, kLogo2, 3)}));
    EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
  }
}

// The volume gets the direction computed one pass earlier; the particles swing
// around their homes, each axis with its own period.
TEST(LightRings, PostHandsOnLastPassDirection) {
  LoadShow();
  EnterLightRings(17);
  const int32_t times[] = {70000, 70020};
  emkVec3 handed = lightVolumeDir;
  for (int32_t t : times) {
    SCOPED_TRACE(t);
    demoTime = t;
    UseRecordingGl();
    LightRingsPost();
    EXPECT_EQ(lightVolume.direction.x, handed.x);
    EXPECT_EQ(lightVolume.direction.y, handed.y);
    EXPECT_EQ(lightVolume.direction.z, 0.8);
    EXPECT_DOUBLE_EQ(lightVolume.step.y, handed.y / kLayers);
    EXPECT_DOUBLE_EQ(lightVolumeDir.x, std::sin(t / 1000.0) / 3);
    EXPECT_DOUBLE_EQ(lightVolumeDir.y, std::cos(t / 1000.0) / 3);
    EXPECT_EQ(lightVolumeDir.z, 0.8);
    handed = lightVolumeDir;

    const std::vector<GlCall> views = CallsNamed("gluLookAt");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_PRED2(SameAsFloats, views[0],
                 (GlCall{"gluLookAt",
                         {3 * std::sin(t / 800.0), 4 * std::sin(t / 1200.0),
                          2 * std::sin(t / 2000.0) - 5, 0, 0, -1, 0, 1, 0}}));
    EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
    for (int i = 1; i <= kParticles; ++i) {
      const ParticleRecord& p = particlesA.particles[i];
      ASSERT_DOUBLE_EQ(p.pos.x, std::sin(double(t) / p.k1) + p.home.x) << i;
      ASSERT_DOUBLE_EQ(p.pos.y, std::sin(double(t) / p.k2) + p.home.y) << i;
      ASSERT_DOUBLE_EQ(p.pos.z, std::sin(double(t) / p.k3) + p.home.z) << i;
    }
  }
}

TEST(LightRings, PicturesMatchGolden) {
  CHECK_GOLDEN_FRAMES("light_rings", 68511, {69500, 72500});
  CHECK_GOLDEN_FRAMES("light_rings", 128008, {128600});
}

}  // namespace
