/*
 * Builds a light volume's two textures on the CPU at Create and draws the volume as stacked
 * translucent quads plus four side faces. Create fills the slice texture with random grey streaks
 * and the side texture with fading vertical lines, uploads both, and sizes the slice vertex buffer
 * once. SetColour, SetDirection and UpdateStep only store values. Draw reads colour and step,
 * writes the visible quads into that buffer as one vertex-array batch, then draws the sides in
 * immediate mode.
 */
#include "light_volume.h"

#include <algorithm>
#include <cmath>

#include "blending.h"
#include "gl.h"
#include "random.h"
#include "vertex_array.h"

namespace {

// Floats per vertex in the s, t, r, g, b, a, x, y, z layout that PutVertex writes and
// DrawVertexArray is told to read.
constexpr int kVertexFloats = VertexFloats(kStRgbaXyz);

void DrawStreaks(emkLightVolume* volume) {
  const int32_t n = volume->textureSize;
  for (int32_t k = 0; k < volume->streakCount; ++k) {
    // Each streak has one grey level, 255 less RandomInt(spread), and is drawn fully opaque.
    uint8_t c = uint8_t(255 - RandomInt(volume->spread));
    int32_t x0 = RandomInt(n + 1);
    int32_t y0 = RandomInt(n + 1);
    for (int32_t m = 1; m <= volume->streakLength; ++m) {
      int32_t ry = RandomInt(2);
      int32_t rx = RandomInt(2);
      // Step m lands at x0 - 1 when rx is 1, or at x0 - 1 - m when rx is 0, and likewise for y. So
      // a streak scatters along the axes and the diagonal away from its start; points off the
      // texture are dropped by SetPixel.
      emkImageTextureSetPixel(&volume->sliceTexture, x0 - 1 + (rx - 1) * m, y0 - 1 + (ry - 1) * m,
                              c, c, c, 255);
    }
  }
}

// A vertical line rising from the last row, fading from almost white and
// opaque to 0 over `length` pixels.
void DrawFadingLine(emkLightVolume* volume, int32_t length) {
  if (length <= 0) return;
  const int32_t n = volume->textureSize;
  double stepValue = 255.0 / length;
  int32_t cx = RandomInt(n);
  for (int32_t m = 1; m <= length; ++m) {
    // With length 4 the step is 63.75, so rows n-1 to n-4 get 191, 127, 64 and 0, each in colour
    // and alpha alike. Lines longer than n run off the top, and SetPixel drops those rows.
    uint8_t v = uint8_t(255 - std::nearbyint(m * stepValue));
    emkImageTextureSetPixel(&volume->sideTexture, cx, n - m, v, v, v, v);
  }
}

void DrawFadingLines(emkLightVolume* volume) {
  const int32_t n = volume->textureSize;
  const int32_t spread = volume->spread;
  // q is the whole square root of streakCount. For example, 400 streaks give q = 20, so 60
  // quarter-length, 30 half-length and 20 near-full-length lines.
  int32_t q = volume->streakCount > 0 ? int32_t(std::sqrt(double(volume->streakCount))) : 0;
  // Capped near n when the root exceeds the texture side.
  if (q > n) q = n - RandomInt(n / 20);
  for (int32_t k = 0; k < 3 * q; ++k) DrawFadingLine(volume, (n - 1 - RandomInt(spread)) / 4);
  for (int32_t k = 0; k < q * 3 / 2; ++k) DrawFadingLine(volume, (n - 1 - RandomInt(spread)) / 2);
  // Only the random part is halved here, so these lines run almost the whole height.
  for (int32_t k = 0; k < q; ++k) DrawFadingLine(volume, n - 1 - RandomInt(spread) / 2);
}

// Quad 0 is the base quad; quad i > 0 is slice i.
float SliceAlpha(const emkLightVolume* volume, int32_t i) {
  if (i == 0) return float(volume->colour.a);
  // Slices fade linearly by 1/layers each. With a = 0.5 and 4 layers, quads 0 to 4 get 0.5, 0.25,
  // 0, -0.25 and -0.5.
  return float(volume->colour.a - double(i) / volume->layers);
}

// How many of the base quad and its slices to send: all of them, except a
// tail whose alpha is 0 or below when the blending in force adds nothing for it.
int32_t VisibleQuads(const emkLightVolume* volume) {
  // max keeps the base quad when layers is 0 or negative, matching the size given to slices at
  // Create.
  int32_t quads = 1 + std::max(volume->layers, 0);
  // Alphas never rise with i, so a last quad above 0 means all are sent. Only otherwise is GL
  // queried, as ZeroAlphaDrawsNothing requires.
  if (SliceAlpha(volume, quads - 1) > 0.0f || !ZeroAlphaDrawsNothing()) return quads;
  int32_t visible = 0;
  while (visible < quads && SliceAlpha(volume, visible) > 0.0f) ++visible;
  return visible;
}

void PutVertex(float* v, float s, float t, const emkColour& colour, float alpha, const emkVec3& p,
               const emkVec3& d) {
  v[0] = s;
  v[1] = t;
  v[2] = float(colour.r);
  v[3] = float(colour.g);
  v[4] = float(colour.b);
  v[5] = alpha;
  v[6] = float(p.x + d.x);
  v[7] = float(p.y + d.y);
  v[8] = float(p.z + d.z);
}

void DrawSlices(emkLightVolume* volume, const emkVec3 p[4]) {
  int32_t quads = VisibleQuads(volume);
  if (quads == 0) return;
  static constexpr float kCornerS[4] = {0, 1, 1, 0};
  static constexpr float kCornerT[4] = {0, 0, 1, 1};
  float* v = volume->slices.data();
  for (int32_t i = 0; i < quads; ++i) {
    float alpha = SliceAlpha(volume, i);
    // Quad i is the base moved by i steps, so with the step from UpdateStep quad `layers` sits at
    // the far end, base plus direction.
    emkVec3 d = {i * volume->step.x, i * volume->step.y, i * volume->step.z};
    for (int corner = 0; corner < 4; ++corner, v += kVertexFloats)
      PutVertex(v, kCornerS[corner], kCornerT[corner], volume->colour, alpha, p[corner], d);
  }
  // The array carries no normals, so this one normal applies to every slice.
  gl.glNormal3f(0, 0, 1);
  DrawVertexArray(GL_QUADS, volume->slices.data(), quads * 4, kStRgbaXyz);
}

void SideVertex(float s, float t, const emkVec3& p, const emkVec3& d) {
  gl.glTexCoord2f(s, t);
  gl.glVertex3f(float(p.x + d.x), float(p.y + d.y), float(p.z + d.z));
}

// The four faces that close the volume; face 1's far edge reaches t = 0, the
// others stop at t = 0.1.
void DrawSides(const emkLightVolume* volume, const emkVec3 p[4]) {
  const emkVec3 o = {0, 0, 0};
  const emkVec3& d = volume->direction;
  // Each face joins one edge of the base at offset o to the same edge moved by direction. The
  // normals are fixed axis vectors, not derived from p.
  gl.glBegin(GL_QUADS);
  gl.glNormal3f(0, 1, 0);
  SideVertex(1, 1, p[0], o);
  SideVertex(0, 1, p[1], o);
  SideVertex(0, 0, p[1], d);
  SideVertex(1, 0, p[0], d);
  gl.glNormal3f(0, -1, 0);
  SideVertex(0, 1, p[1], o);
  SideVertex(1, 1, p[2], o);
  SideVertex(1, 0.1f, p[2], d);
  SideVertex(0, 0.1f, p[1], d);
  gl.glNormal3f(-1, 0, 0);
  SideVertex(0, 1, p[2], o);
  SideVertex(1, 1, p[3], o);
  SideVertex(1, 0.1f, p[3], d);
  SideVertex(0, 0.1f, p[2], d);
  gl.glNormal3f(1, 0, 0);
  SideVertex(1, 1, p[3], o);
  SideVertex(0, 1, p[0], o);
  SideVertex(0, 0.1f, p[0], d);
  SideVertex(1, 0.1f, p[3], d);
  gl.glEnd();
}

}  // namespace

