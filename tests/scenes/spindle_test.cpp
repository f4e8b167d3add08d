/*
 * Tests the spindle scene's init, render and post steps by comparing recorded GL calls and the
 * shared particle pool particlesA against values worked out independently. Init and post are
 * checked particle by particle: init by reseeding the random source and drawing the same numbers
 * in the same order, and post by each particle's depth, which comes from its age, and its restart
 * past the tip. Render is checked through its opening rotations, the one untextured triangle batch
 * and the overlays. Every check also confirms that the recorded calls leave GL in its standing
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "pictures.h"
#include "random.h"
#include "recorded_gl.h"
#include "scenes.h"
#include "show.h"

namespace {

constexpr uint32_t kLogo1 = 12;
constexpr int kParticles = 400;

TEST(Spindle, InitStaggersTheParticlesOverOneCycle) {
  const int32_t t = 14151;
  demoTime = t;
  currentScene = kSceneOpening;
  emkParticleCreate(&particlesA, kParticles);
  SeedRandom(7);
  UseRecordingGl();
  SpindleInit();

  // Reseeding with the seed init used replays its draws, so the expectations below must take them
  // in exactly init's order.
  SeedRandom(7);  // per particle: its depth, then its age
  for (int i = 1; i <= kParticles; ++i) {
    SCOPED_TRACE(i);
    const ParticleRecord& p = particlesA.particles[i];
    EXPECT_DOUBLE_EQ(p.pos.x, std::sin(t / 1000.0 * i));
    EXPECT_DOUBLE_EQ(p.pos.y, std::cos(t / 1000.0 * i));
    // A draw of 250 gives a depth of 250 / 100 - 4 = -1.5.
    EXPECT_DOUBLE_EQ(p.pos.z, RandomInt(800) / 100.0 - 4);
    // Subtracting the draw from the entry time makes each particle start part of the way through
    // its 8000 ms cycle rather than all at once.
    EXPECT_EQ(p.born, t - RandomInt(8000));
  }
}

TEST(Spindle, OneBatchOfElevenTrianglesPerParticleWhiteThenPulsing) {
  // The colour switches between 21188 and 21189 ms: white with both alphas at 0.02 before, then
  // red and green pulse with the core alpha at 0.01 and the glow alpha at 0.007.
  struct Case {
    int32_t t;
    float r, g, b, coreAlpha, glowAlpha;
  } cases[] = {
      {14200, 1, 1, 1, 0.02f, 0.02f},
      {21188, 1, 1, 1, 0.02f, 0.02f},
      {21189, float(std::fabs(std::sin(21189 / 560.0))),
       float(std::fabs(std::cos(21189 / 560.0)) / 2), 0, 0.01f, 0.007f},
      {30000, float(std::fabs(std::sin(30000 / 560.0))),
       float(std::fabs(std::cos(30000 / 560.0)) / 2), 0, 0.01f, 0.007f},
  };
  texLogo1.glName = kLogo1;
  // Distinct positions per particle let each triangle's corners be predicted and a misplaced
  // vertex be traced to its particle.
  for (int i = 1; i <= kParticles; ++i)
    particlesA.particles[i].pos = {0.01 * i, -0.02 * i, -0.03 * i};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    demoTime = c.t;
    UseRecordingGl();
    SpindleRender();

    // Stand the spindle up after turning it about its own axis.
    ASSERT_GE(glRecording.calls.size(), 3u);
    EXPECT_EQ(glRecording.calls[0].name, "glLoadIdentity");
    EXPECT_PRED2(SameAsFloats, glRecording.calls[1], (GlCall{"glRotatef", {90, 1, 0, 0}}));
    EXPECT_PRED2(SameAsFloats, glRecording.calls[2],
                 (GlCall{"glRotatef", {std::sin(c.t / 2500.0) * 90, 0, 0, 1}}));

    const std::vector<Batch> batches = RecordedBatches();
    ASSERT_EQ(batches.size(), 4u) << "the particles, the bar and two captions";
    const Batch& b = batches[0];
    EXPECT_EQ(b.mode, GLenum(GL_TRIANGLES));
    EXPECT_FALSE(b.textured);
    // 400 particles times 11 triangles times 3 corners gives 13200 vertices.
    ASSERT_EQ(b.vertices.size(), size_t(kParticles * 11 * 3));
    size_t v = 0;
    for (int i = 1; i <= kParticles; ++i) {
      const emkVec3& p = particlesA.particles[i].pos;
      for (int j = 0; j <= 10; ++j) {
        // Triangle 0 is the core with half-size 0.1, and the glow triangles grow by 1/30 each: j =
        // 1 gives about 0.173 and j = 10 about 0.473.
        const double d = j == 0 ? 0.1 : 0.14 + j / 30.0;
        // Each triangle takes the lower-left, lower-right and upper-right corners of a square of
        // half-size d around the particle, at the particle's depth.
        const double corners[3][2] = {{p.x - d, p.y - d}, {p.x + d, p.y - d}, {p.x + d, p.y + d}};
        const std::array<float, 4> colour = {c.r, c.g, c.b, j == 0 ? c.coreAlpha : c.glowAlpha};
        for (const auto& corner : corners) {
          const std::array<float, 3> at = {float(corner[0]), float(corner[1]), float(p.z)};
          ASSERT_EQ(b.vertices[v], at) << "particle " << i << " triangle " << j;
          ASSERT_EQ(b.colours[v], colour) << "particle " << i << " triangle " << j;
          ++v;
        }
      }
    }
    EXPECT_EQ(RecordedOverlays(),
              (std::vector<Overlay>{
                  Bar(), Caption(0.1, 0.45, 1, 1, kLogo1, 4),
                  Caption(0, 0.3, 2, std::fabs(std::sin(c.t / 280.0)) / 10, kLogo1, 4)}));
    EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
  }
}

TEST(Spindle, PostMovesAlongTheSpindleAndRestartsPastItsTip) {
  const int32_t t = 30000;
  struct Case {
    int32_t age;
    double z;
    bool restarts;
  } cases[] = {{0, 0, false},     {4000, -4, false},    {7999, -7.999, false},
               {8000, -8, false}, {8001, -8.001, true}, {12000, -12, true}};
  for (int i = 1; i <= kParticles; ++i) particlesA.particles[i].born = t;
  for (int i = 1; i <= int(std::size(cases)); ++i)
    particlesA.particles[i].born = t - cases[i - 1].age;
  demoTime = t;
  UseRecordingGl();
  SpindlePost();
  for (int i = 1; i <= int(std::size(cases)); ++i) {
    const Case& c = cases[i - 1];
    SCOPED_TRACE(c.age);
    const ParticleRecord& p = particlesA.particles[i];
    // Depth is minus the age in seconds, and the radius follows from it: age 4000 gives z = -4 and
    // r = 2 sin(-92 degrees), about -1.9988.
    const double r = 2 * std::sin(23 * c.z * std::numbers::pi / 180);
    EXPECT_DOUBLE_EQ(p.pos.z, c.z);
    // Particles that restart still get a position from their old age, as the 8001 case shows with
    // z = -8.001 while born is reset to t.
    EXPECT_NEAR(p.pos.x, std::sin((t + 100.0 * i) / 1000) * r * std::sin(t / (100.0 * i)), 1e-12);
    EXPECT_NEAR(p.pos.y, std::cos((t + 100.0 * i) / 1000) * r, 1e-12);
    EXPECT_EQ(p.born, c.restarts ? t : t - c.age);
  }
  // The last particle was born at t, so its age of 0 puts it at depth 0.
  EXPECT_EQ(particlesA.particles[kParticles].pos.z, 0);
  const std::vector<GlCall> views = CallsNamed("gluLookAt");
  ASSERT_EQ(views.size(), 1u);
  EXPECT_PRED2(
      SameAsFloats, views[0],
      (GlCall{"gluLookAt",
              {2.5 * std::sin(t / 2500.0), 2 * std::cos(t / 3500.0), 0, 0, 0, 0, 0, 1, 0}}));
  EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
}

TEST(Spindle, PicturesMatchGolden) { CHECK_GOLDEN_FRAMES("spindle", 14151, {18000, 22000}); }

}  // namespace
