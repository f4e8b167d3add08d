// hwl_hostile_files.h - damaged and hostile HWL files, each with the status
// the reader gives it; every reader of HWL files (the codec, the desktop's
// image loader) is held to the same table.
#pragma once

#include "hwl_fixtures.h"

#include <functional>
#include <string>
#include <vector>

// Deterministic values in 0..255 that differ per plane, column and row.
inline std::vector<std::vector<double>> Ramp(int width, int height, int planes) {
  std::vector<std::vector<double>> source(planes, std::vector<double>(size_t(width) * height));
  for (int p = 0; p < planes; ++p)
    for (int i = 0; i < width * height; ++i) source[p][i] = (i * (p + 3) + (i / width) * 7) % 256;
  return source;
}

// Little-endian store at a byte offset; Put32 and Get32 use the same order for 32 bits.
inline void Put16(std::string& f, int at, uint16_t v) {
  f[at] = static_cast<char>(v);
  f[at + 1] = static_cast<char>(v >> 8);
}

inline void Put32(std::string& f, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
}

inline uint32_t Get32(const std::string& f, int at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(f[at + i])} << (8 * i);
  return v;
}

struct HostileFile {
  std::string name;
  std::string bytes;
  HwlStatus expected;
};

inline std::vector<HostileFile> HostileFiles() {
  struct HostileCase {
    const char* name;
    int bitsPerPixel;  // which valid file the mutation starts from
    std::function<void(std::string&)> mutate;
    HwlStatus expected;
  };
  // Cases patch header bytes at these offsets: 3 width, 5 height, 7 bits per pixel, 8 levels,
  // 9/13/17 symbol counts, 21/25/29 value counts, 33..35 value bits.
  const std::string grey = EncodeImage(Ramp(16, 16, 1), 16, 16, 1, 8);
  const std::string colour = EncodeImage(Ramp(16, 16, 3), 16, 16, 1, 5);
  using S = HwlStatus;
  const HostileCase cases[] = {
      {"empty file", 8, [](std::string& f) { f.clear(); }, S::kTruncated},
      {"half a header", 8, [](std::string& f) { f.resize(20); }, S::kTruncated},
      {"16 bits per pixel", 8, [](std::string& f) { f[7] = 16; }, S::kNotAnImage},
      {"not an image comes first", 24,
       [](std::string& f) {
         // Pixel depth, levels and value bits are all bad at once; kNotAnImage shows the depth is
         // checked first.
         f[7] = 0;
         f[8] = 99;
         f[33] = 0;
       },
       S::kNotAnImage},
      {"levels 17", 8, [](std::string& f) { f[8] = 17; }, S::kBadLevels},
      {"levels before value bits", 8,
       [](std::string& f) {
         // Both levels and value bits are bad; the levels check comes first.
         f[8] = static_cast<char>(200);
         f[33] = 0;
       },
       S::kBadLevels},
      {"value bits 0", 8, [](std::string& f) { f[33] = 0; }, S::kBadValueBits},
      {"value bits 9 in plane 2", 24, [](std::string& f) { f[35] = 9; }, S::kBadValueBits},
      {"grey ignores planes 1 and 2", 8,
       [](std::string& f) {
         // Planes 1 and 2 carry nonsense, but the grey file still loads.
         f[34] = 0;
         f[35] = 77;
         Put32(f, 13, 0xffffffff);
       },
       S::kOk},
      {"width 0", 8, [](std::string& f) { Put16(f, 3, 0); }, S::kBadSize},
      {"height 0", 8, [](std::string& f) { Put16(f, 5, 0); }, S::kBadSize},
      {"width 16385", 8, [](std::string& f) { Put16(f, 3, 16385); }, S::kBadSize},
      {"too many pixels", 24,
       [](std::string& f) {
         // 16384 passes the side limit that 16385 fails, but the product is refused.
         Put16(f, 3, 16384);
         Put16(f, 5, 16384);
       },
       S::kBadSize},
      {"cut in the scale tables", 24, [](std::string& f) { f.resize(36 + 30); }, S::kTruncated},
      {"cut in the last block", 24, [](std::string& f) { f.pop_back(); }, S::kTruncated},
      {"symbol count far beyond the file", 8, [](std::string& f) { Put32(f, 9, 0xffffffff); },
       S::kTruncated},
      {"value count far beyond the file", 24, [](std::string& f) { Put32(f, 29, 0xffffffff); },
       S::kTruncated},
      // Bytes past two symbols and one value per pixel are never decoded: the
      // reader drops them, and the loader must keep the rest in step.
      {"blocks longer than the decoder reaches", 8,
       [](std::string& f) {
         // Two symbols and one value per pixel are 512 and 256. The counts become 553 and 286,
         // beyond what the decoder reaches.
         const uint32_t symbols = Get32(f, 9), values = Get32(f, 21), pixels = 16 * 16;
         // Value block offset: header, then (levels + 2) doubles per plane, then the packed symbol
         // bytes.
         const size_t valuesAt = kHwlHeaderBytes + (f[8] + 2) * 8 + (symbols + 3) / 4;
         Put32(f, 9, 2 * pixels + 41);
         Put32(f, 21, pixels + 30);
         // 8-bit values take one byte each, so the value block grows by the count difference.
         f.append(pixels + 30 - values, '\x55');
         // The symbol block grows to (2*256 + 44) / 4 = 139 bytes = (553 + 3) / 4, inserted before
         // the values.
         f.insert(valuesAt, (2 * pixels + 44) / 4 - (symbols + 3) / 4, '\x9c');
       },
       S::kOk},
      {"stream shorter than the plane", 8,
       [](std::string& f) {
         // The old block bytes remain after the shortened blocks, and the file still loads.
         Put32(f, 9, 3);
         Put32(f, 21, 0);
       },
       S::kOk},
      {"size not a multiple of the stages", 8,
       [](std::string& f) {
         // 13 x 11 is not divisible across the two stages that levels 1 gives.
         Put16(f, 3, 13);
         Put16(f, 5, 11);
       },
       S::kOk},
      {"stages larger than the image", 8,
       [](std::string& f) {
         Put16(f, 3, 3);
         Put16(f, 5, 1);
       },
       S::kOk},
  };
  std::vector<HostileFile> files;
  for (const HostileCase& c : cases) {
    // 8 starts from the grey file; any other depth starts from the colour file.
    std::string file = c.bitsPerPixel == 8 ? grey : colour;
    c.mutate(file);
    files.push_back({c.name, std::move(file), c.expected});
  }
  return files;
}
