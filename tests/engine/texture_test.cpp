/*
 * Tests three texture kinds: HWL image files, generated .tex files and in-memory image canvases.
 * It covers how each uploads to GL, how files load or are refused, live reload, and canvas writes.
 * TextureFiles gives each test a fresh temporary folder and the recording GL. Its helpers write
 * raw bytes, a flat HWL image encoded through the texgen transform and quantiser, or a bare
 * header. TextureUpload runs one upload-order check over every kind, with and without mipmaps.
 */
#include "texture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_calls.h"
#include "report_stand_in.h"
#include "texgen.h"

namespace {

namespace fs = std::filesystem;

class TextureFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the folder's name is read back from
    // pattern.
    char pattern[] = "/tmp/kestrel-texture-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    UseRecordingGl();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  std::string WriteBytes(const char* name, const std::vector<uint8_t>& bytes) const {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Path(name);
  }

  // A flat image: grey `value` (8 bits) or red, green, blue `rgb` (24 bits).
  std::string WriteFlatHwl(const char* name, int width, int height, int bitsPerPixel,
                           const int rgb[3]) const {
    const int levels = 1;
    const size_t n = size_t(width) * height;
    // in holds each channel's constant value, out the transform result and coefficients the
    // quantised integers.
    std::vector<double> in[3], out[3];
    std::vector<int32_t> coefficients[3];
    for (int c = 0; c < 3; ++c) {
      in[c].assign(n, rgb[c]);
      out[c].assign(n, 0);
      coefficients[c].assign(n, 0);
    }
    BandScales scales[3] = {};
    const int bits[3] = {8, 8, 8};
    // An 8-bit image transforms and quantises only the first channel; otherwise the colour
    // transform runs over all three and each channel is quantised to 8 bits.
    if (bitsPerPixel == 8) {
      ForwardHaar(in[0].data(), out[0].data(), width, height, width, height, levels);
      QuantisePlane(out[0].data(), coefficients[0].data(), width, height, levels, 8, &scales[0]);
    } else {
      ForwardTransformColour(in[0].data(), in[1].data(), in[2].data(), out[0].data(), out[1].data(),
                             out[2].data(), width, height, width, height, levels);
      const double* planes[3] = {out[0].data(), out[1].data(), out[2].data()};
      int32_t* quantised[3] = {coefficients[0].data(), coefficients[1].data(),
                               coefficients[2].data()};
      QuantisePlane(planes, quantised, width, height, levels, bits, scales);
    }
    const int32_t* planes[3] = {coefficients[0].data(), coefficients[1].data(),
                                coefficients[2].data()};
    const BandScales* tables[3] = {&scales[0], &scales[1], &scales[2]};
    std::ofstream file(Path(name), std::ios::binary);
    // A writer failure fails the test here, but the path is still returned.
    EXPECT_EQ(WriteHwlStream(file, planes, width, height, bitsPerPixel, levels, tables, bits),
              HwlStatus::kOk);
    return Path(name);
  }

  // A 36-byte header and nothing more.
  std::string WriteHeaderOnly(const char* name, int width, int height, int bitsPerPixel) const {
    // The header holds "HWL", then width and height as 16-bit little-endian values at bytes 3 and
    // 5, bits per pixel at byte 7 and 8 in bytes 33 to 35. For example, width 300 becomes bytes 44
    // and 1.
    std::vector<uint8_t> bytes(kHwlHeaderBytes, 0);
    bytes[0] = 'H', bytes[1] = 'W', bytes[2] = 'L';
    bytes[3] = uint8_t(width), bytes[4] = uint8_t(width >> 8);
    bytes[5] = uint8_t(height), bytes[6] = uint8_t(height >> 8);
    bytes[7] = uint8_t(bitsPerPixel);
    bytes[33] = bytes[34] = bytes[35] = 8;
    return WriteBytes(name, bytes);
  }

  fs::path dir_;
};

// ---- Upload settings, the same for all three kinds ----

enum class Kind { kHwl, kGenerated, kImage };

struct UploadCase {
  Kind kind;
  bool mipmaps;
};

class TextureUpload : public TextureFiles, public testing::WithParamInterface<UploadCase> {};

