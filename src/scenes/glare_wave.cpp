// glare_wave.cpp - S5: a flare at the origin with a burst of 100 glare rays
// reaching out to points that wobble around random centres, the burst turning
// about all three axes, beside a tilted sheet of 80 x 80 overlapping quads of
// the TexGen texture rippling in waves under a pulsing tint.
//
// Rays: particlesB[i].pos is the centre of ray i and particlesB[i].home its
// three signed divisors (magnitude 1.01 to 2); particlesA[i].pos is its end.
//
// The rays and the sheet go to GL as vertex arrays in the order immediate mode
// would send them, so the picture is the same. The sheet's tint goes with
// every vertex, as when it is set per quad inside the batch: a colour given
// per vertex does not rasterise exactly like a current colour set once.
#include <cmath>

#include "gl.h"
#include "gl_draw.h"
#include "helpers.h"
#include "random.h"
#include "scenes.h"
#include "show.h"
#include "vertex_array.h"

namespace {

constexpr int kRays = 100;
constexpr int kRayVertices = kRays * 3;
constexpr int kGrid = 80;  // rows and columns of the sheet
constexpr int kSheetVertices = kGrid * kGrid * 4;
constexpr int32_t kCaptionSwitch = 80000;  // ms: second-stretch captions from here on
constexpr int32_t kNoiseEnd = 50000;       // ms: the scene's own noise overlay stops
constexpr int32_t kScrollStart = 35000;    // ms at which the big caption is at x = -3

constexpr int kRayFloats = VertexFloats(kStXyz);
constexpr int kSheetFloats = VertexFloats(kStRgbaXyz);
float rays[kRayVertices * kRayFloats];
// s, t, x and y of the sheet never change; its tint and z are written every pass.
float sheet[kSheetVertices * kSheetFloats];
bool sheetLaidOut;

// s, t, x, y and z of a vertex `floats` long, its position last.
float* PutVertex(float* v, int floats, double s, double t, double x, double y, double z) {
  v[0] = float(s);
  v[1] = float(t);
  v[floats - 3] = float(x);
  v[floats - 2] = float(y);
  v[floats - 1] = float(z);
  return v + floats;
}

void BuildRays() {
  float* v = rays;
  for (int i = 1; i <= kRays; ++i) {
    const emkVec3& p = particlesA.particles[i].pos;
    v = PutVertex(v, kRayFloats, 0.5, 0, 0, 0, 0);
    v = PutVertex(v, kRayFloats, 0, 0.9, p.x - 0.2, p.y + 0.2, p.z);
    v = PutVertex(v, kRayFloats, 0.9, 1, p.x + 0.2, p.y - 0.2, p.z);
  }
}

// Quad (i, j) is 0.2 across on a grid of step 0.1, so neighbours overlap by half.
void LayOutSheet() {
  float* v = sheet;
  for (int j = 1; j <= kGrid; ++j) {
    for (int i = 1; i <= kGrid; ++i) {
      const double s0 = (i - 1) / 80.0, s1 = i / 80.0, t0 = (j - 1) / 80.0, t1 = j / 80.0;
      const double left = 0.1 * i - 0.1, right = 0.1 * i + 0.1;
      const double bottom = 0.1 * j - 0.1, top = 0.1 * j + 0.1;
      v = PutVertex(v, kSheetFloats, s0, t1, left, bottom, 0);
      v = PutVertex(v, kSheetFloats, s1, t1, right, bottom, 0);
      v = PutVertex(v, kSheetFloats, s1, t0, right, top, 0);
      v = PutVertex(v, kSheetFloats, s0, t0, left, top, 0);
    }
  }
  sheetLaidOut = true;
}

// The sheet rises 0.1 per column; each row is lifted by its wave W, each
// quad's right edge also by its column's wave K.
void BuildSheetDepths(double t) {
  double columnWave[kGrid + 1];
  for (int i = 1; i <= kGrid; ++i) {
    double angle = DegToRad(i / 80.0 + t / 80);
    columnWave[i] = 2 * std::sin(angle) + std::sin(angle / 200) / 8000;
  }
  float* v = sheet + kSheetFloats - 1;
  for (int j = 1; j <= kGrid; ++j) {
    double angle = DegToRad(j / 80.0 + t / 80);
    double w = std::sin(angle) + std::sin(DegToRad(t / 80 + 80 * j)) + std::sin(angle / 200) / 8000;
    for (int i = 1; i <= kGrid; ++i) {
      double k = columnWave[i];
      float left = float(0.1 * i + w);
      float right = float(0.1 * i + k + w);
      v[0] = left;
      v[kSheetFloats] = right;
      v[2 * kSheetFloats] = right;
      v[3 * kSheetFloats] = left;
      v += 4 * kSheetFloats;
    }
  }
}

void PaintSheet(float r, float g, float b, float a) {
  for (int k = 0; k < kSheetVertices; ++k) {
    float* c = sheet + k * kSheetFloats + 2;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
  }
}

// Two crossed unit squares at the origin, in the x-y and y-z planes.
void DrawFlare() {
  gl.glBegin(GL_QUADS);
  PutTexturedSquare(0.5f, kPlaneXY);
  PutTexturedSquare(0.5f, kPlaneZY);
  gl.glEnd();
}

void DrawCaptions(double t) {
  const double pulse = std::fabs(std::sin(t / 1000)) / 3;
  if (demoTime < kCaptionSwitch) {
    DrawCaption(0, 0.4, 1, 1, texLogo1.glName, 3);
    DrawCaption((t - kScrollStart) / 1500 - 3, 0.25, 2, 0.1, texLogo2.glName, 2);
    DrawCaption(1.6, 0.34, 1.3, pulse, texLogo2.glName, 3);
  } else {
    DrawCaption(0, 0.4, 1, 1, texLogo2.glName, 1);
    DrawCaption(-2, 0.25, 2, 0.1, texLogo2.glName, 3);
    DrawCaption(1.6, 0.4, 1.3, pulse, texLogo1.glName, 4);
  }
}

}  // namespace

