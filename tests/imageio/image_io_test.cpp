/*
 * Checks ReadImageFile and WriteImageFile, which report success as an empty string and failure as
 * a message. Images round-trip through PNG, PGM and PPM. PNG layouts written by libpng's
 * simplified API read back as 8-bit. Malformed or missing inputs give a message and leave the
 * bytes empty, and writes a format cannot hold are refused. Each test writes under a per-process
 * temp name and removes it afterwards.
 */
#include "image_io.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("imageio_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Writes a PNG of any layout libpng's simplified writer knows (palette,
// grey+alpha, 16-bit), so the reader meets what other programs produce.
void WritePngFixture(const std::string& path, int width, int height, uint32_t format,
                     const void* pixels, const void* colormap = nullptr, int colors = 0) {
  // The simplified API needs a zeroed png_image with PNG_IMAGE_VERSION set. A row stride of 0 lets
  // libpng derive the stride from the width and format.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = format;
  png.colormap_entries = colors;
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels, 0, colormap)) << png.message;
}

TEST(ImageIo, RoundTripsEveryWritableFormat) {
  struct Case {
    const char* name;
    int channels;
  } cases[] = {{"a.png", 1}, {"b.png", 3}, {"c.pgm", 1}, {"d.PPM", 3}};
  for (const Case& c : cases) {
    Image in{3, 2, c.channels, {}};
    // The bytes are i * 37 taken modulo 256, so neighbouring samples differ and any reordering
    // shows.
    for (int i = 0; i < 3 * 2 * c.channels; ++i) in.bytes.push_back(static_cast<uint8_t>(i * 37));
    std::string path = TempPath(c.name);
    ASSERT_EQ(WriteImageFile(path, in), "") << c.name;
    Image out{};
    ASSERT_EQ(ReadImageFile(path, &out), "") << c.name;
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.channels, c.channels);
    EXPECT_EQ(out.bytes, in.bytes) << c.name;
    std::remove(path.c_str());
  }
}

// Grey with alpha keeps both channels unchanged. Each 16-bit value 257 * k reads back as k, so
// 65535 gives 255. Palette indices expand to their entries: index 1 gives {1, 2, 3} and index 0
// gives {200, 100, 50}.
TEST(ImageIo, ReadsOtherPngLayoutsAsEightBit) {
  const uint8_t greyAlpha[] = {10, 255, 20, 128};
  const uint16_t deep[] = {0, 257 * 100, 65535, 257 * 7};
  const uint8_t index[] = {1, 0, 1, 1};
  const uint8_t palette[] = {200, 100, 50, 1, 2, 3};
  const std::string path = TempPath("layout.png");

  Image image{};
  WritePngFixture(path, 2, 1, PNG_FORMAT_GA, greyAlpha);
  ASSERT_EQ(ReadImageFile(path, &image), "");
  EXPECT_EQ(image.channels, 2);
  EXPECT_EQ(image.bytes, std::vector<uint8_t>(greyAlpha, greyAlpha + 4));

  WritePngFixture(path, 2, 2, PNG_FORMAT_LINEAR_Y, deep);
  ASSERT_EQ(ReadImageFile(path, &image), "");
  EXPECT_EQ(image.channels, 1);
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0, 100, 255, 7}));

  WritePngFixture(path, 2, 2, PNG_FORMAT_RGB_COLORMAP, index, palette, 2);
  ASSERT_EQ(ReadImageFile(path, &image), "");
  EXPECT_EQ(image.channels, 3);
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{1, 2, 3, 200, 100, 50, 1, 2, 3, 1, 2, 3}));
  std::remove(path.c_str());
}

// The cases are a PPM with 11 of its 12 pixel bytes, a 16-bit maximum value, a header holding only
// a comment, a size too large to accept, text under a .png name, and a PNG signature cut short.
TEST(ImageIo, RefusesBadFilesWithAMessage) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"short.ppm", std::string("P6\n2 2\n255\n") + std::string(11, 'x')},
      {"deep.pgm", "P5 1 1 65535\n\x01\x02"},
      {"nohead.pgm", "P5\n# only a comment\n"},
      {"huge.pgm", "P5 999999 999999 255\n"},
      {"text.png", "hello"},
      {"cut.png", "\x89PNG\r\n\x1a\n\x00\x00"},
  };
  for (const Case& c : cases) {
    std::string path = TempPath(c.name);
    WriteBytes(path, c.bytes);
    Image image{};
    EXPECT_NE(ReadImageFile(path, &image), "") << c.name;
    EXPECT_TRUE(image.bytes.empty()) << c.name;
    std::remove(path.c_str());
  }
  // A path that does not exist must also give a message.
  Image image{};
  EXPECT_NE(ReadImageFile(TempPath("missing.png"), &image), "");
}

// A comment line after the magic and a trailing comment after the size are both skipped, so the
// two pixel bytes read back as 5 and 6.
TEST(ImageIo, PnmCommentsAreSkipped) {
  std::string path = TempPath("comment.pgm");
  WriteBytes(path, "P5\n# made by hand\n2 1 # size\n255\n\x05\x06");
  Image image{};
  ASSERT_EQ(ReadImageFile(path, &image), "");
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{5, 6}));
  std::remove(path.c_str());
}

// The refused writes are three channels to .pgm, one to .ppm, and four to .png. Also refused are a
// buffer holding fewer than width * height * channels bytes, an unknown extension, and a folder
// that does not exist.
TEST(ImageIo, RefusesWritesItCannotRepresent) {
  Image rgb{1, 1, 3, {1, 2, 3}};
  Image grey{1, 1, 1, {1}};
  Image rgba{1, 1, 4, {1, 2, 3, 4}};
  Image shortBuffer{2, 2, 1, {1}};
  EXPECT_NE(WriteImageFile(TempPath("x.pgm"), rgb), "");
  EXPECT_NE(WriteImageFile(TempPath("x.ppm"), grey), "");
  EXPECT_NE(WriteImageFile(TempPath("x.png"), rgba), "");
  EXPECT_NE(WriteImageFile(TempPath("x.png"), shortBuffer), "");
  EXPECT_NE(WriteImageFile(TempPath("x.bmp"), grey), "");
  EXPECT_NE(WriteImageFile("/nonexistent-dir/x.pgm", grey), "");
}

}  // namespace