void emkLightVolumeCreate(emkLightVolume* volume, int32_t textureSize, int32_t streakCount,
                          int32_t streakLength, int32_t spread, int32_t layers, bool sliceMipmaps) {
  *volume = emkLightVolume{};
  volume->textureSize = textureSize;
  volume->streakCount = streakCount;
  volume->streakLength = streakLength;
  volume->spread = spread;
  volume->layers = layers;
  // Holds 1 + layers quads of four vertices each; for example, 4 layers need 20 vertices of
  // kVertexFloats floats. Draw never resizes it.
  volume->slices.resize(size_t(1 + std::max(layers, 0)) * 4 * kVertexFloats);

  emkImageTextureCreate(&volume->sliceTexture, textureSize, textureSize, 4, sliceMipmaps);
  DrawStreaks(volume);
  // Streaks exist only in the CPU copy until this upload, so the drawing must come between Create
  // and Upload.
  emkImageTextureUpload(&volume->sliceTexture);

  // The side texture is always mipmapped; only the slice texture follows sliceMipmaps.
  emkImageTextureCreate(&volume->sideTexture, textureSize, textureSize, 4, true);
  DrawFadingLines(volume);
  emkImageTextureUpload(&volume->sideTexture);
}

void emkLightVolumeSetColour(emkLightVolume* volume, double r, double g, double b, double a) {
  volume->colour = {r, g, b, a};
}

void emkLightVolumeSetDirection(emkLightVolume* volume, double x, double y, double z) {
  volume->direction = {x, y, z};
}

void emkLightVolumeUpdateStep(emkLightVolume* volume) {
  const emkVec3& d = volume->direction;
  double layers = volume->layers;
  volume->step = {d.x / layers, d.y / layers, d.z / layers};
}

void emkLightVolumeDraw(emkLightVolume* volume, emkVec3 p1, emkVec3 p2, emkVec3 p3, emkVec3 p4) {
  const emkVec3 p[4] = {p1, p2, p3, p4};
  const emkColour& c = volume->colour;
  // Texturing is switched on here and off at the end, whatever its state on entry.
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, volume->sliceTexture.glName);
  // The slices take colour from their vertex array, while the sides use the current colour, so
  // that colour is set only after this batch.
  DrawSlices(volume, p);
  gl.glBindTexture(GL_TEXTURE_2D, volume->sideTexture.glName);
  // Also the colour the volume leaves current for whoever draws next.
  gl.glColor4f(float(c.r), float(c.g), float(c.b), float(c.a));
  DrawSides(volume, p);
  gl.glDisable(GL_TEXTURE_2D);
}

void emkLightVolumeDestroy(emkLightVolume* volume) {
  // The zeroing that follows also frees the slices vector and resets both GL names to 0.
  emkImageTextureDestroy(&volume->sideTexture);
  emkImageTextureDestroy(&volume->sliceTexture);
  *volume = emkLightVolume{};
}
