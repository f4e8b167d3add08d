// Core: shared arithmetic, slot conversion, checks, the .tex format, LoadTex, editing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "kernels/build.h"
#include "ops.h"
#include "sampler.h"
#include "texgen.h"

namespace {

// Each test gets fresh 16 x 16 layers and seed 0; from seed 0 TexRandom returns 0 and leaves the
// state at 0, so any draws in a test are fixed.
struct Layers : ::testing::Test {
  void SetUp() override {
    InitLayers(16, 16);
    texGen.texSeed = 0;
  }
  void TearDown() override { FreeLayers(); }
};

// Fills slots from 0 upward in the order given; value-initialisation leaves every unlisted slot at
// 0, which cases such as Slots({-0.9f}) for opcode 4 rely on for slots 1 to 3.
OpParams Slots(std::initializer_list<float> values) {
  OpParams p = {};
  int i = 0;
  for (float v : values) p.slot[i++] = v;
  return p;
}

// Every stack's count and all its opcodes and slots are 0, so the program runs nothing and renders
// black.
std::vector<OpStack> EmptyProgram() {
  std::vector<OpStack> stacks(kTexStackCount);
  std::memset(stacks.data(), 0, sizeof(OpStack) * kTexStackCount);
  return stacks;
}

// Writes at index count and then raises count, so operations land in the order the stack runs
// them.
void Append(OpStack& stack, int32_t opcode, OpParams params) {
  stack.opcodes[stack.count] = opcode;
  stack.params[stack.count++] = params;
}

// Serialises into a buffer of exactly kTexFileBytes; tests use it both to build inputs and to
// compare a parsed program with its source.
std::vector<uint8_t> Bytes(const std::vector<OpStack>& stacks) {
  std::vector<uint8_t> bytes(kTexFileBytes);
  StoreTexProgram(stacks.data(), bytes.data());
  return bytes;
}

// Seed 0 is a fixed point: both the output and the state stay 0.
TEST(TexRandom, SequenceFromSeedOneAndZeroIsFixed) {
  texGen.texSeed = 1;
  EXPECT_EQ(TexRandom(), 346u);
  EXPECT_EQ(TexRandom(), 32552u);
  EXPECT_EQ(TexRandom(), 10851u);
  texGen.texSeed = 0;
  EXPECT_EQ(TexRandom(), 0u);
  EXPECT_EQ(texGen.texSeed, 0u);
}

// The result is neither floor nor rounding throughout: 8 gives 3, 15 also gives 3, 24 gives 4, and
// 2^32 - 1 stops at 65535.
TEST(SharedRoutines, ApproxIntSqrt) {
  const struct {
    uint32_t n, root;
  } cases[] = {{0, 0},
               {1, 1},
               {8, 3},
               {15, 3},
               {24, 4},
               {65536, 256},
               {32768, 181},
               {0x7FFFFFFF, 46340},
               {0xFFFFFFFF, 65535}};
  for (auto c : cases) EXPECT_EQ(ApproxIntSqrt(c.n), c.root) << c.n;
}

// Exact at 1 and 4; 2 gives 1.5, and other values stay within 7% of the true root.
TEST(SharedRoutines, FastSqrt) {
  EXPECT_EQ(FastSqrt(1.0f), 1.0f);
  EXPECT_EQ(FastSqrt(4.0f), 2.0f);
  EXPECT_EQ(FastSqrt(2.0f), 1.5f);
  for (float v : {0.3f, 3.0f, 10.0f, 1000.0f})
    EXPECT_NEAR(FastSqrt(v) / std::sqrt(v), 1.0, 0.07) << v;
}

// Doubles truncate toward zero before clamping (0.99 gives 0, 254.99 gives 254) and NaN gives 0;
// the integer overload only clamps to 0 to 255.
TEST(SharedRoutines, ClampByte) {
  const struct {
    double v;
    uint8_t out;
  } reals[] = {{-1, 0},
               {0, 0},
               {0.99, 0},
               {254.99, 254},
               {255, 255},
               {1e9, 255},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (auto c : reals) EXPECT_EQ(ClampByte(c.v), c.out) << c.v;
  const struct {
    int32_t v;
    uint8_t out;
  } ints[] = {{-5, 0}, {0, 0}, {200, 200}, {255, 255}, {256, 255}};
  for (auto c : ints) EXPECT_EQ(ClampByte(c.v), c.out) << c.v;
}

// TexTrunc truncates to 64 bits and keeps the low 32: 3e9 becomes 3000000000 - 2^32 = -1294967296,
// and 2^32 + 2 becomes 2. NaN and out-of-range values become INT64_MIN, as TexTrunc64 shows, whose
// low 32 bits are 0.
TEST(SharedRoutines, TruncationKeepsLow32BitsOfA64BitValue) {
  const struct {
    double v;
    int32_t out;
  } cases[] = {{2.9, 2},           {-2.9, -2},        {-0.5, 0},
               {3e9, -1294967296}, {4294967298.0, 2}, {std::numeric_limits<double>::quiet_NaN(), 0},
               {1e30, 0},          {-1e30, 0}};
  for (auto c : cases) EXPECT_EQ(TexTrunc(c.v), c.out) << c.v;
  EXPECT_EQ(TexTrunc64(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(TexTrunc64(1e19), INT64_MIN);
}

// SlotInt truncates toward zero; SlotBool is true for 1.0 but false for values just either side of
// it.
TEST(SharedRoutines, SlotKinds) {
  EXPECT_EQ(SlotInt(2.9f), 2);
  EXPECT_EQ(SlotInt(-2.9f), -2);
  EXPECT_TRUE(SlotBool(1.0f));
  EXPECT_FALSE(SlotBool(1.0001f));
  EXPECT_FALSE(SlotBool(0.999f));
}

// Corners a, b and d land at (0, 0), (1, 0) and (1, 1).
TEST(SharedRoutines, CosineBlendCornersAndMiddle) {
  const Rgb a{10, 20, 30}, b{200, 100, 0}, c{0, 0, 255}, d{255, 255, 255};
  const Rgb topLeft = CosineBlend(a, b, c, d, 0.0f, 0.0f);
  EXPECT_EQ(topLeft.r, 10);
  EXPECT_EQ(topLeft.b, 30);
  const Rgb topRight = CosineBlend(a, b, c, d, 1.0f, 0.0f);
  EXPECT_EQ(topRight.r, 200);
  EXPECT_EQ(topRight.g, 100);
  const Rgb bottomRight = CosineBlend(a, b, c, d, 1.0f, 1.0f);
  EXPECT_EQ(bottomRight.r, 255);
  // Halfway the ramp is a hair above 0.5 (cos of the single pi), so 0 and 200 give 100.
  EXPECT_EQ(CosineBlend({0, 0, 0}, {200, 200, 200}, {0, 0, 0}, {200, 200, 200}, 0.5f, 0.3f).r, 100);
}

// The batched ramp skips the library where it is sure of the single: every
// single it can skip on (2^-8 to 1; negatives sampled, as the cosine is even),
// and the values it must hand over, against the formula bit for bit (the
// plain-kernel run of the suite checks the other build).
TEST(SharedRoutines, BatchedRampsAreTheFormulasSingles) {
  // Positive singles from 2^-8 to 1 are walked one bit pattern at a time, and negatives every 13th
  // pattern. Each full buffer of 4096 is checked and refilled, and memcmp compares bits, so -0
  // against +0 or a differing NaN counts as a mismatch.
  constexpr int kBatch = 4096;
  std::vector<float> fractions(kBatch), ramps(kBatch);
  uint64_t mismatches = 0;
  auto check = [&](int n) {
    RunKernel([&] { RampsOf(fractions.data(), ramps.data(), n); });
    for (int i = 0; i < n; ++i) {
      const float want = RampOf(fractions[i]);
      // Only the first four mismatches are reported; the final count still covers all of them.
      if (std::memcmp(&want, &ramps[i], 4) != 0 && ++mismatches < 5)
        ADD_FAILURE() << "fraction " << fractions[i] << ": " << ramps[i] << " instead of " << want;
    }
  };
  const uint32_t first = std::bit_cast<uint32_t>(0x1p-8f), last = std::bit_cast<uint32_t>(1.0f);
  // Values off the skipped range, such as zeros, the subnormal, just below 2^-8, just above 1,
  // large values, infinities and NaN, must be handed to the library.
  const float edges[] = {0.0f,
                         -0.0f,
                         1e-45f,
                         0x1p-8f,
                         std::nextafter(0x1p-8f, 0.0f),
                         -0x1p-8f,
                         0.5f,
                         1.0f,
                         std::nextafter(1.0f, 2.0f),
                         -1.0f,
                         1.5f,
                         3e38f,
                         INFINITY,
                         -INFINITY,
                         NAN};
  for (uint32_t sign : {0u, 0x80000000u}) {
    const uint32_t stride = sign ? 13 : 1;
    int n = 0;
    for (uint32_t bits = first; bits <= last; bits += stride) {
      fractions[n++] = std::bit_cast<float>(bits | sign);
      if (n == kBatch) check(std::exchange(n, 0));
    }
    check(n);
  }
  // The 15 edges run as 8 + 7, then 12 of them as 8 + 4, so both tail lengths are covered.
  for (int tail : {0, 3}) {  // whole batches of eight, then a tail
    std::copy(std::begin(edges), std::end(edges), fractions.begin());
    check(static_cast<int>(std::size(edges)) - tail);
  }
  EXPECT_EQ(mismatches, 0u);
}

// Row 3 holds red = 10 x column. Coordinates wrap, so (20, 35) reads column 4, row 3, giving 40; a
// NaN coordinate gives 0.
TEST_F(Layers, SampleLayerWrapsAndMirrorsNegativeFractions) {
  for (int x = 0; x < 16; ++x) TexPixel(0, x, 3)[0] = static_cast<uint8_t>(x * 10);
  EXPECT_EQ(SampleLayer(0, 7.0, 3.0).r, 70);
  // -0.5 truncates to 0 and weighs like +0.5: between columns 0 and 1.
  EXPECT_EQ(SampleLayer(0, -0.5, 3.0).r, SampleLayer(0, 0.5, 3.0).r);
  // Column 15 blends with column 0 across the edge.
  EXPECT_EQ(SampleLayer(0, 15.5, 3.0).r,
            CosineBlend({150, 0, 0}, {0, 0, 0}, {150, 0, 0}, {0, 0, 0}, 0.5f, 0.0f).r);
  EXPECT_EQ(SampleLayer(0, 16.0 + 4, 3.0 + 32).r, 40);
  EXPECT_EQ(SampleLayer(0, std::nan(""), 3.0).r, 0);
}

// Accepted sizes have each side a power of two from 2 to 4096, not necessarily square: 4096 x 8
// passes, while 1, 0, negatives, 100 and 8192 fail.
TEST(Validation, Sizes) {
  const struct {
    int32_t w, h;
    bool ok;
  } cases[] = {{256, 256, true}, {2, 2, true},       {4096, 8, true},   {1, 1, false},
               {0, 256, false},  {-256, 256, false}, {256, 100, false}, {8192, 8192, false}};
  std::string error;
  for (auto c : cases) EXPECT_EQ(TexSizeValid(c.w, c.h, error), c.ok) << c.w << "x" << c.h;
}

// Errors are matched as substrings of the full message. Layer slots accept 0 to 5 after
// truncation, so -0.9 reads as layer 0. Slot 2 is a layer for opcodes 10 and 42 but not 33 or 46,
// and a blob count of -3 passes where 17 fails. A radius scale of -0 is refused like 0, and
// opcodes 9, -3 and 52 accept any slots.
TEST(Validation, OperationSlots) {
  const struct {
    int32_t opcode;
    OpParams params;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {4, Slots({4, 1, 2, 3}), nullptr},
      {4, Slots({5, 1, 2, 3}), nullptr},
      {4, Slots({6, 1, 2, 3}), "slot 0 is layer 6; a layer must be 0 to 5"},
      {4, Slots({-1, 1, 2, 3}), "slot 0 is layer -1"},
      {4, Slots({-0.9f}), nullptr},
      {10, Slots({0, 1, 7, 1, 1}), "slot 2 is layer 7"},
      {42, Slots({0, 9, 2}), "slot 1 is layer 9"},
      {42, Slots({0, 1, 9}), "slot 2 is layer 9"},
      {33, Slots({0, 1, 9}), nullptr},
      {0, Slots({0, 0, 1, 256, 1}), "slot 1 is 0; a step must be 1 or more"},
      {0, Slots({0, 0.5f, 1, 256, 1}), "slot 1 is 0"},
      {2, Slots({0, -4, 1, 256, 128, 3}), "slot 1 is -4"},
      {5, Slots({0, 0, 4}), "slot 1 is 0; a cell width"},
      {5, Slots({0, 4, -1}), "slot 2 is -1; a cell height"},
      {6, Slots({0, 1, 16}), nullptr},
      {6, Slots({0, 1, 17}), "slot 2 is 17; at most 16 blobs"},
      {6, Slots({0, 1, -3}), nullptr},
      {37, Slots({0, 1, -1}), "slot 2 is -1; a radius must be 0 to 1024"},
      {37, Slots({0, 1, 1025}), "slot 2 is 1025"},
      {37, Slots({0, 1, 0}), nullptr},
      {41, Slots({0, 1, 2, 0}), "slot 3 is 0; a radius scale must not be 0"},
      {41, Slots({0, 1, 2, -0.0f}), "slot 3 is -0"},
      {41, Slots({0, 1, 2, 0.001f}), nullptr},
      {46, Slots({0, 1, 9}), nullptr},
      {9, Slots({99, 99, 99}), nullptr},
      {-3, Slots({99}), nullptr},
      {52, Slots({99}), nullptr},
  };
  for (const auto& c : cases) {
    std::string error;
    const bool ok = ValidateOperation(c.opcode, c.params, error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << c.opcode << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.opcode;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// The message names the stack, the operation index, the operation's name and the slot. Dropping
// count to 1 hides the bad operation, a count of -7 passes, and 101 is refused.
TEST(Validation, ProgramNamesStackOperationAndSlot) {
  auto program = EmptyProgram();
  Append(program[2], 4, Slots({1}));
  Append(program[2], 33, Slots({1, 6}));
  std::string error;
  EXPECT_FALSE(ValidateProgram(program.data(), error));
  EXPECT_EQ(error, "stack 2, operation 1 (blurLayer): slot 1 is layer 6; a layer must be 0 to 5");

  // Past the count nothing is read; a count above 100 is refused, a negative one runs nothing.
  program[2].count = 1;
  EXPECT_TRUE(ValidateProgram(program.data(), error)) << error;
  program[3].count = -7;
  EXPECT_TRUE(ValidateProgram(program.data(), error)) << error;
  program[3].count = 101;
  EXPECT_FALSE(ValidateProgram(program.data(), error));
  EXPECT_EQ(error, "stack 3: count 101 is above 100");
}

// Each stack is 4404 bytes: a 4-byte count, 100 four-byte opcodes from offset 4, then 100
// parameter blocks of 40 bytes from offset 404. Five stacks make the 22020-byte file, and one byte
// less is refused.
TEST(TexFormat, LayoutIsLittleEndianAtFixedOffsets) {
  auto program = EmptyProgram();
  program[1].count = 0x01020304;
  program[1].opcodes[2] = 33;
  program[1].params[2].slot[3] = 1.0f;
  const auto bytes = Bytes(program);
  const size_t stack1 = 4404;
  EXPECT_EQ(bytes[stack1], 0x04);
  EXPECT_EQ(bytes[stack1 + 3], 0x01);
  EXPECT_EQ(bytes[stack1 + 4 + 4 * 2], 33);
  const size_t slot = stack1 + 404 + 40 * 2 + 4 * 3;  // 1.0f is 0x3F800000
  EXPECT_EQ(bytes[slot + 2], 0x80);
  EXPECT_EQ(bytes[slot + 3], 0x3F);

  std::vector<OpStack> back(kTexStackCount);
  std::string error;
  ASSERT_TRUE(ParseTexProgram(bytes.data(), bytes.size(), back.data(), error));
  EXPECT_EQ(Bytes(back), bytes);
  EXPECT_FALSE(ParseTexProgram(bytes.data(), kTexFileBytes - 1, back.data(), error));
  EXPECT_EQ(error, "program is 22019 bytes, shorter than 22020");
}

struct Render {
  bool ok;
  std::string error;
  std::vector<uint32_t> pixels;
};

// The square output buffer starts as 0xDEADBEEF in every pixel, so a test can tell whether
// LoadTexMemory wrote to it at all.
Render RenderBytes(const std::vector<uint8_t>& bytes, int32_t size = 8) {
  Render r{false, "", std::vector<uint32_t>(static_cast<size_t>(size) * size, 0xDEADBEEF)};
  uint32_t* out = r.pixels.data();
  r.ok = LoadTexMemory(&out, bytes.data(), bytes.size(), size, size, false, r.error);
  return r;
}

// Black means every output word is exactly 0.
TEST(LoadTex, EmptyProgramIsBlack) {
  const Render r = RenderBytes(Bytes(EmptyProgram()));
  ASSERT_TRUE(r.ok) << r.error;
  for (uint32_t p : r.pixels) EXPECT_EQ(p, 0u);
}

// Layer 4's pixels become 0x00RRGGBB words. The blue slot of 0x56 + 256 lands as 0x56, so it keeps
// its low byte rather than clamping to 255.
TEST(LoadTex, PacksLayerFourAsRedGreenBlueWords) {
  auto program = EmptyProgram();
  Append(program[0], 4, Slots({4, 0x12, 0x34, 0x56 + 256}));
  const Render r = RenderBytes(Bytes(program));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.pixels[0], 0x00123456u);
  EXPECT_EQ(r.pixels.back(), 0x00123456u);
}

// The expected 0x090909 comes only from stack 1's second operation: stack 4 targets layer 0,
// opcode 19 is skipped, and stack 2's operation lies past its count of 0.
TEST(LoadTex, LayersComeFromParametersNotStacks) {
  auto program = EmptyProgram();
  Append(program[4], 4, Slots({0, 255, 255, 255}));  // stack 4 writes layer 0 only
  Append(program[1], 19, Slots({4}));                // opcodes outside the table are skipped
  Append(program[1], 4, Slots({4, 9, 9, 9}));        // ... and the stack goes on
  Append(program[2], 4, Slots({4, 7, 7, 7}));
  program[2].count = 0;  // not run: past the count
  const Render r = RenderBytes(Bytes(program));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.pixels[5], 0x00090909u);
}

// Each error must start the message (find returns 0), and not one sentinel pixel may change on
// refusal.
TEST(LoadTex, RefusedProgramsLeaveTheBufferAlone) {
  auto bad = EmptyProgram();
  Append(bad[3], 0, Slots({0, 0, 1, 256, 0}));
  const struct {
    std::vector<uint8_t> bytes;
    int32_t size;
    const char* error;
  } cases[] = {
      {Bytes(bad), 8, "stack 3, operation 0 (subPlasma): slot 1 is 0; a step must be 1 or more"},
      {std::vector<uint8_t>(100), 8, "program is 100 bytes, shorter than 22020"},
      {Bytes(EmptyProgram()), 12, "size 12 x 12: each side must be a power of two from 2 to 4096"},
      {Bytes(EmptyProgram()), 1, "size 1 x 1"},
  };
  for (const auto& c : cases) {
    const Render r = RenderBytes(c.bytes, c.size);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.find(c.error), 0u) << r.error;
    for (uint32_t p : r.pixels) ASSERT_EQ(p, 0xDEADBEEF);
  }
}

// Trailing bytes after the 22020-byte program are filled with 0xFF to show they are not read.
// pixels starts null, and LoadTex supplies the buffer that UnloadTexPixels then releases.
TEST(LoadTex, ReadsFilesAndNamesThemInErrors) {
  auto program = EmptyProgram();
  Append(program[0], 4, Slots({4, 1, 2, 3}));
  auto bytes = Bytes(program);
  bytes.resize(kTexFileBytes + 50, 0xFF);  // bytes after the program are ignored
  const std::string path = ::testing::TempDir() + "core_test.tex";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  uint32_t* pixels = nullptr;
  std::string error;
  ASSERT_TRUE(LoadTex(&pixels, path.c_str(), 4, 4, true, error)) << error;
  EXPECT_EQ(pixels[15], 0x00010203u);
  UnloadTexPixels(pixels);

  const std::string missing = ::testing::TempDir() + "no_such_program.tex";
  EXPECT_FALSE(LoadTex(&pixels, missing.c_str(), 4, 4, true, error));
  EXPECT_EQ(error.find(missing + ": cannot open"), 0u) << error;
  std::remove(path.c_str());
}

// At size 8 cellMachine draws once per column, so the seed becomes 5 x 22695477^8 mod 2^32 and
// stays in texGen after loading.
TEST(LoadTex, SeedSurvivesFromOneProgramToTheNext) {
  texGen.texSeed = 0;
  auto program = EmptyProgram();
  Append(program[0], 8, Slots({0, 5, 0}));  // cellMachine seeds 5 and draws one number a column
  const Render r = RenderBytes(Bytes(program));
  ASSERT_TRUE(r.ok) << r.error;
  uint32_t expected = 5;
  for (int i = 0; i < 8; ++i) expected *= 22695477u;
  EXPECT_EQ(texGen.texSeed, expected);
}

// The stack holds 3 operations before the colour fill is appended with the second argument true.
// Afterwards count is 1 and layer 2 already holds the colour.
TEST_F(Layers, AppendingASourceStartsTheStackAnew) {
  std::string error;
  ASSERT_TRUE(AddOperation(1, false, 4, Slots({1}), -1, error));
  ASSERT_TRUE(AddOperation(1, false, 30, Slots({1, 1}), -1, error));
  ASSERT_TRUE(AddOperation(1, false, 30, Slots({1, 1}), -1, error));
  ASSERT_EQ(texGen.stacks[1].count, 3);
  ASSERT_TRUE(AddOperation(1, true, 4, Slots({2, 50, 60, 70}), -1, error));
  EXPECT_EQ(texGen.stacks[1].count, 1);
  EXPECT_EQ(TexPixel(2, 3, 3)[1], 60);  // run at once
}

// With a position of 5 the operation is written at index 5, and count stays 0; layer 0 is not
// touched. SetOperation likewise leaves count alone.
TEST_F(Layers, AddAtPositionStoresWithoutRunning) {
  std::string error;
  ASSERT_TRUE(AddOperation(0, true, 4, Slots({0, 9, 9, 9}), 5, error));
  EXPECT_EQ(texGen.stacks[0].count, 0);
  EXPECT_EQ(texGen.stacks[0].opcodes[5], 4);
  EXPECT_EQ(TexPixel(0, 0, 0)[0], 0);
  ASSERT_TRUE(SetOperation(0, 6, 33, Slots({0, 1}), error));
  EXPECT_EQ(texGen.stacks[0].opcodes[6], 33);
  EXPECT_EQ(texGen.stacks[0].count, 0);
}

// Once count reaches 0, layer 3 is cleared back to 0.
TEST_F(Layers, RemovingTheOnlyOperationBlanksTheStacksLayer) {
  std::string error;
  ASSERT_TRUE(AddOperation(3, true, 4, Slots({3, 200, 200, 200}), -1, error));
  ASSERT_EQ(TexPixel(3, 1, 1)[0], 200);
  ASSERT_TRUE(RemoveLastOperation(3, true, error));
  EXPECT_EQ(texGen.stacks[3].count, 0);
  EXPECT_EQ(TexPixel(3, 1, 1)[0], 0);
}

// The second fill restarts the stack, so count runs 1, 1, 2, 3. Removing the last operation leaves
// 2, and the rerun repaints layer 0 with 1 over the 77.
TEST_F(Layers, RemovingWithRerunRunsTheRestOfTheStack) {
  std::string error;
  ASSERT_TRUE(AddOperation(2, true, 4, Slots({2, 10, 10, 10}), -1, error));
  ASSERT_TRUE(AddOperation(2, true, 4, Slots({0, 1, 1, 1}), -1, error));  // opcode < 10: restart
  ASSERT_TRUE(AddOperation(2, false, 30, Slots({2, 2}), -1, error));
  ASSERT_TRUE(AddOperation(2, false, 30, Slots({2, 2}), -1, error));
  colorLayer(0, 77, 77, 77);
  ASSERT_TRUE(RemoveLastOperation(2, true, error));
  EXPECT_EQ(texGen.stacks[2].count, 2);
  EXPECT_EQ(TexPixel(0, 0, 0)[0], 1);  // operation 0 ran again
}

// Stacks are 0 to 4 and positions 0 to 99. An operation naming layer 8 is refused before it is
// stored, so count stays 0. kTexStackCapacity appends fill stack 0, and the next one is refused.
TEST_F(Layers, EditingRefusesWhatCannotRun) {
  std::string error;
  EXPECT_FALSE(AddOperation(5, false, 4, Slots({0}), -1, error));
  EXPECT_EQ(error, "stack 5 outside 0 to 4");
  EXPECT_FALSE(AddOperation(0, false, 4, Slots({0}), 100, error));
  EXPECT_EQ(error, "position 100 outside 0 to 99");
  EXPECT_FALSE(SetOperation(0, -1, 4, Slots({0}), error));
  EXPECT_FALSE(AddOperation(0, true, 4, Slots({8}), -1, error));
  EXPECT_EQ(texGen.stacks[0].count, 0);
  EXPECT_FALSE(RemoveLastOperation(-1, false, error));
  for (int k = 0; k < kTexStackCapacity; ++k)
    ASSERT_TRUE(AddOperation(0, false, 30, Slots({0, 0}), -1, error)) << k;
  EXPECT_FALSE(AddOperation(0, false, 30, Slots({0, 0}), -1, error));
  EXPECT_EQ(error, "stack 0 is full (100 operations)");
}

// Quadrant values 0, 5 and -1 all leave layer 1's red at 40, even though RunOperation reports
// success.
TEST_F(Layers, KaleidoscopeOutsideTheFourQuadrantsDoesNothing) {
  colorLayer(0, 1, 2, 3);
  colorLayer(1, 40, 50, 60);
  std::string error;
  for (float quadrant : {0.0f, 5.0f, -1.0f}) {
    ASSERT_TRUE(RunOperation(46, Slots({0, 1, quadrant}), error));
    EXPECT_EQ(TexPixel(1, 2, 2)[0], 40);
  }
}

}  // namespace
