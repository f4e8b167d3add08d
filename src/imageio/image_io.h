// image_io.h - reads and writes PNG and binary PGM/PPM images.
//
// Reading picks the format from the file's first bytes (PNG signature, "P5",
// "P6"); writing picks it from the extension (.png, .pgm, .ppm; any case).
//   PNG read:  grey, grey+alpha, RGB, RGBA, palette (to RGB, or RGBA with a
//              transparency chunk), 1/2/4-bit grey to 8-bit, 16-bit scaled to
//              8-bit, interlaced. channels = 1, 2, 3 or 4 as stored.
//   PGM/PPM:   binary P5 (grey) / P6 (RGB), maxval 255 only, '#' comments.
//   Write:     channels 1 (grey) or 3 (RGB); .pgm takes grey only, .ppm RGB
//              only, .png either. The file is written whole or not at all
//              (output_file.h).
// Pixels are 8-bit, interleaved, rows from row 0 (top), no padding.
// Images above kImageMaxSide per side or kImageMaxBytes in all are refused.
//
// Errors come back as a short lower-case message (empty on success) that does
// not name the file: the caller adds the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kImageMaxSide = 32768;
constexpr size_t kImageMaxBytes = size_t{1} << 28;

struct Image {
  int width;
  int height;
  int channels;                // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  std::vector<uint8_t> bytes;  // width * height * channels
};

std::string ReadImageFile(const std::string& path, Image* image);
std::string WriteImageFile(const std::string& path, const Image& image);
