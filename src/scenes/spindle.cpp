// spindle.cpp - S2: the 400 particles of particlesA stream along a spindle,
// each a small triangle with ten larger, fainter ones around it, added to the
// frame; white until 21189 ms, then pulsing between red and yellow.
//
// The 4400 triangles go to GL as one vertex array in the order immediate mode
// would send them, so the picture is the same.
#include <cmath>

#include "gl.h"
#include "helpers.h"
#include "random.h"
#include "scenes.h"
#include "show.h"
#include "vertex_array.h"

namespace {

constexpr int kParticles = 400;
constexpr int kGlowTriangles = 10;
constexpr int kTrianglesPerParticle = 1 + kGlowTriangles;
constexpr int kVertices = kParticles * kTrianglesPerParticle * 3;
constexpr int32_t kColourSwitch = 21189;  // ms: white before, pulsing from here on
constexpr int32_t kCycleMs = 8000;        // base to tip of the spindle

constexpr int kVertexFloats = VertexFloats(kRgbaXyz);
float batch[kVertices * kVertexFloats];

struct Colour {
  float r, g, b, a;
};

// The lower-right half of the square of half-width d around (x, y).
float* PutTriangle(float* v, const Colour& c, double x, double y, double z, double d) {
  const double corners[3][2] = {{x - d, y - d}, {x + d, y - d}, {x + d, y + d}};
  for (const auto& p : corners) {
    v[0] = c.r;
    v[1] = c.g;
    v[2] = c.b;
    v[3] = c.a;
    v[4] = float(p[0]);
    v[5] = float(p[1]);
    v[6] = float(z);
    v += kVertexFloats;
  }
  return v;
}

void BuildBatch() {
  const double t = demoTime;
  Colour core = {1, 1, 1, 0.02f};
  Colour glow = core;
  if (demoTime >= kColourSwitch) {
    core = {float(std::fabs(std::sin(t / 560))), float(std::fabs(std::cos(t / 560)) / 2), 0, 0.01f};
    glow = core;
    glow.a = 0.007f;
  }
  float* v = batch;
  for (int i = 1; i <= kParticles; ++i) {
    const emkVec3& p = particlesA.particles[i].pos;
    v = PutTriangle(v, core, p.x, p.y, p.z, 0.1);
    for (int j = 1; j <= kGlowTriangles; ++j)
      v = PutTriangle(v, glow, p.x, p.y, p.z, 0.14 + j / 30.0);
  }
}

}  // namespace

void SpindleInit() {
  if (!EnterScene(kSceneSpindle, 0)) return;
  // Only the first pass shows these places; the staggered birth times spread
  // the particles over one cycle from the first post on.
  const double seconds = demoTime / 1000.0;
  for (int i = 1; i <= kParticles; ++i) {
    ParticleRecord& p = particlesA.particles[i];
    p.pos.x = std::sin(seconds * i);
    p.pos.y = std::cos(seconds * i);
    p.pos.z = RandomInt(800) / 100.0 - 4;
    p.born = demoTime - RandomInt(kCycleMs);
  }
}

void SpindleRender() {
  const double t = demoTime;
  // The spindle is built along -z: turn it about its own axis, then stand it up.
  gl.glLoadIdentity();
  gl.glRotatef(90, 1, 0, 0);
  gl.glRotatef(float(std::sin(t / 2500) * 90), 0, 0, 1);
  BuildBatch();
  DrawVertexArray(GL_TRIANGLES, batch, kVertices, kRgbaXyz);
  DrawCaptionBar();
  DrawCaption(0.1, 0.45, 1, 1, texLogo1.glName, 4);
  DrawCaption(0, 0.3, 2, std::fabs(std::sin(t / 280)) / 10, texLogo1.glName, 4);
}

void SpindlePost() {
  const double t = demoTime;
  for (int i = 1; i <= kParticles; ++i) {
    ParticleRecord& p = particlesA.particles[i];
    double z = -(t - p.born) / 1000;
    double r = 2 * std::sin(DegToRad(23 * z));
    double turn = (t + 100 * i) / 1000;
    p.pos = {std::sin(turn) * r * std::sin(t / (100.0 * i)), std::cos(turn) * r, z};
    // Reset after the move, so the particle is drawn once just past the tip.
    if (z < -8) p.born = demoTime;
  }
  emkCameraSetView(&camera, 2.5 * std::sin(t / 2500), 2 * std::cos(t / 3500), 0, 0, 0, 0, 0, 1, 0);
  emkCameraApply(&camera);
}
