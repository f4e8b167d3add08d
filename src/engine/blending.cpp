/*
 * Reads the current blend, depth-test and logic-op state to decide whether an alpha-0 fragment
 * leaves the framebuffer unchanged.
 */
#include "blending.h"

#include "gl.h"

bool ZeroAlphaDrawsNothing() {
  if (!gl.glIsEnabled(GL_BLEND) || gl.glIsEnabled(GL_DEPTH_TEST) ||
      gl.glIsEnabled(GL_COLOR_LOGIC_OP))
    return false;
  GLint source = 0;
  GLint destination = 0;
  gl.glGetIntegerv(GL_BLEND_SRC, &source);
  gl.glGetIntegerv(GL_BLEND_DST, &destination);
  return source == GL_SRC_ALPHA && destination == GL_ONE;
}
