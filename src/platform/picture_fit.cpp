/*
 * Fits a width x height picture centred in the drawable at full height when that width fits,
 * otherwise at full width. Any size below 1 gives an empty rect. Example: a 1920x1200 drawable
 * with a 640x480 picture gives 1600x1200 at x 160, y 0.
 */
#include "picture_fit.h"

PictureRect FitPicture(int32_t drawableWidth, int32_t drawableHeight, int32_t width,
                       int32_t height) {
  if (drawableWidth < 1 || drawableHeight < 1 || width < 1 || height < 1) return {0, 0, 0, 0};
  // 64-bit products: both sides may be up to 16384 and a drawable larger still.
  int64_t fullHeightWidth = int64_t{drawableHeight} * width / height;
  PictureRect rect;
  if (fullHeightWidth <= drawableWidth) {
    rect.width = static_cast<int32_t>(fullHeightWidth);
    rect.height = drawableHeight;
  } else {
    rect.width = drawableWidth;
    rect.height = static_cast<int32_t>(int64_t{drawableWidth} * height / width);
  }
  rect.x = (drawableWidth - rect.width) / 2;
  rect.y = (drawableHeight - rect.height) / 2;
  return rect;
}
