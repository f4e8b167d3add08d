// The loading worker hands over exactly what decoding on the main thread
// gives, failures included, whatever the order the main thread asks in.
#include "preload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hwl.h"
#include "texgen.h"
#include "timeline.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { kColour, kGrey, kMissing, kTruncated, kZeroHeight };

struct ImageFile {
  const char* name;
  Kind kind;
  int side;
};

void WriteImage(const ImageFile& file, std::mt19937* random) {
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
  ASSERT_EQ(WriteHwl(file.name, data, file.side, file.side, bitsPerPixel, 2, tables, bits),
            HwlStatus::kOk);
  if (file.kind == Kind::kTruncated) fs::resize_file(file.name, fs::file_size(file.name) - 5);
  if (file.kind == Kind::kZeroHeight) {
    std::fstream bytes(file.name, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(5);
    bytes.write("\0\0", 2);
  }
}

// A plasma with seed 0 continues TexGen's running sequence, so the result
// also shows whether the worker started from the seed the process had.
void WritePlasmaProgram(const char* name) {
  std::vector<OpStack> stacks(kTexStackCount);
  std::memset(stacks.data(), 0, stacks.size() * sizeof(OpStack));
  stacks[0].count = 1;
  stacks[0].opcodes[0] = FindTexOpcode("subPlasma");
  const float slots[] = {4, 8, 0, 100, 1};
  std::copy(std::begin(slots), std::end(slots), stacks[0].params[0].slot);
  std::vector<uint8_t> bytes(kTexFileBytes);
  StoreTexProgram(stacks.data(), bytes.data());
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class Preload : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-preload-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(folder_);
    fs::create_directory("data");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  fs::path folder_, previous_;
};

TEST_F(Preload, HandsOverWhatDecodingHereGives) {
  const ImageFile files[] = {
      {"data/loading.hwl", Kind::kColour, 64},   {"data/logo1.hwl", Kind::kGrey, 32},
      {"data/logo2.hwl", Kind::kMissing, 0},     {"data/logo3.hwl", Kind::kTruncated, 32},
      {"data/flare.hwl", Kind::kZeroHeight, 16}, {"data/flare_big.hwl", Kind::kColour, 16},
      {"data/glare.hwl", Kind::kColour, 8},      {"data/alpha1.hwl", Kind::kColour, 128},
  };
  std::mt19937 random(4);
  for (const ImageFile& file : files)
    if (file.kind != Kind::kMissing) WriteImage(file, &random);
  WritePlasmaProgram("data/bw_one.tex");

  const uint32_t seed = 1234567;
  texGen.texSeed = seed;
  initTable[77] = renderTable[kLastSlot] = nullptr;
  StartPreload();
  // Taken out of order: each waits for its own image only.
  for (int i : {1, 0, 7, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(files[i].name);
    emkTextureImage taken = TakePreloadedImage(files[i].name);
    emkTextureImage direct = emkTextureDecode(files[i].name);
    EXPECT_EQ(taken.status, direct.status);
    EXPECT_EQ(std::memcmp(&taken.header, &direct.header, sizeof direct.header), 0);
    EXPECT_EQ(taken.pixels, direct.pixels);
    EXPECT_EQ(taken.status == HwlStatus::kOk,
              files[i].kind == Kind::kColour || files[i].kind == Kind::kGrey);
  }
  emkGenTextureImage program = TakePreloadedProgram();
  FinishPreload();
  EXPECT_EQ(initTable[77], NoOpCallback);
  EXPECT_EQ(renderTable[kLastSlot], NoOpCallback);

  texGen.texSeed = seed;
  emkGenTextureImage direct = emkGenTextureGenerate("data/bw_one.tex", 256);
  ASSERT_TRUE(program.ok) << program.error;
  EXPECT_EQ(program.pixels, direct.pixels);
  ASSERT_EQ(program.pixels.size(), 256u * 256 * 4);
  EXPECT_NE(
      std::memcmp(program.pixels.data(), program.pixels.data() + 4, program.pixels.size() - 4), 0)
      << "a flat picture shows nothing of the seed";
}

TEST_F(Preload, ProgramThatCannotRunKeepsItsMessage) {
  // Started while the dialog is open, then again by the show: one worker.
  StartPreload();
  StartPreload();
  WaitPreload();
  for (const char* name :
       {"data/loading.hwl", "data/logo1.hwl", "data/logo2.hwl", "data/logo3.hwl", "data/flare.hwl",
        "data/flare_big.hwl", "data/glare.hwl", "data/alpha1.hwl"})
    EXPECT_EQ(TakePreloadedImage(name).status, HwlStatus::kCannotOpen) << name;
  emkGenTextureImage program = TakePreloadedProgram();
  FinishPreload();
  EXPECT_FALSE(program.ok);
  EXPECT_EQ(program.error, emkGenTextureGenerate("data/bw_one.tex", 256).error);
  EXPECT_NE(program.error.find("data/bw_one.tex"), std::string::npos) << program.error;
}

}  // namespace
