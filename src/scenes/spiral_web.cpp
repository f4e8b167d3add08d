// spiral_web.cpp - S3: the 400 particles of particlesA on a flat spiral, webbed
// to a small cloud of anchor points around the centre, mirrored in depth, in
// faint triangles and white lines added to the frame.
//
// The triangles are one batch of 3200 vertices taken three at a time, so most
// triangles join the vertices of two neighbouring particles: the picture
// depends on that order, and the vertex array keeps it.
#include <cmath>

#include "gl.h"
#include "helpers.h"
#include "random.h"
#include "scenes.h"
#include "show.h"
#include "vertex_array.h"

namespace {

constexpr int kParticles = 400;
constexpr int kTriangleVertices = kParticles * 8;  // the last two close no triangle
constexpr int kLineVertices = kParticles * 6;
constexpr int32_t kScrollStart = 50000;  // ms at which the big caption is at x = -2

constexpr int kTriangleFloats = VertexFloats(kRgbaXyz);
constexpr int kLineFloats = VertexFloats(kXyz);
float triangles[kTriangleVertices * kTriangleFloats];
float lines[kLineVertices * kLineFloats];

float* PutColoured(float* v, const float colour[4], double x, double y, double z) {
  for (int k = 0; k < 4; ++k) v[k] = colour[k];
  v[4] = float(x);
  v[5] = float(y);
  v[6] = float(z);
  return v + kTriangleFloats;
}

float* PutPlain(float* v, double x, double y, double z) {
  v[0] = float(x);
  v[1] = float(y);
  v[2] = float(z);
  return v + kLineFloats;
}

// Per particle: its anchors (-a, -b, c) and (a, b, c), its point twice, then
// the anchors mirrored to -c, its point and its point mirrored in depth.
// Lines: the anchor pair, point to (-a, -b, -c), (a, b, -c) to the mirrored point.
void BuildBatches() {
  float* tv = triangles;
  float* lv = lines;
  for (int i = 1; i <= kParticles; ++i) {
    const ParticleRecord& p = particlesA.particles[i];
    const double px = p.pos.x, py = p.pos.y, pz = p.pos.z;
    const double a = p.aux.x, b = p.aux.y, c = p.aux.z;
    // Red passes 1 at i = 200; GL clamps it.
    const float colour[4] = {float(p.k1 / 100.0), float(p.k2 / 100.0), float(p.k3), 0.02f};
    tv = PutColoured(tv, colour, -a, -b, c);
    tv = PutColoured(tv, colour, a, b, c);
    tv = PutColoured(tv, colour, px, py, pz);
    tv = PutColoured(tv, colour, px, py, pz);
    tv = PutColoured(tv, colour, -a, -b, -c);
    tv = PutColoured(tv, colour, a, b, -c);
    tv = PutColoured(tv, colour, px, py, pz);
    tv = PutColoured(tv, colour, px, py, -pz);
    lv = PutPlain(lv, -a, -b, c);
    lv = PutPlain(lv, a, b, c);
    lv = PutPlain(lv, px, py, pz);
    lv = PutPlain(lv, -a, -b, -c);
    lv = PutPlain(lv, a, b, -c);
    lv = PutPlain(lv, px, py, -pz);
  }
}

}  // namespace

void SpiralWebInit() {
  if (!EnterScene(kSceneSpiralWeb, 0)) return;
  for (int i = 1; i <= kParticles; ++i) {
    ParticleRecord& p = particlesA.particles[i];
    // Archimedean spiral: 0.1 radian and 0.02 of radius per particle.
    double radius = i / 50.0;
    p.pos = {std::sin(i / 10.0) * radius, std::cos(i / 10.0) * radius,
             RandomInt(200) / 100.0 + i / 100.0};
    p.home = p.pos;
    double a = RandomInt(100) / 100.0 - 0.5;
    double b = RandomInt(100) / 100.0 - 0.5;
    p.aux = {a, b, RandomInt(20) / 40.0};
    p.k1 = i / 2;
    p.k2 = i / 8;
    p.k3 = 0;
  }
}

void SpiralWebRender() {
  const double t = demoTime;
  gl.glLoadIdentity();
  gl.glRotatef(float(std::sin(t / 2000) * 120), 0, 0, 1);
  gl.glRotatef(45, 1, 0, 0);
  BuildBatches();
  DrawVertexArray(GL_TRIANGLES, triangles, kTriangleVertices, kRgbaXyz);
  gl.glColor4f(1, 1, 1, 0.1f);
  DrawVertexArray(GL_LINES, lines, kLineVertices, kXyz);
  DrawCaptionBar();
  DrawCaption(0, 0.4, 1, 1, texLogo1.glName, 1);
  // Scrolls right one overlay unit per 1.5 s; far off screen in the later stretches.
  DrawCaption((t - kScrollStart) / 1500 - 2, 0.25, 2, 0.1, texLogo1.glName, 2);
  DrawCaption(1.6, 0.34, 1.3, std::fabs(std::sin(t / 280)) / 3, texLogo1.glName, 3);
}

void SpiralWebPost() {
  const double t = demoTime;
  emkCameraSetView(&camera, 4 * std::sin(t / 1800), 4 * std::cos(t / 2000), 5 * std::sin(t / 3000),
                   0, 0, -1, 0, 1, 0);
  emkCameraApply(&camera);
  // A depth wave of period 2 pi s running along the spiral, 2 ms per particle.
  for (int i = 1; i <= kParticles; ++i) {
    ParticleRecord& p = particlesA.particles[i];
    p.pos = {p.home.x, p.home.y, 4 * std::sin((t - 2 * i) / 1000) + p.home.z};
  }
}
