#include "read_back.h"

#include <algorithm>
#include <vector>

#include "settings.h"

void ReadBackFrame(int32_t width, int32_t height, GLenum format, uint8_t* pixels) {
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
  std::vector<uint8_t> rgb(static_cast<size_t>(showSettings.width) * showSettings.height * 3);
  ReadBackFrame(showSettings.width, showSettings.height, GL_RGB, rgb.data());
  return ImageFromGlRows(rgb.data(), showSettings.width, showSettings.height);
}
