// opening.cpp - S1: the caption bar with a steady and a pulsing caption over
// the cleared background; no 3D content and no state of its own.
#include <cmath>

#include "helpers.h"
#include "scenes.h"
#include "show.h"

namespace {

// The steady title, then the pulsing caption (row 3 before 7090 ms, row 2
// after), whose alpha runs from 0 to 1/3 and back every 280 * pi ms.
void DrawOpeningCaptions(int32_t pulsingRow) {
  const double t = demoTime;
  DrawCaptionBar();
  DrawCaption(0, 0.4, 1, 1, texLogo1.glName, 1);
  DrawCaption(1.6, 0.34, 1.3, std::fabs(std::sin(t / 280)) / 3, texLogo1.glName, pulsingRow);
}

}  // namespace

void OpeningInit() { EnterScene(kSceneOpening, -3); }

void OpeningRenderA() { DrawOpeningCaptions(3); }

void OpeningRenderB() { DrawOpeningCaptions(2); }

void OpeningPost() {}