TEST_P(TextureUpload, SpecifiesTheImageThenTheChainThenFilterAndWrap) {
  const UploadCase c = GetParam();
  const int rgb[3] = {10, 20, 30};
  emkTexture hwl;
  emkGenTexture generated;
  emkImageTexture image;
  uint32_t name = 0;
  const void* pixels = nullptr;
  int32_t size = 0;
  // Both file kinds are expected to upload as GL_BGRA_EXT; the canvas uses GL_RGBA.
  GLenum format = GL_BGRA_EXT;
  switch (c.kind) {
    case Kind::kHwl:
      emkTextureCreate(&hwl, WriteFlatHwl("a.hwl", 16, 16, 24, rgb).c_str(), 3, c.mipmaps);
      name = hwl.glName, pixels = hwl.pixels.data(), size = hwl.width;
      break;
    case Kind::kGenerated:
      // A zero-filled file of exactly kTexFileBytes is enough for a 16-pixel generated texture.
      emkGenTextureCreate(&generated,
                          WriteBytes("a.tex", std::vector<uint8_t>(kTexFileBytes, 0)).c_str(), 16,
                          3, c.mipmaps);
      name = generated.glName, pixels = generated.pixels.data(), size = generated.width;
      break;
    case Kind::kImage:
      emkImageTextureCreate(&image, 16, 16, 4, c.mipmaps);
      // A canvas gets a GL name only when Upload runs, not at Create.
      emkImageTextureUpload(&image);
      name = image.glName, pixels = image.pixels.data(), size = image.width;
      format = GL_RGBA;
      break;
  }
  // Each file kind is created with 3 components and the canvas with 4, and that count must reach
  // glTexImage2D unchanged.
  const int components = c.kind == Kind::kImage ? 4 : 3;
  // The recorded data argument is the pixel address, so each upload must read straight from the
  // texture's own buffer.
  const double data = double(reinterpret_cast<uintptr_t>(pixels));
  ASSERT_EQ(size, 16);
  ASSERT_NE(name, 0u);

  std::vector<GlCall> expected = {
      {"glBindTexture", {GL_TEXTURE_2D, double(name)}},
      {"glTexImage2D",
       {GL_TEXTURE_2D, 0, double(components), 16, 16, 0, double(format), GL_UNSIGNED_BYTE, data}}};
  if (c.mipmaps)
    expected.push_back(
        {"gluBuild2DMipmaps",
         {GL_TEXTURE_2D, double(components), 16, 16, double(format), GL_UNSIGNED_BYTE, data}});
  // With mipmaps the filters are LINEAR_MIPMAP_NEAREST for minifying and NEAREST for magnifying;
  // without, both are LINEAR. Both axes wrap with REPEAT either way.
  const double minFilter = c.mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
  const double magFilter = c.mipmaps ? GL_NEAREST : GL_LINEAR;
  expected.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter}});
  expected.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter}});
  expected.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}});
  expected.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}});

  ASSERT_FALSE(glRecording.calls.empty());
  // glGenTextures must come first, but its arguments are not compared; every later call must match
  // exactly and in order.
  EXPECT_EQ(glRecording.calls.front().name, "glGenTextures");
  EXPECT_EQ(std::vector<GlCall>(glRecording.calls.begin() + 1, glRecording.calls.end()), expected);
}

std::string UploadCaseName(const testing::TestParamInfo<UploadCase>& info) {
  // Indexed by the Kind value, so this order must follow the enum.
  static const char* const kKinds[] = {"hwl", "generated", "image"};
  return std::string(kKinds[static_cast<int>(info.param.kind)]) +
         (info.param.mipmaps ? "_mipmaps" : "_plain");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TextureUpload,
    testing::Values(UploadCase{Kind::kHwl, false}, UploadCase{Kind::kHwl, true},
                    UploadCase{Kind::kGenerated, false}, UploadCase{Kind::kGenerated, true},
                    UploadCase{Kind::kImage, false}, UploadCase{Kind::kImage, true}),
    UploadCaseName);

// ---- HWL images ----

