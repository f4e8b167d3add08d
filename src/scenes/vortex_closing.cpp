// vortex_closing.cpp - S6: a tumbling vortex of 30 nested, faint squares of the
// noise texture, each turned a little further than the one inside it, under
// flickering captions and a noise overlay; S7: the closing picture on a square
// in front of the camera, still in every pass.
//
// S6's turns accumulate over the squares (the matrix is never restored between
// them), so each square is its own batch under its own transform.
#include <cmath>

#include "gl.h"
#include "gl_draw.h"
#include "helpers.h"
#include "random.h"
#include "scenes.h"
#include "show.h"

namespace {

constexpr int kSquares = 30;

void DrawSquare(float s) {
  gl.glBegin(GL_QUADS);
  PutTexturedSquare(s);
  gl.glEnd();
}

// A row of the caption sheet drawn afresh each pass, 1 to 4.
int32_t FlickerRow() { return RandomInt(4) + 1; }

}  // namespace

void VortexInit() { EnterScene(kSceneVortex, -5); }

void VortexRender() {
  const double t = demoTime;
  const double tumble = std::sin(t / 8000);
  gl.glLoadIdentity();
  gl.glRotatef(float(120 * tumble), 1, 0, 0);
  gl.glRotatef(float(90 * tumble), 0, 1, 0);
  gl.glRotatef(float(150 * tumble), 0, 0, 1);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, texAlpha1.glName);
  // Green and blue pass 1 while the sine is negative; GL clamps them to white.
  const double pulse = std::sin(t / 1000);
  const float green = float(1 - pulse / 6);
  const float blue = float(1 - pulse / 2);
  const double twistX = std::sin(t / 6000), twistY = std::sin(t / 2000),
               twistZ = std::sin(t / 3000);
  for (int i = 1; i <= kSquares; ++i) {
    gl.glColor4f(1, green, blue, 0.05f);
    gl.glRotatef(float(twistX * i / 5), 1, 0, 0);
    gl.glRotatef(float(twistY * i / 5), 0, 1, 0);
    gl.glRotatef(float(twistZ * i / 5), 0, 0, 1);
    DrawSquare(float(i / 32.0));
  }
  gl.glDisable(GL_TEXTURE_2D);

  DrawCaptionBar();
  DrawCaption(0, 0.4, 1, 1, texLogo2.glName, FlickerRow());
  DrawCaption(-2, 0.25, 2, 0.1, texLogo2.glName, FlickerRow());
  DrawCaption(1.6, 0.34, 1.3, std::fabs(std::sin(t / 1000)) / 3, texLogo2.glName, FlickerRow());
  DrawNoiseOverlay(std::fabs(std::sin(t / 1200)) / 2);
}

void VortexPost() {
  const double t = demoTime;
  // Between z = -2 and -1, always looking toward +z at the vortex.
  emkCameraSetView(&camera, 0, 0, std::fabs(std::sin(t / 2000)) - 2, 0, 0, -1, 0, 1, 0);
  emkCameraApply(&camera);
}

void ClosingInit() { EnterScene(kSceneClosing, 0); }

// A 2 x 2 square at distance 4, slightly below the centre: about 60 % of the
// window height. The main loop lays its noise overlay over it.
void ClosingRender() {
  gl.glLoadIdentity();
  gl.glTranslatef(0, -0.3f, -4);
  gl.glColor4f(1, 1, 1, 1);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, texLogo3.glName);
  DrawSquare(1);
  gl.glDisable(GL_TEXTURE_2D);
}

void ClosingPost() {}
