/*
 * Tests the spiral web scene: init lays 400 particles on a spiral with random depths and anchor
 * offsets, render draws a triangle and line web from each particle to its anchors followed by the
 * captions, and post moves the particles in a depth wave and moves the camera. The tests share the
 * global pool particlesA and the recorded GL calls. EnterSpiralWeb gives each test its own pool
 * and entry. The expectations recompute positions and colours from the pool and compare them as
 * floats, the form GL receives them in.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "pictures.h"
#include "random.h"
#include "recorded_gl.h"
#include "scenes.h"
#include "show.h"

namespace {

constexpr uint32_t kLogo1 = 13;
constexpr int kParticles = 400;

using Vertex = std::array<float, 3>;
using Colour = std::array<float, 4>;

// Narrowing to float here lets expected vertices be compared exactly with the recorded
// single-precision ones.
Vertex At(double x, double y, double z) { return {float(x), float(y), float(z)}; }

// Each test stands alone (ctest runs one per process): a fresh pool, recorded
// GL, and the scene entered at the start of its first stretch.
void EnterSpiralWeb() {
  emkParticleCreate(&particlesA, kParticles);
  UseRecordingGl();
  currentScene = -1;
  demoTime = 49490;
  SpiralWebInit();
}

TEST(SpiralWeb, InitLaysOutTheSpiralAndItsAnchors) {
  const int32_t t = 49490;
  demoTime = t;
  // Any scene other than the spiral web counts as a fresh entry, so init does its work.
  currentScene = kSceneGlareWave;
  emkParticleCreate(&particlesA, kParticles);
  SeedRandom(5);
  UseRecordingGl();
  SpiralWebInit();

  SeedRandom(5);  // per particle: its depth, then a, b and c of its anchors
  for (int i = 1; i <= kParticles; ++i) {
    SCOPED_TRACE(i);
    const ParticleRecord& p = particlesA.particles[i];
    // The angle is i/10 radians and the radius i/50, so particle 50 sits at radius 1 and the
    // spiral widens outwards.
    EXPECT_DOUBLE_EQ(p.pos.x, std::sin(i / 10.0) * (i / 50.0));
    EXPECT_DOUBLE_EQ(p.pos.y, std::cos(i / 10.0) * (i / 50.0));
    // The i/100 term pushes later particles deeper: particle 400 adds 4 to its random depth.
    EXPECT_DOUBLE_EQ(p.pos.z, RandomInt(200) / 100.0 + i / 100.0);
    EXPECT_EQ(p.home.x, p.pos.x);
    EXPECT_EQ(p.home.y, p.pos.y);
    EXPECT_EQ(p.home.z, p.pos.z);
    // The anchors are centred on zero: a draw of 30 gives -0.2.
    EXPECT_DOUBLE_EQ(p.aux.x, RandomInt(100) / 100.0 - 0.5);
    EXPECT_DOUBLE_EQ(p.aux.y, RandomInt(100) / 100.0 - 0.5);
    EXPECT_DOUBLE_EQ(p.aux.z, RandomInt(20) / 40.0);
    // Integer division: particle 7 gets k1 = 3 and k2 = 0.
    EXPECT_EQ(p.k1, i / 2);
    EXPECT_EQ(p.k2, i / 8);
    EXPECT_EQ(p.k3, 0);
  }
}

// The web is one triangle batch of 3200 vertices taken three at a time across
// particles, and one line batch; the big caption scrolls from x = -2 at 50000 ms.
TEST(SpiralWeb, RenderDrawsTheWebThenTheCaptions) {
  texLogo1.glName = kLogo1;
  SeedRandom(11);
  EnterSpiralWeb();
  for (int i = 1; i <= kParticles; ++i) particlesA.particles[i].pos.z += 0.5;  // not home
  for (int32_t t : {50000, 61234, 124000}) {
    SCOPED_TRACE(t);
    demoTime = t;
    UseRecordingGl();
    SpiralWebRender();

    ASSERT_GE(glRecording.calls.size(), 3u);
    EXPECT_EQ(glRecording.calls[0].name, "glLoadIdentity");
    EXPECT_PRED2(SameAsFloats, glRecording.calls[1],
                 (GlCall{"glRotatef", {std::sin(t / 2000.0) * 120, 0, 0, 1}}));
    EXPECT_PRED2(SameAsFloats, glRecording.calls[2], (GlCall{"glRotatef", {45, 1, 0, 0}}));

    const std::vector<Batch> batches = RecordedBatches();
    ASSERT_EQ(batches.size(), 6u) << "triangles, lines, the bar and three captions";
    const Batch& tris = batches[0];
    const Batch& lines = batches[1];
    EXPECT_EQ(tris.mode, GLenum(GL_TRIANGLES));
    EXPECT_EQ(lines.mode, GLenum(GL_LINES));
    EXPECT_FALSE(tris.textured || lines.textured);
    // Eight vertices per particle give 3200 for the triangles, and six per particle give 2400 for
    // the lines.
    ASSERT_EQ(tris.vertices.size(), 3200u);
    ASSERT_EQ(lines.vertices.size(), 2400u);
    for (int i = 1; i <= kParticles; ++i) {
      SCOPED_TRACE(i);
      const ParticleRecord& p = particlesA.particles[i];
      const double px = p.pos.x, py = p.pos.y, pz = p.pos.z;
      const double a = p.aux.x, b = p.aux.y, c = p.aux.z;
      // The eight vertices are a front half using +c and the particle, then a back half using -c
      // and the particle mirrored to -pz.
      const Vertex web[8] = {At(-a, -b, c),  At(a, b, c),  At(px, py, pz), At(px, py, pz),
                             At(-a, -b, -c), At(a, b, -c), At(px, py, pz), At(px, py, -pz)};
      // Red is i/2/100 and green i/8/100, both with integer division first: particle 200 gives
      // 100/100 = 1 and 25/100 = 0.25, as checked below.
      const Colour colour = {float(i / 2 / 100.0), float(i / 8 / 100.0), 0, 0.02f};
      for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(tris.vertices[(i - 1) * 8 + k], web[k]) << k;
        ASSERT_EQ(tris.colours[(i - 1) * 8 + k], colour) << k;
      }
      const Vertex strands[6] = {At(-a, -b, c),  At(a, b, c),  At(px, py, pz),
                                 At(-a, -b, -c), At(a, b, -c), At(px, py, -pz)};
      for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(lines.vertices[(i - 1) * 6 + k], strands[k]) << k;
        ASSERT_EQ(lines.colours[(i - 1) * 6 + k], (Colour{1, 1, 1, 0.1f})) << k;
      }
    }
    // Red passes 1 from particle 200 on (GL clamps it); particle 1 is black.
    EXPECT_EQ(tris.colours[0], (Colour{0, 0, 0, 0.02f}));
    EXPECT_EQ(tris.colours[199 * 8], (Colour{1, 0.25f, 0, 0.02f}));
    EXPECT_EQ(tris.colours[399 * 8], (Colour{2, 0.5f, 0, 0.02f}));

    EXPECT_EQ(RecordedOverlays(),
              (std::vector<Overlay>{
                  Bar(), Caption(0, 0.4, 1, 1, kLogo1, 1),
                  Caption((t - 50000) / 1500.0 - 2, 0.25, 2, 0.1, kLogo1, 2),
                  Caption(1.6, 0.34, 1.3, std::fabs(std::sin(t / 280.0)) / 3, kLogo1, 3)}));
    EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
  }
}

TEST(SpiralWeb, PostRunsTheDepthWaveAndMovesTheCamera) {
  EnterSpiralWeb();
  const int32_t t = 60000;
  demoTime = t;
  UseRecordingGl();
  SpiralWebPost();
  for (int i = 1; i <= kParticles; ++i) {
    const ParticleRecord& p = particlesA.particles[i];
    ASSERT_EQ(p.pos.x, p.home.x) << i;
    ASSERT_EQ(p.pos.y, p.home.y) << i;
    // Each particle lags its predecessor by 2 ms, so particle 400 trails particle 1 by 798 ms and
    // the web ripples rather than moving as one.
    ASSERT_DOUBLE_EQ(p.pos.z, 4 * std::sin((t - 2.0 * i) / 1000) + p.home.z) << i;
  }
  const std::vector<GlCall> views = CallsNamed("gluLookAt");
  ASSERT_EQ(views.size(), 1u);
  EXPECT_PRED2(SameAsFloats, views[0],
               (GlCall{"gluLookAt",
                       {4 * std::sin(t / 1800.0), 4 * std::cos(t / 2000.0),
                        5 * std::sin(t / 3000.0), 0, 0, -1, 0, 1, 0}}));
  EXPECT_EQ(StateAfterRecordedCalls(), StandingState());
}

// Checked from two separate entries, each with its own frame.
TEST(SpiralWeb, PicturesMatchGolden) {
  CHECK_GOLDEN_FRAMES("spiral_web", 49490, {52000});
  CHECK_GOLDEN_FRAMES("spiral_web", 123008, {124500});
}

}  // namespace
