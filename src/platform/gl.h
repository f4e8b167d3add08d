// gl.h - the one table of OpenGL 1.1 and GLU entry points the show calls.
//
// Nothing outside src/platform includes <GL/gl.h> functions directly: every call
// goes through `gl`, filled by name at start (LoadOpenGL, LoadGLU). Tests put a
// recorder or a null table in its place, so drawing code can be checked call by
// call and timed without a rasteriser.
//
// To add an entry point, add one X(...) line: loader, null table and recorder
// are generated from the list.
#pragma once

#include <GL/gl.h>

// X(return type, name, (parameters), (argument names))
#define KESTREL_GL_ENTRY_POINTS(X)                                                             \
  /* frame */                                                                                  \
  X(void, glClear, (GLbitfield mask), (mask))                                                  \
  X(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))        \
  X(void, glClearDepth, (GLclampd depth), (depth))                                             \
  X(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                  \
  X(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                   \
  X(void, glFinish, (void), ())                                                                \
  X(void, glReadPixels,                                                                        \
    (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid * pixels),     \
    (x, y, w, h, format, type, pixels))                                                        \
  X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                          \
  /* state */                                                                                  \
  X(void, glEnable, (GLenum cap), (cap))                                                       \
  X(void, glDisable, (GLenum cap), (cap))                                                      \
  X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                   \
  X(void, glDepthFunc, (GLenum func), (func))                                                  \
  X(void, glShadeModel, (GLenum mode), (mode))                                                 \
  X(void, glHint, (GLenum target, GLenum mode), (target, mode))                                \
  X(void, glPushAttrib, (GLbitfield mask), (mask))                                             \
  X(void, glPopAttrib, (void), ())                                                             \
  X(GLboolean, glIsEnabled, (GLenum cap), (cap))                                               \
  X(void, glGetIntegerv, (GLenum pname, GLint * params), (pname, params))                      \
  /* matrices */                                                                               \
  X(void, glMatrixMode, (GLenum mode), (mode))                                                 \
  X(void, glLoadIdentity, (void), ())                                                          \
  X(void, glPushMatrix, (void), ())                                                            \
  X(void, glPopMatrix, (void), ())                                                             \
  X(void, glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),   \
    (l, r, b, t, n, f))                                                                        \
  X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                          \
  X(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))       \
  /* immediate mode */                                                                         \
  X(void, glBegin, (GLenum mode), (mode))                                                      \
  X(void, glEnd, (void), ())                                                                   \
  X(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                            \
  X(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))                                        \
  X(void, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                            \
  X(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))               \
  /* vertex arrays (GL 1.1): large batches in one call */                                      \
  X(void, glEnableClientState, (GLenum array), (array))                                        \
  X(void, glDisableClientState, (GLenum array), (array))                                       \
  X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr),       \
    (size, type, stride, ptr))                                                                 \
  X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr),        \
    (size, type, stride, ptr))                                                                 \
  X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr),     \
    (size, type, stride, ptr))                                                                 \
  X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))       \
  /* textures */                                                                               \
  X(void, glGenTextures, (GLsizei n, GLuint * names), (n, names))                              \
  X(void, glBindTexture, (GLenum target, GLuint name), (target, name))                         \
  X(void, glTexImage2D,                                                                        \
    (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,           \
     GLenum format, GLenum type, const GLvoid* pixels),                                        \
    (target, level, internal, w, h, border, format, type, pixels))                             \
  X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
  X(void, glDeleteTextures, (GLsizei n, const GLuint* names), (n, names))

// The GLU entry points, kept in a list of their own in the same X(return type, name, (parameters),
// (argument names)) form. GlTable expands both lists, so each GLU function gets a field beside the
// GL ones. gluBuild2DMipmaps returns a GLint. Across both lists, the only other entry that does
// not return void is glIsEnabled, which returns a GLboolean. Code that reads either result through
// the table gets whatever the pointer it holds returns.
#define KESTREL_GLU_ENTRY_POINTS(X)                                                             \
  X(void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar),      \
    (fovy, aspect, zNear, zFar))                                                                \
  X(void, gluLookAt,                                                                            \
    (GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux, \
     GLdouble uy, GLdouble uz),                                                                 \
    (ex, ey, ez, cx, cy, cz, ux, uy, uz))                                                       \
  X(GLint, gluBuild2DMipmaps,                                                                   \
    (GLenum target, GLint internal, GLsizei w, GLsizei h, GLenum format, GLenum type,           \
     const void* data),                                                                         \
    (target, internal, w, h, format, type, data))

// Holds one function-pointer field per X line, in list order, GL entries first and then GLU. Each
// field takes its function's own name, so a call site reads gl.glClear(mask) and matches the plain
// GL spelling. Being a plain aggregate of pointers, a whole table can be replaced by one
// assignment, which is how a recorder or a null table takes the place of a real one.
struct GlTable {
// Expands each entry to a pointer declaration: X(void, glClear, (GLbitfield mask), (mask)) becomes
// void(*glClear)(GLbitfield mask);. The argument-name column is not needed for a declaration and
// is ignored here. The macro is undefined right after both lists, so the name is free for other
// generators built from the same lists.
#define KESTREL_GL_FIELD(ret, name, params, args) ret(*name) params;
  KESTREL_GL_ENTRY_POINTS(KESTREL_GL_FIELD)
  KESTREL_GLU_ENTRY_POINTS(KESTREL_GL_FIELD)
#undef KESTREL_GL_FIELD
};

// The single table every drawing call goes through. Whatever pointers it holds when a gl.name(...)
// call runs decide what that call reaches, so a table must be filled or swapped in before drawing
// code runs. A field that was never filled must not be called through.
extern GlTable gl;
