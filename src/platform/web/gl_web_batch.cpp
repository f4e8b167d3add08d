// gl_web_batch.cpp - immediate mode and client vertex arrays into one batch,
// drawn with the fixed-function shader.
//
// A vertex is its clip-space position (already transformed), colour and
// texture coordinate. Quads become two triangles (0 1 3, 1 2 3), as Mesa
// splits them with GL's last provoking vertex: a quad that is no
// parallelogram maps its texture differently with the other diagonal. The batch holds one kind of
// primitive (triangles or lines) in one state; it is drawn when that would change.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "gl_web.h"
#include "gl_web_calls.h"

namespace {

// Each vertex in `primitive` and `vertices` is ten floats in this order; the attribute pointers
// set in CreateWebBatch read them at offsets 0, 4 and 8.
constexpr int kFloatsPerVertex = 10;  // x y z w, r g b a, s t

// Positions arrive already in clip space, so the shader passes them through unchanged; colours are
// clamped to 0..1 as fixed-function GL clamps them.
constexpr const char* kVertexShader = R"(
attribute vec4 position;
attribute vec4 colour;
attribute vec2 texCoord;
varying vec4 vColour;
varying vec2 vTexCoord;
void main() {
  gl_Position = position;
  vColour = clamp(colour, 0.0, 1.0);
  vTexCoord = texCoord;
}
)";

// Multiplies the vertex colour by the texel when `textured` is set; otherwise the sampler is not
// read.
constexpr const char* kFragmentShader = R"(
precision highp float;
uniform sampler2D image;
uniform bool textured;
varying vec4 vColour;
varying vec2 vTexCoord;
void main() {
  gl_FragColor = textured ? vColour * texture2D(image, vTexCoord) : vColour;
}
)";

// One client array as glVertexPointer and its kin set it; `on` follows glEnableClientState and
// glDisableClientState, and only float data is ever stored.
struct ArrayPointer {
  bool on;
  GLint size;
  GLsizei stride;
  const float* data;
};

// All batching state sits here so CreateWebBatch can reset it in one assignment; `kind` starts at
// 0, so the first Append flushes an empty batch, which returns at once.
struct Batch {
  GLuint program, buffer;
  GLint textured;
  GLenum begun;                  // glBegin's mode, 0 outside glBegin/glEnd
  std::vector<float> primitive;  // vertices since glBegin
  GLenum kind;                   // GL_TRIANGLES or GL_LINES for what `vertices` holds
  std::vector<float> vertices;
  ArrayPointer position, colour, texCoord;
};

Batch batch;

// Returns 0 when compilation fails, which CreateWebBatch treats as failure.
GLuint Compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  return ok ? shader : 0;
}

// One vertex, transformed, onto `out`.
void Put(std::vector<float>* out, const float position[3], const float colour[4],
         const float texCoord[2]) {
  // The matrix is column-major, element (row, col) at m[col * 4 + row]; w is taken as 1, so column
  // 3 adds the translation. The transform is read when the vertex is put, which is why matrix
  // changes need not flush the batch.
  const float* m = WebTransform();
  float x = position[0], y = position[1], z = position[2];
  for (int row = 0; row < 4; ++row)
    out->push_back(m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row]);
  out->insert(out->end(), colour, colour + 4);
  out->insert(out->end(), texCoord, texCoord + 2);
}

// Moves whole primitives of `mode` from `vertices` into the batch.
void Append(GLenum mode, const std::vector<float>& vertices) {
  // Quads and triangles share one triangle batch; switching between triangles and lines draws what
  // is already queued first.
  GLenum kind = mode == GL_LINES ? GL_LINES : GL_TRIANGLES;
  if (kind != batch.kind) FlushWebBatch();
  batch.kind = kind;
  size_t count = vertices.size() / kFloatsPerVertex;
  auto copy = [&](size_t i) {
    const float* v = &vertices[i * kFloatsPerVertex];
    batch.vertices.insert(batch.vertices.end(), v, v + kFloatsPerVertex);
  };
  // Vertices of an unfinished quad are dropped: 10 vertices make quads 0-3 and 4-7, giving 12
  // batched vertices, and vertices 8 and 9 are lost.
  if (mode == GL_QUADS) {
    for (size_t q = 0; q + 4 <= count; q += 4)
      for (size_t corner : {0, 1, 3, 1, 2, 3}) copy(q + corner);
  } else if (mode == GL_TRIANGLES || mode == GL_LINES) {
    // Rounds down to whole primitives, e.g. 7 triangle vertices keep 6; any other mode adds
    // nothing.
    size_t whole = count - count % (mode == GL_LINES ? 2 : 3);
    for (size_t i = 0; i < whole; ++i) copy(i);
  }
}

const float* Element(const ArrayPointer& array, GLint index) {
  // A stride of 0 means tightly packed: size 3 gives 12 bytes, so index 5 starts 60 bytes in.
  GLsizei stride = array.stride ? array.stride : array.size * static_cast<GLsizei>(sizeof(float));
  return reinterpret_cast<const float*>(reinterpret_cast<const char*>(array.data) +
                                        static_cast<ptrdiff_t>(index) * stride);
}

