// The loading worker hands over exactly what decoding on the main thread
// gives, failures included, whatever the order the main thread asks in.
#include "preload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "content.h"
#include "hwl.h"
#include "texgen.h"
#include "timeline.h"

namespace {

namespace fs = std::filesystem;

// How each table image is written: kMissing is never written, kTruncated loses its last 5 bytes,
// and kZeroHeight gets two zero bytes at offset 5.
enum class Kind { kColour, kGrey, kMissing, kTruncated, kZeroHeight };

struct ImageFile {
  Kind kind;
  int side;
};

// The records of the show's table of one kind, in its order.
std::vector<const ShowFile*> FilesOf(ShowFileKind kind) {
  std::vector<const ShowFile*> files;
  for (const ShowFile& file : kShowFiles)
    if (file.kind == kind) files.push_back(&file);
  return files;
}

void WriteImage(const std::string& path, const ImageFile& file, std::mt19937* random) {
  const int n = file.side * file.side;
  std::uniform_int_distribution<int32_t> value(-30, 30);
  std::vector<int32_t> planes[3];
  for (std::vector<int32_t>& plane : planes)
    for (int i = 0; i < n; ++i) plane.push_back(value(*random));
  const int32_t* data[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
  BandScales scales = {};
  for (double& s : scales.scale) s = 0.5;
  const BandScales* tables[3] = {&scales, &scales, &scales};
  const int bits[3] = {8, 8, 8};
  const int bitsPerPixel = file.kind == Kind::kGrey ? 8 : 24;
  {
    std::ofstream out(path, std::ios::binary);
    ASSERT_EQ(WriteHwlStream(out, data, file.side, file.side, bitsPerPixel, 2, tables, bits),
              HwlStatus::kOk);
  }
  if (file.kind == Kind::kTruncated) fs::resize_file(path, fs::file_size(path) - 5);
  if (file.kind == Kind::kZeroHeight) {
    std::fstream bytes(path, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(5);
    bytes.write("\0\0", 2);
  }
}

// A plasma with seed 0 continues TexGen's running sequence, so the result
// also shows whether the worker started from the seed the process had.
void WritePlasmaProgram(const std::string& path) {
  // Zeroing every stack leaves all but stack 0 empty; stack 0 holds the single plasma op.
  std::vector<OpStack> stacks(kTexStackCount);
  std::memset(stacks.data(), 0, stacks.size() * sizeof(OpStack));
  stacks[0].count = 1;
  stacks[0].opcodes[0] = FindTexOpcode("subPlasma");
  const float slots[] = {4, 8, 0, 100, 1};
  std::copy(std::begin(slots), std::end(slots), stacks[0].params[0].slot);
  std::vector<uint8_t> bytes(kTexFileBytes);
  StoreTexProgram(stacks.data(), bytes.data());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class Preload : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp gives each test a fresh folder. The show's folders are created relative to the
    // working directory, so SetUp moves into that folder and TearDown moves back before removing
    // it.
    char pattern[] = "/tmp/kestrel-preload-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(folder_);
    for (const ShowFile& file : kShowFiles)
      fs::create_directories(fs::path(ShowFilePath(file)).parent_path());
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  fs::path folder_, previous_;
};

TEST_F(Preload, HandsOverWhatDecodingHereGives) {
  // One per image of the table, in its order.
  const ImageFile cases[] = {
      {Kind::kColour, 64},     {Kind::kGrey, 32},   {Kind::kMissing, 0}, {Kind::kTruncated, 32},
      {Kind::kZeroHeight, 16}, {Kind::kColour, 16}, {Kind::kColour, 8},  {Kind::kColour, 128},
  };
  const std::vector<const ShowFile*> images = FilesOf(ShowFileKind::kHwlImage);
  const std::vector<const ShowFile*> programs = FilesOf(ShowFileKind::kTexProgram);
  // The case list must match the table's images one for one, in order.
  ASSERT_EQ(images.size(), std::size(cases));
  ASSERT_EQ(programs.size(), 1u);
  const ShowFile& program = *programs[0];
  std::mt19937 random(4);
  for (size_t i = 0; i < images.size(); ++i)
    if (cases[i].kind != Kind::kMissing) WriteImage(ShowFilePath(*images[i]), cases[i], &random);
  WritePlasmaProgram(ShowFilePath(program));

  const uint32_t seed = 1234567;
  // The same seed is set here and again before the direct generation, so matching pixels show the
  // worker began from the process's seed.
  texGen.texSeed = seed;
  // The two slots are cleared so the checks after FinishPreload show that it filled them with
  // NoOpCallback.
  initTable[77] = renderTable[kLastSlot] = nullptr;
  StartPreload();
  // Taken out of order: each waits for its own image only.
  for (size_t i : {1, 0, 7, 2, 3, 4, 5, 6}) {
    const std::string path = ShowFilePath(*images[i]);
    SCOPED_TRACE(path);
    emkTextureImage taken = TakePreloadedImage(*images[i]);
    emkTextureImage direct = emkTextureDecode(path.c_str());
    EXPECT_EQ(taken.status, direct.status);
    // The headers are compared byte for byte, padding included, since the struct has no equality
    // operator here.
    EXPECT_EQ(std::memcmp(&taken.header, &direct.header, sizeof direct.header), 0);
    EXPECT_EQ(taken.pixels, direct.pixels);
    // Only the colour and grey images decode; missing, truncated and zero-height ones must fail
    // the same way on both paths.
    EXPECT_EQ(taken.status == HwlStatus::kOk,
              cases[i].kind == Kind::kColour || cases[i].kind == Kind::kGrey);
  }
  emkGenTextureImage generated = TakePreloadedProgram(program);
  FinishPreload();
  EXPECT_EQ(initTable[77], NoOpCallback);
  EXPECT_EQ(renderTable[kLastSlot], NoOpCallback);

  // Generation advances the running seed, so it is reset to the value the worker saw.
  texGen.texSeed = seed;
  emkGenTextureImage direct = emkGenTextureGenerate(ShowFilePath(program).c_str(), program.side);
  ASSERT_TRUE(generated.ok) << generated.error;
  EXPECT_EQ(generated.pixels, direct.pixels);
  // 256 × 256 pixels at 4 bytes each.
  ASSERT_EQ(generated.pixels.size(), 256u * 256 * 4);
  // Comparing the buffer with itself shifted by one pixel finds equality only if every pixel
  // equals the next, that is, if the picture is flat.
  EXPECT_NE(std::memcmp(generated.pixels.data(), generated.pixels.data() + 4,
                        generated.pixels.size() - 4),
            0)
      << "a flat picture shows nothing of the seed";
}

TEST_F(Preload, ProgramThatCannotRunKeepsItsMessage) {
  // Started while the dialog is open, then again by the show: one worker.
  StartPreload();
  // The second call must not start another worker; WaitPreload then waits for the one already
  // running.
  StartPreload();
  WaitPreload();
  // No files are written in this test, so every image fails to open.
  for (const ShowFile* image : FilesOf(ShowFileKind::kHwlImage))
    EXPECT_EQ(TakePreloadedImage(*image).status, HwlStatus::kCannotOpen) << image->name;
  const ShowFile& program = *FilesOf(ShowFileKind::kTexProgram).at(0);
  emkGenTextureImage generated = TakePreloadedProgram(program);
  FinishPreload();
  const std::string path = ShowFilePath(program);
  EXPECT_FALSE(generated.ok);
  EXPECT_EQ(generated.error, emkGenTextureGenerate(path.c_str(), program.side).error);
  // The worker's message must be the direct call's message and must name the file's path.
  EXPECT_NE(generated.error.find(path), std::string::npos) << generated.error;
}

}  // namespace
