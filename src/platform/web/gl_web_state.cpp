// gl_web_state.cpp - enables, blend and depth state, attribute push/pop,
// queries, and the frame calls (clear, viewport, read-back).
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gl_web.h"
#include "gl_web_calls.h"

// The mirror of GL state that the web entry points read and write; FlushWebBatch reads texturing
// and the bound texture from it.
WebGlState webGl;

namespace {

// Whole copies of webGl saved by glPushAttrib.
std::vector<WebGlState> attribStack;

// Only these three capabilities are tracked; glEnable and glDisable of any other cap do nothing.
bool* Flag(GLenum cap) {
  switch (cap) {
    case GL_BLEND: return &webGl.blend;
    case GL_DEPTH_TEST: return &webGl.depthTest;
    case GL_TEXTURE_2D: return &webGl.texture2d;
    default: return nullptr;
  }
}

void SetCapability(GLenum cap, bool on) {
  bool* flag = Flag(cap);
  if (!flag || *flag == on) return;
  // The queued batch must draw under the old state, so it is flushed before the flag changes.
  FlushWebBatch();
  *flag = on;
  // GL_TEXTURE_2D has no WebGL switch; it reaches the shader only through FlushWebBatch.
  if (cap == GL_BLEND) on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  if (cap == GL_DEPTH_TEST) on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
}

}  // namespace

// Restores GL's initial values: blend GL_ONE/GL_ZERO, depth GL_LESS, white current colour, pack
// alignment 4, clear colour and every flag zero, identity matrices.
void ResetWebGlState() {
  webGl = WebGlState{};
  webGl.blendSrc = GL_ONE;
  webGl.blendDst = GL_ZERO;
  webGl.depthFunc = GL_LESS;
  webGl.matrixMode = GL_MODELVIEW;
  webGl.clearDepth = 1;
  std::fill_n(webGl.colour, 4, 1.0f);
  webGl.packAlignment = 4;
  attribStack.clear();
  ResetWebMatrices();
  ApplyWebGlState();
}

// Sets every mirrored value on WebGL without checking it, for use after a reset or a pop, where
// any of them may differ.
void ApplyWebGlState() {
  webGl.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  webGl.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  glBlendFunc(webGl.blendSrc, webGl.blendDst);
  glDepthFunc(webGl.depthFunc);
  glClearColor(webGl.clearColour[0], webGl.clearColour[1], webGl.clearColour[2],
               webGl.clearColour[3]);
  glClearDepthf(webGl.clearDepth);
  glBindTexture(GL_TEXTURE_2D, webGl.boundTexture);
}

void Web_glEnable(GLenum cap) { SetCapability(cap, true); }
void Web_glDisable(GLenum cap) { SetCapability(cap, false); }

GLboolean Web_glIsEnabled(GLenum cap) {
  bool* flag = Flag(cap);
  return flag && *flag ? GL_TRUE : GL_FALSE;
}

void Web_glBlendFunc(GLenum source, GLenum destination) {
  // A repeat of the current function is skipped so that it does not break the batch.
  if (source == webGl.blendSrc && destination == webGl.blendDst) return;
  FlushWebBatch();
  webGl.blendSrc = source;
  webGl.blendDst = destination;
  glBlendFunc(source, destination);
}

void Web_glDepthFunc(GLenum func) {
  if (func == webGl.depthFunc) return;
  FlushWebBatch();
  webGl.depthFunc = func;
  glDepthFunc(func);
}

void Web_glShadeModel(GLenum) {}
void Web_glHint(GLenum, GLenum) {}

// Every group is saved whatever the mask: the show pushes all of them or the
// transform bit, and restoring more than asked changes nothing it relies on.
void Web_glPushAttrib(GLbitfield) { attribStack.push_back(webGl); }

void Web_glPopAttrib() {
  if (attribStack.empty()) return;
  // Flushed first because the restored state may differ from the state the batch was built under.
  FlushWebBatch();
  int32_t packAlignment = webGl.packAlignment;  // client state: not an attribute
  webGl = attribStack.back();
  webGl.packAlignment = packAlignment;
  attribStack.pop_back();
  ApplyWebGlState();
}

void Web_glGetIntegerv(GLenum pname, GLint* params) {
  switch (pname) {
    // These come from the mirror; anything else is asked of WebGL.
    case GL_BLEND_SRC: *params = static_cast<GLint>(webGl.blendSrc); break;
    case GL_BLEND_DST: *params = static_cast<GLint>(webGl.blendDst); break;
    case GL_DEPTH_FUNC: *params = static_cast<GLint>(webGl.depthFunc); break;
    case GL_MATRIX_MODE: *params = static_cast<GLint>(webGl.matrixMode); break;
    default: glGetIntegerv(pname, params); break;
  }
}

void Web_glClear(GLbitfield mask) {
  FlushWebBatch();
  glClear(mask);
}

// No flush is needed: the clear colour only matters at glClear, which flushes.
void Web_glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  webGl.clearColour[0] = r;
  webGl.clearColour[1] = g;
  webGl.clearColour[2] = b;
  webGl.clearColour[3] = a;
  glClearColor(r, g, b, a);
}

void Web_glClearDepth(GLclampd depth) {
  webGl.clearDepth = static_cast<float>(depth);
  glClearDepthf(webGl.clearDepth);
}

void Web_glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  // Batched vertices are in clip space and take the viewport at draw time, so pending ones must
  // draw before it changes.
  FlushWebBatch();
  glViewport(x, y, w, h);
}

void Web_glScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  FlushWebBatch();
  glScissor(x, y, w, h);
}

void Web_glFinish() {
  FlushWebBatch();
  glFinish();
}

void Web_glPixelStorei(GLenum pname, GLint param) {
  // Only the pack alignment is kept, for glReadPixels; other parameters are ignored.
  if (pname == GL_PACK_ALIGNMENT) webGl.packAlignment = param;
}

// WebGL reads RGBA bytes only; other layouts are packed from those here.
void Web_glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                      GLvoid* pixels) {
  FlushWebBatch();
  // Unsupported sizes, formats or types return with `pixels` untouched.
  if (w <= 0 || h <= 0 || type != GL_UNSIGNED_BYTE || (format != GL_RGB && format != GL_RGBA))
    return;
  size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint8_t> rgba(count * 4);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  size_t channels = format == GL_RGB ? 3 : 4;
  size_t align = webGl.packAlignment > 0 ? static_cast<size_t>(webGl.packAlignment) : 1;
  // Each row is padded to the pack alignment: w 3 in GL_RGB with alignment 4 gives 9 bytes, padded
  // to 12.
  size_t row = (static_cast<size_t>(w) * channels + align - 1) / align * align;
  auto* out = static_cast<uint8_t*>(pixels);
  for (size_t j = 0; j < static_cast<size_t>(h); ++j)
    for (size_t i = 0; i < static_cast<size_t>(w); ++i)
      std::memcpy(out + j * row + i * channels, &rgba[(j * w + i) * 4], channels);
}
