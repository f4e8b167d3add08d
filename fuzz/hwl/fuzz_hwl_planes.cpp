// Feeds arbitrary bytes to the HWL layout reader (what `hwl info` reads): the
// header, scale tables and coefficient blocks, without the reconstruction.
// Images above 2048 x 2048 pixels are skipped only to keep runs fast.
#include "hwl.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 7) {
    uint32_t width = data[3] | data[4] << 8, height = data[5] | data[6] << 8;
    if (width * height > 2048u * 2048u) return 0;
  }
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<int32_t> planes[3];
  BandScales scales[3];
  ReadHwlStream(in, planes, scales);
  return 0;
}
