/*
 * Swaps the pixel-producing entries of the global `gl` table for empty functions and back again.
 * BeginGlReplay saves the whole table in `drawing` before overwriting it, and EndGlReplay copies
 * the saved table back. The replaying flag turns a repeated Begin or End into a no-op, so a second
 * Begin never saves the skipping table.
 */
#include "gl_replay.h"

#include "gl.h"

namespace {

GlTable drawing;
bool replaying;

void SkipClear(GLbitfield) {}
void SkipBegin(GLenum) {}
void SkipEnd() {}
void SkipVertex3f(GLfloat, GLfloat, GLfloat) {}
void SkipDrawArrays(GLenum, GLint, GLsizei) {}
void SkipFinish() {}
void SkipReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*) {}

}  // namespace

void BeginGlReplay() {
  if (replaying) return;
  drawing = gl;
  gl.glClear = SkipClear;
  gl.glBegin = SkipBegin;
  gl.glEnd = SkipEnd;
  gl.glVertex3f = SkipVertex3f;
  gl.glDrawArrays = SkipDrawArrays;
  gl.glFinish = SkipFinish;
  gl.glReadPixels = SkipReadPixels;
  replaying = true;
}

void EndGlReplay() {
  if (!replaying) return;
  gl = drawing;
  replaying = false;
}

bool GlReplaying() { return replaying; }