void SetPointer(ArrayPointer* array, GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
  // Other types are ignored and the previous pointer stays.
  if (type != GL_FLOAT) return;
  array->size = size;
  array->stride = stride;
  array->data = static_cast<const float*>(ptr);
}

ArrayPointer* ArrayOf(GLenum array) {
  switch (array) {
    case GL_VERTEX_ARRAY: return &batch.position;
    case GL_COLOR_ARRAY: return &batch.colour;
    case GL_TEXTURE_COORD_ARRAY: return &batch.texCoord;
    default: return nullptr;
  }
}

}  // namespace

// Must run with the WebGL context current; the batch is reset first so a second call starts empty.
bool CreateWebBatch() {
  batch = Batch{};
  GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vertex || !fragment) return false;
  batch.program = glCreateProgram();
  glAttachShader(batch.program, vertex);
  glAttachShader(batch.program, fragment);
  // Attribute locations only take effect if bound before linking; they match the indices given to
  // glVertexAttribPointer below.
  glBindAttribLocation(batch.program, 0, "position");
  glBindAttribLocation(batch.program, 1, "colour");
  glBindAttribLocation(batch.program, 2, "texCoord");
  glLinkProgram(batch.program);
  GLint ok = 0;
  glGetProgramiv(batch.program, GL_LINK_STATUS, &ok);
  if (!ok) return false;
  glUseProgram(batch.program);
  // The sampler reads texture unit 0.
  glUniform1i(glGetUniformLocation(batch.program, "image"), 0);
  batch.textured = glGetUniformLocation(batch.program, "textured");
  glGenBuffers(1, &batch.buffer);
  // FlushWebBatch uploads to GL_ARRAY_BUFFER and draws with the pointers set here, so it relies on
  // this buffer and this layout staying bound.
  glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
  constexpr GLsizei kStride = kFloatsPerVertex * sizeof(float);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<void*>(8 * sizeof(float)));
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  return true;
}

void FlushWebBatch() {
  if (batch.vertices.empty()) return;
  // Texturing is decided at draw time from the current state, which is why every call that changes
  // that state flushes first; an enabled texture without a level-0 image draws in vertex colour
  // alone.
  bool textured = webGl.texture2d && WebTextureComplete(webGl.boundTexture);
  glUniform1i(batch.textured, textured);
  // The whole batch is uploaded again on every flush and then emptied.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(float)),
               batch.vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(batch.kind, 0, static_cast<GLsizei>(batch.vertices.size() / kFloatsPerVertex));
  batch.vertices.clear();
}

// Vertices are kept apart from the batch until glEnd, because only then are the primitives whole.
void Web_glBegin(GLenum mode) {
  batch.begun = mode;
  batch.primitive.clear();
}

void Web_glEnd() {
  Append(batch.begun, batch.primitive);
  batch.begun = 0;
}

void Web_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  const float position[3] = {x, y, z};
  Put(&batch.primitive, position, webGl.colour, webGl.texCoord);
}

void Web_glTexCoord2f(GLfloat s, GLfloat t) {
  webGl.texCoord[0] = s;
  webGl.texCoord[1] = t;
}

// Lighting is not covered, so normals are dropped.
void Web_glNormal3f(GLfloat, GLfloat, GLfloat) {}

void Web_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  webGl.colour[0] = r;
  webGl.colour[1] = g;
  webGl.colour[2] = b;
  webGl.colour[3] = a;
}

void Web_glEnableClientState(GLenum array) {
  if (ArrayPointer* a = ArrayOf(array)) a->on = true;
}

void Web_glDisableClientState(GLenum array) {
  if (ArrayPointer* a = ArrayOf(array)) a->on = false;
}

void Web_glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
  SetPointer(&batch.position, size, type, stride, ptr);
}

void Web_glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
  SetPointer(&batch.colour, size, type, stride, ptr);
}

void Web_glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
  SetPointer(&batch.texCoord, size, type, stride, ptr);
}

// Arrays that are off give the current colour and texture coordinate, as in GL.
void Web_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  // Nothing is drawn unless the vertex array is enabled and has data.
  if (!batch.position.on || !batch.position.data || first < 0 || count <= 0) return;
  std::vector<float> vertices;
  vertices.reserve(static_cast<size_t>(count) * kFloatsPerVertex);
  for (GLint i = first; i < first + count; ++i) {
    float position[3] = {0, 0, 0}, colour[4] = {0, 0, 0, 1}, texCoord[2] = {0, 0};
    // Missing components keep their defaults: a size-2 position gets z 0, and a size-3 colour
    // keeps alpha 1.
    std::copy_n(Element(batch.position, i), std::min(batch.position.size, 3), position);
    if (batch.colour.on && batch.colour.data)
      std::copy_n(Element(batch.colour, i), std::min(batch.colour.size, 4), colour);
    else std::copy_n(webGl.colour, 4, colour);
    if (batch.texCoord.on && batch.texCoord.data)
      std::copy_n(Element(batch.texCoord, i), std::min(batch.texCoord.size, 2), texCoord);
    else std::copy_n(webGl.texCoord, 2, texCoord);
    Put(&vertices, position, colour, texCoord);
  }
  Append(mode, vertices);
}
