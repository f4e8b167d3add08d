#include "helpers.h"

#include <numbers>

#include "blending.h"
#include "gl.h"
#include "gl_draw.h"
#include "random.h"
#include "show.h"
#include "vertex_array.h"

namespace {

// Overlay space (helpers.h): 4 x 3 over the window, eye-space z 0 to -2.
constexpr OverlaySpace kOverlaySpace = {0, 4, 0, 3, 0, 2, false};

constexpr int kNoiseQuads = 100;
constexpr int kNoiseVertices = kNoiseQuads * 4;

constexpr int kNoiseFloats = VertexFloats(kStXyz);
float noiseBatch[kNoiseVertices * kNoiseFloats];

// What an overlay leaves behind when its quads cannot change the frame: the
// identity model-view, the caller's matrix mode kept.
void SkipOverlay() {
  gl.glPushAttrib(GL_TRANSFORM_BIT);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  gl.glPopAttrib();
}

bool Invisible(double alpha) { return float(alpha) <= 0.0f && ZeroAlphaDrawsNothing(); }

void PutNoiseVertex(float* v, float s, float t, double x, double y) {
  v[0] = s;
  v[1] = t;
  v[2] = float(x);
  v[3] = float(y);
  v[4] = -1.9f;
}

double NoiseOffset() { return 0.2 + RandomInt(10) / 200.0; }

// Fresh random quads: the centre, then per corner its t and its x and y
// offsets, corners lower left, lower right, upper right, upper left.
void BuildNoiseBatch() {
  float* v = noiseBatch;
  for (int k = 0; k < kNoiseQuads; ++k) {
    double cx = RandomInt(500) / 100.0;
    double cy = RandomInt(500) / 100.0;
    static constexpr float kS[4] = {0, 1, 1, 0};
    static constexpr int kSideX[4] = {-1, 1, 1, -1};
    static constexpr int kSideY[4] = {-1, -1, 1, 1};
    for (int corner = 0; corner < 4; ++corner, v += kNoiseFloats) {
      bool lower = kSideY[corner] < 0;
      double t = lower ? RandomInt(100) / 100.0 : RandomInt(100) / 200.0;
      double dx = NoiseOffset();
      double dy = NoiseOffset();
      PutNoiseVertex(v, kS[corner], float(t), cx + kSideX[corner] * dx, cy + kSideY[corner] * dy);
    }
  }
}

}  // namespace

double DegToRad(double degrees) { return degrees * std::numbers::pi / 180.0; }

void DrawCaptionBar() {
  BeginOverlay(kOverlaySpace);
  gl.glDisable(GL_BLEND);
  gl.glColor4f(0, 0, 0, 1);
  gl.glBegin(GL_QUADS);
  gl.glVertex3f(-1, 0.5f, -1);
  gl.glVertex3f(5, 0.5f, -1);
  gl.glVertex3f(5, 1.2f, -1);
  gl.glVertex3f(-1, 1.2f, -1);
  gl.glEnd();
  gl.glEnable(GL_BLEND);
  EndOverlay(kOverlaySpace);
}

void DrawCaption(double x, double y, double size, double alpha, uint32_t texture, int32_t row) {
  if (Invisible(alpha)) return SkipOverlay();
  BeginOverlay(kOverlaySpace);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  gl.glTranslatef(float(x), float(y), 0);
  gl.glColor4f(1, 1, 1, float(alpha));
  float width = float(1.8 * size);
  float height = float(0.45 * size);
  float bottom = float(row * 0.25);  // the row's lower edge in the sheet
  float top = float((row - 1) * 0.25);
  gl.glBegin(GL_QUADS);
  gl.glNormal3f(0, 0, 1);
  PutTexturedQuad({0, 0, width, height, -1.5f, bottom, top, kPlaneXY});
  gl.glEnd();
  gl.glDisable(GL_TEXTURE_2D);
  EndOverlay(kOverlaySpace);
}

void DrawNoiseOverlay(double alpha) {
  // Built even when nothing is drawn, so the random numbers that follow are
  // the same either way.
  BuildNoiseBatch();
  if (Invisible(alpha)) return SkipOverlay();
  BeginOverlay(kOverlaySpace);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, texAlpha1.glName);
  gl.glColor4f(1, 1, 1, float(alpha));
  gl.glNormal3f(0, 0, 1);
  DrawVertexArray(GL_QUADS, noiseBatch, kNoiseVertices, kStXyz);
  gl.glDisable(GL_TEXTURE_2D);
  EndOverlay(kOverlaySpace);
}
