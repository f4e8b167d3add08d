// hwl_fixtures.h - small HWL files built in memory for the tests.
#pragma once

#include "hwl.h"
#include "hwl_dispatch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

constexpr double kR = kHwlSynthesis;

// A header with the given fields; counts and widths for one plane.
inline HwlHeader OnePlaneHeader(int width, int height, int levels, int bits, uint32_t symbols,
                                uint32_t values) {
  return HwlHeader{
      {'H', 'W', 'L'},
      static_cast<uint16_t>(width),
      static_cast<uint16_t>(height),
      8,
      static_cast<uint8_t>(levels),
      {symbols, 0, 0},
      {values, 0, 0},
      {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits), static_cast<uint8_t>(bits)}};
}

inline std::string HeaderBytes(const HwlHeader& header) {
  uint8_t bytes[kHwlHeaderBytes];
  StoreHwlHeader(header, bytes);
  return std::string(reinterpret_cast<char*>(bytes), kHwlHeaderBytes);
}

// An 8-bit file with every scale 1 and the given raw blocks.
inline std::string OnePlaneFile(const HwlHeader& header, const std::vector<uint8_t>& symbolBlock,
                                const std::vector<uint8_t>& valueBlock) {
  std::string file = HeaderBytes(header);
  for (int i = 0; i < header.levels + 2; ++i) {
    double one = 1;
    file.append(reinterpret_cast<const char*>(&one), 8);
  }
  file.append(symbolBlock.begin(), symbolBlock.end());
  file.append(valueBlock.begin(), valueBlock.end());
  return file;
}

// Writes planes through WriteHwlStream; returns the file's bytes.
inline std::string WriteToString(const std::vector<std::vector<int32_t>>& planes, int width,
                                 int height, int levels, const int bits[3],
                                 const BandScales* scales) {
  const int32_t* p[3] = {};
  const BandScales* s[3] = {};
  for (size_t i = 0; i < planes.size(); ++i) {
    p[i] = planes[i].data();
    s[i] = &scales[i];
  }
  std::stringstream out;
  HwlStatus status =
      WriteHwlStream(out, p, width, height, planes.size() == 3 ? 24 : 8, levels, s, bits);
  return status == HwlStatus::kOk ? out.str() : std::string();
}

// Encodes double planes (1 grey or 3 R, G, B) the way the tool does.
inline std::string EncodeImage(const std::vector<std::vector<double>>& source, int width,
                               int height, int levels, int bits) {
  size_t n = size_t(width) * height;
  std::vector<std::vector<double>> t(source.size(), std::vector<double>(n));
  if (source.size() == 3)
    ForwardTransformColour(source[0].data(), source[1].data(), source[2].data(), t[0].data(),
                           t[1].data(), t[2].data(), width, height, width, height, levels);
  else ForwardHaar(source[0].data(), t[0].data(), width, height, width, height, levels);
  std::vector<std::vector<int32_t>> q(source.size(), std::vector<int32_t>(n));
  BandScales scales[3] = {};
  for (size_t p = 0; p < source.size(); ++p)
    QuantisePlane(t[p].data(), q[p].data(), width, height, levels, bits, &scales[p]);
  const int allBits[3] = {bits, bits, bits};
  return WriteToString(q, width, height, levels, allBits, scales);
}

inline HwlStatus LoadString(const std::string& file, std::vector<uint8_t>& pixels,
                            HwlHeader& header, bool allocate = true) {
  std::istringstream in(file);
  return LoadHwlStream(pixels, header, in, allocate);
}

// Runs `check` with the plain kernels and, where the processor has them,
// with the AVX2 and the AVX-512 kernels; all must match the same expectations.
template <typename Check>
void ForEachKernelWidth(const Check& check) {
  const char* names[] = {"plain kernels", "AVX2 kernels", "AVX-512 kernels"};
  for (HwlKernels kernels : {HwlKernels::kPlain, HwlKernels::kAvx2, HwlKernels::kAvx512}) {
    if (UseKernels(kernels) != kernels) continue;
    SCOPED_TRACE(names[static_cast<int>(kernels)]);
    check();
  }
  UseKernels(HwlKernels::kAvx512);
}
