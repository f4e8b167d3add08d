#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "gl.h"
#include "image_io.h"
#include "capture.h"
#include "settings.h"
#include "show_loop.h"
#include "window.h"

namespace {

constexpr int32_t kFrameStep = 20;  // ms of show time between two rendered frames

std::vector<int32_t> shotTimes;
std::string shotDir;
bool shotFailed;

void CaptureFrame(int32_t t) {
  if (!std::binary_search(shotTimes.begin(), shotTimes.end(), t)) return;
  Image image = ReadFrame();
  std::string path = shotDir + "/frame_" + std::to_string(t) + ".png";
  std::string error = WriteImageFile(path, image);
  if (!error.empty()) {
    std::fprintf(stderr, "kestrel: %s: %s\n", path.c_str(), error.c_str());
    shotFailed = true;
    emkWindow.running = false;
  }
}

}  // namespace

// GL rows run bottom-up.
Image ReadFrame() {
  Image image{showSettings.width, showSettings.height, 3, {}};
  size_t row = static_cast<size_t>(image.width) * 3;
  std::vector<uint8_t> pixels(row * image.height);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  image.bytes.resize(pixels.size());
  for (int y = 0; y < image.height; ++y)
    std::copy_n(&pixels[(image.height - 1 - y) * row], row, &image.bytes[y * row]);
  return image;
}

int RunScreenshots(const Options& options) {
  std::error_code code;
  std::filesystem::create_directories(options.outDir, code);
  if (code) {
    std::fprintf(stderr, "kestrel: %s: %s\n", options.outDir.c_str(), code.message().c_str());
    return 1;
  }
  shotTimes = options.screenshots;
  shotDir = options.outDir;
  shotFailed = false;
  ShowClock clock = SteppedClock(StepTimes(options.start, kFrameStep, shotTimes), CaptureFrame);
  StartShow(clock);
  RunMainLoop(clock);
  StopShow(clock);
  return shotFailed ? 1 : 0;
}
