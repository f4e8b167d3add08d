/*
 * Writes a textured quad's four corners into an open GL_QUADS batch, and brackets an overlay with
 * pushes and pops of attributes and matrices, all through the gl table. BeginOverlay and
 * EndOverlay must be paired with the same OverlaySpace: keepModelView decides whether a model-view
 * matrix was pushed, and so whether one must be popped.
 */
#include "gl_draw.h"

#include "gl.h"

namespace {

// Every attribute group OpenGL 1.1 defines.
constexpr GLbitfield kAllAttribBits = 0x000FFFFF;

}  // namespace

void PutTexturedQuad(const TexturedQuad& q) {
  // Per corner: s, t, then across and up.
  const float corners[4][4] = {{0, q.tBottom, q.left, q.bottom},
                               {1, q.tBottom, q.right, q.bottom},
                               {1, q.tTop, q.right, q.top},
                               {0, q.tTop, q.left, q.top}};
  for (const auto& c : corners) {
    gl.glTexCoord2f(c[0], c[1]);
    // In the z-y plane the vertex is (depth, up, across), so x is fixed and across runs along z.
    if (q.plane == kPlaneXY) gl.glVertex3f(c[2], c[3], q.depth);
    else gl.glVertex3f(q.depth, c[3], c[2]);
  }
}

void PutTexturedSquare(float s, QuadPlane plane) {
  // Example: s = 2 gives corners (-2,-2) to (2,2) at depth 0, with t 1 on the lower edge and 0 on
  // the upper.
  PutTexturedQuad({-s, -s, s, s, 0, 1, 0, plane});
}

void BeginOverlay(const OverlaySpace& space) {
  gl.glPushAttrib(kAllAttribBits);
  gl.glMatrixMode(GL_PROJECTION);
  gl.glPushMatrix();
  gl.glLoadIdentity();
  gl.glOrtho(space.left, space.right, space.bottom, space.top, space.zNear, space.zFar);
  gl.glMatrixMode(GL_MODELVIEW);
  if (space.keepModelView) gl.glPushMatrix();
  gl.glLoadIdentity();
}

void EndOverlay(const OverlaySpace& space) {
  if (space.keepModelView) {
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glPopMatrix();
  }
  gl.glMatrixMode(GL_PROJECTION);
  gl.glPopMatrix();
  gl.glMatrixMode(GL_MODELVIEW);
  if (!space.keepModelView) gl.glLoadIdentity();
  gl.glPopAttrib();
}