void GlareWaveInit() {
  if (!EnterScene(kSceneGlareWave, -5)) return;
  for (int i = 1; i <= kRays; ++i) {
    emkVec3& centre = particlesB.particles[i].pos;
    centre.x = RandomInt(100) / 40.0 - 1.25;
    centre.y = RandomInt(100) / 40.0 - 1.25;
    centre.z = RandomInt(100) / 40.0 - 1.25;
    particlesA.particles[i].pos = centre;
    double* divisors[3] = {&particlesB.particles[i].home.x, &particlesB.particles[i].home.y,
                           &particlesB.particles[i].home.z};
    for (double* h : divisors) {
      *h = RandomInt(100) / 100.0 + 1.01;
      if (RandomInt(2) == 1) *h = -*h;
    }
  }
}

void GlareWaveRender() {
  const double t = demoTime;
  const float turn = float(std::sin(t / 8000) * 90);
  gl.glLoadIdentity();
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, texFlareBig.glName);
  gl.glRotatef(turn, 0, 0, 1);
  gl.glColor4f(1, 1, 1, 1);
  DrawFlare();
  gl.glRotatef(turn, 1, 0, 0);
  gl.glRotatef(turn, 0, 1, 0);

  gl.glBindTexture(GL_TEXTURE_2D, texGlare.glName);
  gl.glColor4f(1, 1, 1, 0.5f);
  BuildRays();
  DrawVertexArray(GL_TRIANGLES, rays, kRayVertices, kStXyz);

  gl.glBindTexture(GL_TEXTURE_2D, texBwOne.glName);
  gl.glLoadIdentity();
  gl.glTranslatef(-4, -4, -4);
  gl.glRotatef(float(std::sin(t / 3500) * 15), 0, 0, 1);
  gl.glRotatef(float(std::sin(t / 3200) * 5), 1, 0, 0);
  if (!sheetLaidOut) LayOutSheet();
  BuildSheetDepths(t);
  PaintSheet(float(std::fabs(std::sin(t / 1000))), float(std::fabs(std::sin((t - 1000) / 800))),
             0.1f, 0.1f);
  DrawVertexArray(GL_QUADS, sheet, kSheetVertices, kStRgbaXyz);

  gl.glDisable(GL_TEXTURE_2D);
  DrawCaptionBar();
  DrawCaptions(t);
  if (demoTime < kNoiseEnd) DrawNoiseOverlay(std::fabs(std::sin(t / 1200)) / 3);
}

void GlareWavePost() {
  const double t = demoTime;
  emkCameraSetView(&camera, 3 * std::sin(t / 800), 2 * std::cos(t / 1200), 2 * std::sin(t / 2000),
                   0, 0, -0.5, 0, 1, 0);
  emkCameraApply(&camera);
  // All rays swing in step; each divisor sets its ray's amplitude and direction.
  for (int i = 1; i <= kRays; ++i) {
    const ParticleRecord& b = particlesB.particles[i];
    particlesA.particles[i].pos = {b.pos.x + std::sin(t / 2000) / b.home.x,
                                   b.pos.y + std::sin(t / 1500) / b.home.y,
                                   b.pos.z + std::sin(t / 1800) / b.home.z};
  }
}
