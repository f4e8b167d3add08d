/*
 * Reads finished pixels out of GL. ReadBackFrame fills a buffer the caller owns. ReadFrame reads
 * the picture's rectangle as RGB and turns its rows top-first through ImageFromGlRows.
 */
#include "read_back.h"

#include <algorithm>
#include <vector>

#include "settings.h"
#include "window.h"

void ReadBackFrame(int32_t width, int32_t height, GLenum format, uint8_t* pixels) {
  // An alignment of 1 packs RGB rows of any width with no padding, matching the buffer's size.
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

Image ImageFromGlRows(const uint8_t* rgb, int32_t width, int32_t height) {
  size_t row = static_cast<size_t>(width) * 3;
  Image image{width, height, 3, std::vector<uint8_t>(row * height)};
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(&rgb[(height - 1 - y) * row], row, &image.bytes[y * row]);
  return image;
}

Image ReadFrame() {
  PictureRect at = emkWindow.picture;
  // An empty picture rectangle falls back to the show's full size at the origin.
  if (at.width < 1 || at.height < 1) at = {0, 0, showSettings.width, showSettings.height};
  std::vector<uint8_t> rgb(static_cast<size_t>(at.width) * at.height * 3);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(at.x, at.y, at.width, at.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return ImageFromGlRows(rgb.data(), at.width, at.height);
}
