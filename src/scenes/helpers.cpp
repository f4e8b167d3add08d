#include "helpers.h"

#include <numbers>

#include "blending.h"
#include "gl.h"
#include "random.h"
#include "show.h"
#include "vertex_array.h"

namespace {

// Every attribute group OpenGL 1.1 defines.
constexpr GLbitfield kAllAttribBits = 0x000FFFFF;

constexpr int kNoiseQuads = 100;
constexpr int kNoiseVertices = kNoiseQuads * 4;

constexpr int kNoiseFloats = VertexFloats(kStXyz);
float noiseBatch[kNoiseVertices * kNoiseFloats];

void BeginOverlay() {
  gl.glPushAttrib(kAllAttribBits);
  gl.glMatrixMode(GL_PROJECTION);
  gl.glPushMatrix();
  gl.glLoadIdentity();
  gl.glOrtho(0, 4, 0, 3, 0, 2);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
}

void EndOverlay() {
  gl.glMatrixMode(GL_PROJECTION);
  gl.glPopMatrix();
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  gl.glPopAttrib();
}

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

void PutTexturedSquare(float s, SquarePlane plane) {
  // Per corner: s, t, then its offsets across and up in half-sides.
  static constexpr float kCorners[4][4] = {
      {0, 1, -1, -1}, {1, 1, 1, -1}, {1, 0, 1, 1}, {0, 0, -1, 1}};
  for (const auto& c : kCorners) {
    gl.glTexCoord2f(c[0], c[1]);
    if (plane == kPlaneXY) gl.glVertex3f(c[2] * s, c[3] * s, 0);
    else gl.glVertex3f(0, c[3] * s, c[2] * s);
  }
}

void DrawCaptionBar() {
  BeginOverlay();
  gl.glDisable(GL_BLEND);
  gl.glColor4f(0, 0, 0, 1);
  gl.glBegin(GL_QUADS);
  gl.glVertex3f(-1, 0.5f, -1);
  gl.glVertex3f(5, 0.5f, -1);
  gl.glVertex3f(5, 1.2f, -1);
  gl.glVertex3f(-1, 1.2f, -1);
  gl.glEnd();
  gl.glEnable(GL_BLEND);
  EndOverlay();
}

void DrawCaption(double x, double y, double size, double alpha, uint32_t texture, int32_t row) {
  if (Invisible(alpha)) return SkipOverlay();
  BeginOverlay();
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
  gl.glTexCoord2f(0, bottom);
  gl.glVertex3f(0, 0, -1.5f);
  gl.glTexCoord2f(1, bottom);
  gl.glVertex3f(width, 0, -1.5f);
  gl.glTexCoord2f(1, top);
  gl.glVertex3f(width, height, -1.5f);
  gl.glTexCoord2f(0, top);
  gl.glVertex3f(0, height, -1.5f);
  gl.glEnd();
  gl.glDisable(GL_TEXTURE_2D);
  EndOverlay();
}

void DrawNoiseOverlay(double alpha) {
  // Built even when nothing is drawn, so the random numbers that follow are
  // the same either way.
  BuildNoiseBatch();
  if (Invisible(alpha)) return SkipOverlay();
  BeginOverlay();
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, texAlpha1.glName);
  gl.glColor4f(1, 1, 1, float(alpha));
  gl.glNormal3f(0, 0, 1);
  DrawVertexArray(GL_QUADS, noiseBatch, kNoiseVertices, kStXyz);
  gl.glDisable(GL_TEXTURE_2D);
  EndOverlay();
}
