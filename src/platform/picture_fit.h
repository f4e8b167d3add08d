// picture_fit.h - where in the window the picture goes: the largest rectangle
// of the chosen resolution's shape (4:3 for every size the dialog offers)
// that the drawable holds, centred, with bars around it. A drawable of exactly
// the chosen size is filled, so a display that gives the mode asked for, and
// every offscreen frame, keep the picture as it always was.
#pragma once

#include <cstdint>

struct PictureRect {
  int32_t x, y;  // from the lower left, as glViewport takes them
  int32_t width, height;
};

inline bool operator==(const PictureRect& a, const PictureRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// width x height is the chosen resolution; sizes below 1 give an empty rectangle.
PictureRect FitPicture(int32_t drawableWidth, int32_t drawableHeight, int32_t width,
                       int32_t height);
