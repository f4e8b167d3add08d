// gl_web_texture.cpp - texture names, images and parameters.
//
// Images arrive as GL 1.1 takes them (GL_BGRA_EXT, GL_RGB or GL_RGBA bytes,
// with an internal format of 3 or 4 components) and go to WebGL as RGBA; an
// internal format without alpha gets alpha 1, as GL samples it. Mipmaps are
// built as GLU builds them: each level the rounded mean of 2 x 2 texels of the
// one above (of 2 x 1 along an edge of one texel), for power-of-two sides.
#include <GLES2/gl2.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "gl_web.h"
#include "gl_web_calls.h"

namespace {

std::unordered_set<GLuint> complete;  // names with a level-0 image

bool KeepsAlpha(GLint internal) { return internal == 4 || internal == GL_RGBA; }

// Bytes per source pixel and where red, green, blue and alpha sit; false for
// a layout the show never passes.
bool Layout(GLenum format, int* size, int order[4]) {
  switch (format) {
    case GL_BGRA_EXT:
      *size = 4, order[0] = 2, order[1] = 1, order[2] = 0, order[3] = 3;
      return true;
    case GL_RGBA: *size = 4, order[0] = 0, order[1] = 1, order[2] = 2, order[3] = 3; return true;
    case GL_RGB: *size = 3, order[0] = 0, order[1] = 1, order[2] = 2, order[3] = -1; return true;
    default: return false;
  }
}

std::vector<uint8_t> ToRgba(GLint internal, GLsizei w, GLsizei h, GLenum format,
                            const uint8_t* pixels) {
  int size, order[4];
  if (w <= 0 || h <= 0 || !pixels || !Layout(format, &size, order)) return {};
  size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint8_t> rgba(count * 4);
  bool alpha = KeepsAlpha(internal) && order[3] >= 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels + i * size;
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = p[order[c]];
    rgba[i * 4 + 3] = alpha ? p[order[3]] : 255;
  }
  return rgba;
}

std::vector<uint8_t> Halve(const std::vector<uint8_t>& in, int w, int h) {
  int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
  std::vector<uint8_t> out(static_cast<size_t>(nw) * nh * 4);
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x)
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int dx, int dy) {
          int sx = w > 1 ? 2 * x + dx : 0, sy = h > 1 ? 2 * y + dy : 0;
          return int{in[(static_cast<size_t>(sy) * w + sx) * 4 + c]};
        };
        int value = w > 1 && h > 1 ? (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4
                    : w > 1        ? (at(0, 0) + at(1, 0) + 1) / 2
                                   : (at(0, 0) + at(0, 1) + 1) / 2;
        out[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>(value);
      }
  return out;
}

void Upload(GLint level, GLsizei w, GLsizei h, const std::vector<uint8_t>& rgba) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

}  // namespace

bool WebTextureComplete(GLuint name) { return complete.count(name) != 0; }

void Web_glGenTextures(GLsizei n, GLuint* names) { glGenTextures(n, names); }

void Web_glBindTexture(GLenum target, GLuint name) {
  if (name == webGl.boundTexture) return;
  FlushWebBatch();
  webGl.boundTexture = name;
  glBindTexture(target, name);
}

void Web_glDeleteTextures(GLsizei n, const GLuint* names) {
  FlushWebBatch();
  for (GLsizei i = 0; i < n; ++i) {
    complete.erase(names[i]);
    if (names[i] == webGl.boundTexture) webGl.boundTexture = 0;
  }
  glDeleteTextures(n, names);
}

void Web_glTexImage2D(GLenum, GLint level, GLint internal, GLsizei w, GLsizei h, GLint,
                      GLenum format, GLenum, const GLvoid* pixels) {
  std::vector<uint8_t> rgba = ToRgba(internal, w, h, format, static_cast<const uint8_t*>(pixels));
  if (rgba.empty()) return;
  FlushWebBatch();
  Upload(level, w, h, rgba);
  if (level == 0) complete.insert(webGl.boundTexture);
}

GLint Web_gluBuild2DMipmaps(GLenum, GLint internal, GLsizei w, GLsizei h, GLenum format, GLenum,
                            const void* data) {
  std::vector<uint8_t> rgba = ToRgba(internal, w, h, format, static_cast<const uint8_t*>(data));
  if (rgba.empty()) return GL_INVALID_VALUE;
  FlushWebBatch();
  Upload(0, w, h, rgba);
  complete.insert(webGl.boundTexture);
  for (GLint level = 1; w > 1 || h > 1; ++level) {
    rgba = Halve(rgba, w, h);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    Upload(level, w, h, rgba);
  }
  return 0;
}

void Web_glTexParameteri(GLenum target, GLenum pname, GLint param) {
  FlushWebBatch();
  glTexParameteri(target, pname, param);
}
