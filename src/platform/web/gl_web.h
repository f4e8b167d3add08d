// gl_web.h - the GL table's web backend: the show's OpenGL 1.1 and GLU calls
// turned into WebGL 2 draws, inside src/platform/web only.
//
// Vertices are transformed on the CPU by the current projection x model-view
// (as the fixed-function pipeline would, in float) and collected into one
// batch of triangles or lines; the batch is drawn with a fixed-function shader
// (vertex colour, times the bound texture when texturing is on) when anything
// that would change its result comes: a state, a texture, a clear, a read, a
// swap. Matrix changes do not break a batch.
//
// Covered: what the show calls (see gl.h) with the arguments it passes:
// GL_QUADS, GL_TRIANGLES and GL_LINES; float vertex, colour and texture-
// coordinate arrays; GL_BGRA_EXT / GL_RGB / GL_RGBA unsigned-byte images;
// GL_MODULATE; no lighting, fog or alpha test.
#pragma once

#include <GL/gl.h>

#include <cstdint>

// The GL state the show sets, kept here because WebGL has no query for most
// of it and glPushAttrib saves all of it at once.
struct WebGlState {
  bool blend, depthTest, texture2d;
  GLenum blendSrc, blendDst, depthFunc;
  GLenum matrixMode;
  GLuint boundTexture;
  float clearColour[4];
  float clearDepth;
  float colour[4];  // the current colour and texture coordinate
  float texCoord[2];
  int32_t packAlignment;
};

extern WebGlState webGl;

// gl_web_state.cpp: the defaults of a fresh context, applied to WebGL too.
void ResetWebGlState();
void ApplyWebGlState();

// gl_web_matrix.cpp: projection x model-view, column-major, as floats.
void ResetWebMatrices();
const float* WebTransform();

// gl_web_batch.cpp: the shader and the batch.
bool CreateWebBatch();
void FlushWebBatch();

// gl_web_texture.cpp: whether `name` has an image to sample.
bool WebTextureComplete(GLuint name);
