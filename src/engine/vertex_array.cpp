/*
 * Points GL's client-side arrays into one interleaved float array, draws it with one glDrawArrays
 * call, then disables every array it enabled, so no vertex array stays enabled.
 */
#include "vertex_array.h"

void DrawVertexArray(GLenum mode, const float* vertices, GLsizei count, VertexLayout layout) {
  const bool st = layout == kStXyz || layout == kStRgbaXyz;
  const bool rgba = layout == kRgbaXyz || layout == kStRgbaXyz;
  const GLsizei stride = VertexFloats(layout) * sizeof(float);
  if (st) gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  if (rgba) gl.glEnableClientState(GL_COLOR_ARRAY);
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  if (st) gl.glTexCoordPointer(2, GL_FLOAT, stride, vertices);
  if (rgba) gl.glColorPointer(4, GL_FLOAT, stride, vertices + (st ? 2 : 0));
  // Position is always the last three floats: kStRgbaXyz has 9 floats (stride 36 bytes), so x
  // starts at offset 6.
  gl.glVertexPointer(3, GL_FLOAT, stride, vertices + VertexFloats(layout) - 3);
  gl.glDrawArrays(mode, 0, count);
  gl.glDisableClientState(GL_VERTEX_ARRAY);
  if (rgba) gl.glDisableClientState(GL_COLOR_ARRAY);
  if (st) gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
