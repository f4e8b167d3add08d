// Whole-file reading: refusals of hostile or truncated files, buffer rules.
#include "hwl_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

std::vector<std::vector<double>> Ramp(int width, int height, int planes) {
  std::vector<std::vector<double>> source(planes, std::vector<double>(size_t(width) * height));
  for (int p = 0; p < planes; ++p)
    for (int i = 0; i < width * height; ++i) source[p][i] = (i * (p + 3) + (i / width) * 7) % 256;
  return source;
}

void Put16(std::string& f, int at, uint16_t v) {
  f[at] = static_cast<char>(v);
  f[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& f, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
}

struct HostileCase {
  const char* name;
  int bitsPerPixel;  // which valid file the mutation starts from
  std::function<void(std::string&)> mutate;
  HwlStatus expected;
};

TEST(HwlReader, RefusesHostileAndTruncatedFiles) {
  const std::string grey = EncodeImage(Ramp(16, 16, 1), 16, 16, 1, 8);
  const std::string colour = EncodeImage(Ramp(16, 16, 3), 16, 16, 1, 5);
  using S = HwlStatus;
  const HostileCase cases[] = {
      {"empty file", 8, [](std::string& f) { f.clear(); }, S::kTruncated},
      {"half a header", 8, [](std::string& f) { f.resize(20); }, S::kTruncated},
      {"16 bits per pixel", 8, [](std::string& f) { f[7] = 16; }, S::kNotAnImage},
      {"not an image comes first", 24,
       [](std::string& f) {
         f[7] = 0;
         f[8] = 99;
         f[33] = 0;
       },
       S::kNotAnImage},
      {"levels 17", 8, [](std::string& f) { f[8] = 17; }, S::kBadLevels},
      {"levels before value bits", 8,
       [](std::string& f) {
         f[8] = static_cast<char>(200);
         f[33] = 0;
       },
       S::kBadLevels},
      {"value bits 0", 8, [](std::string& f) { f[33] = 0; }, S::kBadValueBits},
      {"value bits 9 in plane 2", 24, [](std::string& f) { f[35] = 9; }, S::kBadValueBits},
      {"grey ignores planes 1 and 2", 8,
       [](std::string& f) {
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
      {"stream shorter than the plane", 8,
       [](std::string& f) {
         Put32(f, 9, 3);
         Put32(f, 21, 0);
       },
       S::kOk},
      {"size not a multiple of the stages", 8,
       [](std::string& f) {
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
  for (const HostileCase& c : cases) {
    std::string file = c.bitsPerPixel == 8 ? grey : colour;
    c.mutate(file);
    std::vector<uint8_t> pixels = {1, 2, 3};
    HwlHeader header;
    HwlStatus status = LoadString(file, pixels, header);
    EXPECT_EQ(status, c.expected) << c.name << ": " << HwlStatusText(status);
    if (file.size() >= kHwlHeaderBytes) {
      EXPECT_EQ(header.bitsPerPixel, static_cast<uint8_t>(file[7])) << c.name;
    } else {
      EXPECT_EQ(int{header.height}, 0) << c.name;
    }
    if (status != HwlStatus::kOk) {
      EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3})) << c.name;
    } else {
      size_t n = size_t(header.width) * header.height;
      EXPECT_EQ(pixels.size(), header.bitsPerPixel == 24 ? 4 * n : n) << c.name;
    }
  }
}

TEST(HwlReader, BufferMustFitWithoutAllocate) {
  const std::string file = EncodeImage(Ramp(8, 8, 1), 8, 8, 0, 8);
  std::vector<uint8_t> wrong(63, 5), right(64, 5), fresh;
  HwlHeader header;
  EXPECT_EQ(LoadString(file, wrong, header, false), HwlStatus::kBufferSize);
  EXPECT_EQ(wrong, std::vector<uint8_t>(63, 5));
  EXPECT_EQ(LoadString(file, right, header, false), HwlStatus::kOk);
  EXPECT_EQ(LoadString(file, fresh, header, true), HwlStatus::kOk);
  EXPECT_EQ(fresh.size(), 64u);
  EXPECT_EQ(right, fresh);
}

TEST(HwlReader, NotAnImageLeavesPlanesAlone) {
  std::string file = EncodeImage(Ramp(8, 8, 1), 8, 8, 0, 8);
  file[7] = 16;
  std::istringstream in(file);
  std::vector<int32_t> planes[3] = {{4, 5}, {}, {}};
  BandScales scales[3] = {{{9}}};
  EXPECT_EQ(ReadHwlStream(in, planes, scales), HwlStatus::kNotAnImage);
  EXPECT_EQ(planes[0], (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(scales[0].scale[0], 9);
}

TEST(HwlReader, FilesByName) {
  const std::string path = testing::TempDir() + "hwl_reader_" + std::to_string(getpid()) + ".hwl";
  const std::string file = EncodeImage(Ramp(8, 8, 3), 8, 8, 1, 8);
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);

  HwlHeader header;
  ASSERT_EQ(ReadHwlHeader(path.c_str(), &header), HwlStatus::kOk);
  EXPECT_EQ(int{header.width}, 8);
  std::vector<int32_t> planes[3];
  BandScales scales[3];
  ASSERT_EQ(ReadHwlPlanes(path.c_str(), planes, scales), HwlStatus::kOk);
  EXPECT_EQ(planes[2].size(), 64u);
  std::vector<uint8_t> pixels, fromString;
  ASSERT_EQ(LoadHwl(pixels, header, path.c_str(), true), HwlStatus::kOk);
  ASSERT_EQ(LoadString(file, fromString, header), HwlStatus::kOk);
  EXPECT_EQ(pixels, fromString);
  std::remove(path.c_str());

  header.width = 7;
  EXPECT_EQ(LoadHwl(pixels, header, path.c_str(), true), HwlStatus::kCannotOpen);
  EXPECT_EQ(int{header.width}, 0);
  EXPECT_EQ(ReadHwlPlanes(path.c_str(), planes, scales), HwlStatus::kCannotOpen);
}

}  // namespace
