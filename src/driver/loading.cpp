/*
 * Sets the GL state the loading image and later scenes use, then draws each progress frame: the
 * loading picture as a textured square and a white bar whose right edge follows the progress,
 * presented at once. InitLoadingScreen must run before the first ShowLoadingProgress, which relies
 * on its projection and blending.
 */
#include "loading.h"

#include "gl.h"
#include "gl_draw.h"
#include "settings.h"
#include "window.h"

emkTexture texLoading;

void InitLoadingScreen() {
  gl.glViewport(0, 0, showSettings.width, showSettings.height);
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  // The cast keeps the aspect ratio out of integer division: 640 by 480 gives 1.333, not 1.
  gl.gluPerspective(45, static_cast<double>(showSettings.width) / showSettings.height, 0.1, 100);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  gl.glShadeModel(GL_SMOOTH);
  gl.glClearColor(0.01f, 0.3f, 0.02f, 1.0f);
  gl.glClearDepth(1.0);
  gl.glDepthFunc(GL_LEQUAL);
  gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  gl.glColor4f(1, 1, 1, 0.5f);
  gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl.glEnable(GL_BLEND);
  gl.glDisable(GL_DEPTH_TEST);
}

void ShowLoadingProgress(double p) {
  // Maps progress 0..1 to the bar's right edge in -1..1: p = 0 gives -1, an empty bar; p = 0.5
  // gives 0; p = 1 gives 1, full width.
  float x = static_cast<float>(2 * p - 1);
  PlacePicture();
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.glLoadIdentity();
  gl.glTranslatef(0, -0.3f, -4);
  gl.glColor4f(1, 1, 1, 1);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, texLoading.glName);

  gl.glBegin(GL_QUADS);
  gl.glNormal3f(0, 0, 1);
  PutTexturedSquare(1);
  gl.glEnd();
  // Texturing goes off again so the bar is drawn in plain white.
  gl.glDisable(GL_TEXTURE_2D);

  gl.glBegin(GL_QUADS);
  gl.glNormal3f(0, 0, 1);
  gl.glVertex3f(-1, -0.5f, 0.1f);
  gl.glVertex3f(x, -0.5f, 0.1f);
  gl.glVertex3f(x, -0.1f, 0.1f);
  gl.glVertex3f(-1, -0.1f, 0.1f);
  gl.glEnd();

  SwapWindowBuffers();
}
