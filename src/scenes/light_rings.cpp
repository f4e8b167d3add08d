// light_rings.cpp - S4: two crossing rings of opaque panels around the origin,
// eight around the x axis and six around the y axis, each casting the light
// volume along a direction that circles over time; the 400 particles of
// particlesA float around random homes as small flares with large glows.
//
// The rotations of the render accumulate and are never reset: each panel is
// turned 45 degrees further than the one before. Panels of the second and third
// group take the colour the light volume's Draw leaves current.
//
// The flare sprites go to GL as one vertex array per size, in the order
// immediate mode would send them, so the picture is the same.
#include <cmath>

#include "blending.h"
#include "gl.h"
#include "helpers.h"
#include "random.h"
#include "scenes.h"
#include "show.h"
#include "vertex_array.h"

namespace {

constexpr int kParticles = 400;
constexpr int kSpriteVertices = kParticles * 3 * 4;  // three quads per particle
constexpr double kFlareSize = 0.1;                   // half-size of the small flares
constexpr double kGlowSize = 2.1;                    // and of the large glows

constexpr int kSpriteFloats = VertexFloats(kStXyz);
float flares[kSpriteVertices * kSpriteFloats];
float glows[kSpriteVertices * kSpriteFloats];

// The panel the light volume is cast from: fixed, so no pass leaves it to the next.
constexpr emkVec3 lightVolumeQuad[4] = {{-1, -1, 2.3}, {1, -1, 2.3}, {1, 1, 2.3}, {-1, 1, 2.3}};

// One corner of a flare sprite: its offset from the centre in half-sizes, and
// its texture coordinate. Quads in the x-y, y-z and x-z planes.
struct SpriteCorner {
  double dx, dy, dz;
  float s, t;
};
constexpr SpriteCorner kSpriteCorners[12] = {
    {1, -1, 0, 0, 1}, {-1, -1, 0, 1, 1}, {-1, 1, 0, 1, 0}, {1, 1, 0, 0, 0},
    {0, -1, 1, 0, 1}, {0, -1, -1, 1, 1}, {0, 1, -1, 1, 0}, {0, 1, 1, 0, 0},
    {-1, 0, 1, 0, 1}, {-1, 0, -1, 1, 1}, {1, 0, -1, 1, 0}, {1, 0, 1, 0, 0},
};

void BuildSprites(float* v, double d) {
  for (int i = 1; i <= kParticles; ++i) {
    const emkVec3& p = particlesA.particles[i].pos;
    for (const SpriteCorner& c : kSpriteCorners) {
      v[0] = c.s;
      v[1] = c.t;
      v[2] = float(p.x + c.dx * d);
      v[3] = float(p.y + c.dy * d);
      v[4] = float(p.z + c.dz * d);
      v += kSpriteFloats;
    }
  }
}

// An opaque, depth-tested panel in the current colour, then its light volume
// added on top without depth testing.
void DrawPanel() {
  const emkVec3* q = lightVolumeQuad;
  gl.glDisable(GL_BLEND);
  gl.glEnable(GL_DEPTH_TEST);
  gl.glBegin(GL_QUADS);
  for (int k = 0; k < 4; ++k) gl.glVertex3f(float(q[k].x), float(q[k].y), float(q[k].z));
  gl.glEnd();
  gl.glDisable(GL_DEPTH_TEST);
  gl.glEnable(GL_BLEND);
  emkLightVolumeDraw(&lightVolume, q[0], q[1], q[2], q[3]);
}

void DrawPanelGroup(int panels) {
  for (int n = 0; n < panels; ++n) {
    gl.glRotatef(45, 1, 0, 0);
    DrawPanel();
  }
}

}  // namespace

void LightRingsInit() {
  if (!EnterScene(kSceneLightRings, -5)) return;
  for (int i = 1; i <= kParticles; ++i) {
    ParticleRecord& p = particlesA.particles[i];
    p.pos.x = RandomInt(300) / 10.0 - 15;
    p.pos.y = RandomInt(300) / 10.0 - 15;
    p.pos.z = RandomInt(300) / 10.0 - 15;
    p.home = p.pos;
    p.k1 = RandomInt(800) + 400;
    p.k2 = RandomInt(800) + 400;
    p.k3 = RandomInt(800) + 400;
  }
}

void LightRingsRender() {
  const double t = demoTime;
  gl.glLoadIdentity();
  // Ring around x: eight brown panels, a full turn.
  for (int n = 0; n < 8; ++n) {
    gl.glRotatef(45, 1, 0, 0);
    gl.glColor4f(0.3f, 0.2f, 0.05f, 1);
    DrawPanel();
  }
  // Ring around y at 45, 90, 135, then 225, 270, 315 degrees: 0 and 180 would
  // repeat two panels of the first ring.
  gl.glRotatef(90, 0, 0, 1);
  DrawPanelGroup(3);
  gl.glRotatef(45, 1, 0, 0);
  DrawPanelGroup(3);

  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, texFlare.glName);
  gl.glColor4f(1, 1, 1, 1);
  BuildSprites(flares, kFlareSize);
  DrawVertexArray(GL_QUADS, flares, kSpriteVertices, kStXyz);
  // The glows fade in and out; below alpha 0 they add nothing for half of each period.
  const double glowAlpha = std::sin(t / 1000) / 2;
  gl.glColor4f(1, 1, 1, float(glowAlpha));
  if (float(glowAlpha) > 0.0f || !ZeroAlphaDrawsNothing()) {
    BuildSprites(glows, kGlowSize);
    DrawVertexArray(GL_QUADS, glows, kSpriteVertices, kStXyz);
  }
  gl.glDisable(GL_TEXTURE_2D);

  DrawCaptionBar();
  DrawCaption(0, 0.4, 1, 1, texLogo2.glName, 1);
  DrawCaption(1.6, 0.34, 1.3, std::fabs(std::sin(t / 1000)) / 3, texLogo2.glName, 3);
}

void LightRingsPost() {
  const double t = demoTime;
  emkCameraSetView(&camera, 3 * std::sin(t / 800), 4 * std::sin(t / 1200),
                   2 * std::sin(t / 2000) - 5, 0, 0, -1, 0, 1, 0);
  emkCameraApply(&camera);
  // The volume gets the direction of the pass before: it lags one pass behind.
  emkLightVolumeSetDirection(&lightVolume, lightVolumeDir.x, lightVolumeDir.y, lightVolumeDir.z);
  emkLightVolumeUpdateStep(&lightVolume);
  lightVolumeDir.x = std::sin(t / 1000) / 3;
  lightVolumeDir.y = std::cos(t / 1000) / 3;
  for (int i = 1; i <= kParticles; ++i) {
    ParticleRecord& p = particlesA.particles[i];
    p.pos = {std::sin(t / p.k1) + p.home.x, std::sin(t / p.k2) + p.home.y,
             std::sin(t / p.k3) + p.home.z};
  }
}