TEST_F(TextureFiles, HwlPixelsAreBlueGreenRedZeroForColourAndGrey) {
  struct Case {
    int bitsPerPixel;
    int rgb[3];
    uint8_t bgr0[4];
  } cases[] = {{24, {200, 100, 50}, {50, 100, 200, 0}}, {8, {128, 0, 0}, {128, 128, 128, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitsPerPixel);
    emkTexture texture;
    emkTextureCreate(&texture, WriteFlatHwl("flat.hwl", 8, 4, c.bitsPerPixel, c.rgb).c_str(), 3,
                     false);
    EXPECT_EQ(texture.width, 8);
    EXPECT_EQ(texture.height, 4);
    EXPECT_EQ(texture.header.bitsPerPixel, c.bitsPerPixel);
    // Four bytes per pixel at both depths: 8 × 4 × 4 = 128.
    ASSERT_EQ(texture.pixels.size(), 8u * 4 * 4);
    for (size_t i = 0; i < texture.pixels.size(); i += 4)
      for (int b = 0; b < 4; ++b) ASSERT_NEAR(texture.pixels[i + b], c.bgr0[b], 2) << i;
    emkTextureDestroy(&texture);
    EXPECT_TRUE(texture.pixels.empty());
    EXPECT_EQ(texture.glName, 0u);
  }
}

TEST_F(TextureFiles, ImagesWithoutPixelsGiveTheTextureReport) {
  struct Case {
    const char* name;
    int width, height, bitsPerPixel;
  } cases[] = {{"zero_height.hwl", 4, 0, 24}, {"sixteen_bit.hwl", 4, 4, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emkTexture texture;
    std::string path = WriteHeaderOnly(c.name, c.width, c.height, c.bitsPerPixel);
    try {
      emkTextureCreate(&texture, path.c_str(), 3, false);
      ADD_FAILURE() << "no report";
    } catch (const FatalReport& report) {
      EXPECT_EQ(report.module, "emkTexture");
      EXPECT_EQ(report.message, "Could not load Texture");
    }
    EXPECT_EQ(CountGlCalls("glGenTextures"), 0u);
  }
}

TEST_F(TextureFiles, UnreadableFilesGoToTheRuntimeErrorNamingTheFile) {
  struct Case {
    const char* name;
    bool generated;
    int code;
  } cases[] = {
      {"missing.hwl", false, 2},
      {"short.hwl", false, 100},  // a 24-bit header with no body
      {"missing.tex", true, 2},
      {"short.tex", true, 100},
  };
  // A 24-bit header with no body, and a .tex file one byte short.
  WriteHeaderOnly("short.hwl", 4, 4, 24);
  WriteBytes("short.tex", std::vector<uint8_t>(kTexFileBytes - 1, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path(c.name);
    try {
      if (c.generated) {
        emkGenTexture texture;
        emkGenTextureCreate(&texture, path.c_str(), 16, 3, true);
      } else {
        emkTexture texture;
        emkTextureCreate(&texture, path.c_str(), 3, true);
      }
      ADD_FAILURE() << "no error";
    } catch (const RuntimeFault& fault) {
      // A missing file gives code 2 and a short one 100. In both cases the detail must contain the
      // path.
      EXPECT_EQ(fault.code, c.code);
      EXPECT_NE(fault.detail.find(path), std::string::npos) << fault.detail;
    }
    EXPECT_EQ(CountGlCalls("glGenTextures"), 0u);
  }
}

// ---- Live reload ----

// A reload that works replaces the pixels under the same GL name; one that
// fails (missing, short, no image, bad program) leaves image and GL alone,
// reports nothing and says why.
TEST_F(TextureFiles, ReloadKeepsTheNameOrTheOldImage) {
  const int grey[3] = {100, 100, 100}, red[3] = {250, 0, 0};
  emkTexture texture;
  emkTextureCreate(&texture, WriteFlatHwl("a.hwl", 8, 8, 24, grey).c_str(), 3, true);
  const uint32_t name = texture.glName;
  const std::vector<uint8_t> before = texture.pixels;
  WriteHeaderOnly("short.hwl", 4, 4, 24);
  WriteHeaderOnly("zero_height.hwl", 4, 0, 24);
  // For each bad path, reload returns a non-empty reason, makes no GL call and keeps the old
  // pixels and width.
  for (const char* bad : {"missing.hwl", "short.hwl", "zero_height.hwl"}) {
    SCOPED_TRACE(bad);
    glRecording.calls.clear();
    EXPECT_NE(emkTextureReload(&texture, Path(bad).c_str()), "");
    EXPECT_TRUE(glRecording.calls.empty());
    EXPECT_EQ(texture.pixels, before);
    EXPECT_EQ(texture.width, 8);
  }
  glRecording.calls.clear();
  // A good 16 × 4 red image replaces size and pixels under the same GL name, with one mipmap
  // rebuild and no name made or deleted.
  EXPECT_EQ(emkTextureReload(&texture, WriteFlatHwl("b.hwl", 16, 4, 24, red).c_str()), "");
  EXPECT_EQ(texture.glName, name);
  EXPECT_EQ(texture.width, 16);
  EXPECT_EQ(texture.height, 4);
  ASSERT_EQ(texture.pixels.size(), 16u * 4 * 4);
  // Byte 2 of the first pixel is red, in blue-green-red-zero order.
  EXPECT_NEAR(texture.pixels[2], 250, 2);
  EXPECT_EQ(CountGlCalls("glGenTextures") + CountGlCalls("glDeleteTextures"), 0u);
  EXPECT_EQ(CallsNamed("glBindTexture").at(0).args.at(1), double(name));
  EXPECT_EQ(CountGlCalls("gluBuild2DMipmaps"), 1u);

  emkGenTexture generated;
  emkGenTextureCreate(
      &generated, WriteBytes("a.tex", std::vector<uint8_t>(kTexFileBytes, 0)).c_str(), 16, 3, true);
  glRecording.calls.clear();
  WriteBytes("short.tex", std::vector<uint8_t>(kTexFileBytes - 1, 0));
  EXPECT_NE(emkGenTextureReload(&generated, Path("short.tex").c_str()), "");
  EXPECT_TRUE(glRecording.calls.empty());
  // A good .tex reload uploads its base image exactly once.
  EXPECT_EQ(emkGenTextureReload(&generated, Path("a.tex").c_str()), "");
  EXPECT_EQ(generated.pixels.size(), 16u * 16 * 4);
  EXPECT_EQ(CountGlCalls("glTexImage2D"), 1u);
}

// ---- Image canvas ----

TEST(ImageTexture, SetPixelWritesRgbaInsideAndNothingOutside) {
  UseRecordingGl();
  emkImageTexture texture;
  emkImageTextureCreate(&texture, 5, 3, 4, false);
  glRecording.calls.clear();
  const std::vector<uint8_t> blank = texture.pixels;
  // Points one step outside a 5 × 3 canvas on each side, plus two corners.
  const int outside[][2] = {{-1, 0}, {5, 0}, {0, 3}, {0, -1}, {-1, -1}, {5, 3}};
  for (const auto& xy : outside) emkImageTextureSetPixel(&texture, xy[0], xy[1], 1, 2, 3, 4);
  EXPECT_EQ(texture.pixels, blank);

  emkImageTextureSetPixel(&texture, 4, 2, 1, 2, 3, 4);
  // Row-major RGBA: pixel (4, 2) starts at (2 × 5 + 4) × 4 = 56.
  const size_t at = (2 * 5 + 4) * 4;
  EXPECT_EQ(std::vector<uint8_t>(texture.pixels.begin() + at, texture.pixels.begin() + at + 4),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  // SetPixel changes only memory; GL sees nothing until Upload.
  EXPECT_TRUE(glRecording.calls.empty());
  emkImageTextureDestroy(&texture);
}

std::vector<GLuint> deletedNames;
// Keeps the names given to the last glDeleteTextures call, so the test can check which name was
// released.
void RecordDeleted(GLsizei n, const GLuint* names) { deletedNames.assign(names, names + n); }

// Create makes no GL texture; the first Upload does, each later one replaces it.
TEST(ImageTexture, UploadDeletesTheOldNameAndBindsAFreshOne) {
  UseRecordingGl();
  emkImageTexture texture;
  emkImageTextureCreate(&texture, 4, 4, 4, true);
  EXPECT_TRUE(glRecording.calls.empty());
  EXPECT_EQ(texture.glName, 0u);
  gl.glDeleteTextures = RecordDeleted;
  for (int upload = 0; upload < 3; ++upload) {
    const uint32_t before = texture.glName;
    deletedNames.clear();
    glRecording.calls.clear();
    emkImageTextureUpload(&texture);
    // The first upload deletes nothing; each later one deletes exactly the previous name.
    EXPECT_EQ(deletedNames, upload == 0 ? std::vector<GLuint>{} : std::vector<GLuint>{before});
    EXPECT_NE(texture.glName, before);
    EXPECT_EQ(CallsNamed("glBindTexture"),
              (std::vector<GlCall>{{"glBindTexture", {GL_TEXTURE_2D, double(texture.glName)}}}));
    EXPECT_EQ(CountGlCalls("gluBuild2DMipmaps"), 1u);
  }
}

TEST(ImageTexture, SizesOutsideTheLimitsAreReported) {
  UseRecordingGl();
  // Zero, negative and 16385-wide sizes, and an 8192 × 8192 canvas, must all be refused.
  const int sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}, {16385, 1}, {8192, 8192}};
  for (const auto& wh : sizes) {
    emkImageTexture texture;
    EXPECT_THROW(emkImageTextureCreate(&texture, wh[0], wh[1], 4, false), FatalReport)
        << wh[0] << " x " << wh[1];
  }
  // Every refusal comes before any GL texture is made.
  EXPECT_EQ(CountGlCalls("glGenTextures"), 0u);
}

}  // namespace
