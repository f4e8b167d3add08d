// Whole-file reading: refusals of hostile or truncated files, buffer rules.
#include "hwl_fixtures.h"
#include "hwl_hostile_files.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace {

TEST(HwlReader, RefusesHostileAndTruncatedFiles) {
  for (const HostileFile& c : HostileFiles()) {
    const std::string& file = c.bytes;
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

// An 8 x 8 grey image needs 64 bytes. With allocation off, a 63-byte buffer is refused with
// kBufferSize and left as it was, and a 64-byte one is filled. With allocation on, an empty vector
// grows to 64 and gets the same bytes.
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

// Byte 7 is bitsPerPixel, and 16 makes the stream read refuse with kNotAnImage. The planes and
// scales passed in must keep their earlier contents.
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
  // The process id in the name keeps concurrent runs from sharing the file.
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

  // Once the file is gone every read reports kCannotOpen, and LoadHwl must reset the width it was
  // handed (7 here) to 0.
  header.width = 7;
  EXPECT_EQ(LoadHwl(pixels, header, path.c_str(), true), HwlStatus::kCannotOpen);
  EXPECT_EQ(int{header.width}, 0);
  EXPECT_EQ(ReadHwlPlanes(path.c_str(), planes, scales), HwlStatus::kCannotOpen);
}

}  // namespace
