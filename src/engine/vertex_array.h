// vertex_array.h - one batch drawn from an interleaved float array through GL's
// client-side vertex arrays: one call for thousands of vertices, which reach GL
// in the order immediate mode would send them.
//
// Expects no vertex array enabled on entry (the standing state) and leaves none.
#pragma once

#include "gl.h"

// What each vertex holds: texture coordinate s, t and colour r, g, b, a where
// the name says so, in that order, then the position x, y, z.
enum VertexLayout { kXyz, kStXyz, kRgbaXyz, kStRgbaXyz };

constexpr int VertexFloats(VertexLayout layout) {
  return 3 + (layout == kStXyz || layout == kStRgbaXyz ? 2 : 0) +
         (layout == kRgbaXyz || layout == kStRgbaXyz ? 4 : 0);
}

// Draws vertices 0 to count - 1 of `vertices` as `mode` primitives. Without a
// colour in the layout the current colour applies.
void DrawVertexArray(GLenum mode, const float* vertices, GLsizei count, VertexLayout layout);
