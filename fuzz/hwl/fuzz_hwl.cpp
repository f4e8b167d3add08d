// Feeds arbitrary bytes to the HWL decoder, as the show's image loader does.
// Images above 2048 x 2048 pixels (the largest texture the show makes) are
// skipped only to keep runs fast; size limits have their own unit tests.
#include "hwl.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 7) {
    uint32_t width = data[3] | data[4] << 8, height = data[5] | data[6] << 8;
    if (width * height > 2048u * 2048u) return 0;
  }
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<uint8_t> pixels;
  HwlHeader header;
  LoadHwlStream(pixels, header, in, true);
  return 0;
}
