// Combine operations: weighted per-channel merges of two layers, and the
// seeded scatter of randCombineLayers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ops.h"
#include "texgen.h"

namespace {

using CombineOp = void (*)(int32_t, int32_t, int32_t, float, float);

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

void FillLayer(int layer, uint8_t value) {
  std::memset(texGen.layers[layer], value, TexLayerBytes());
}

// Byte i holds i mod 256, so a 16 x 16 layer holds every byte value in each
// channel position somewhere and all 256 values overall.
void FillRamp(int layer) {
  for (size_t i = 0; i < TexLayerBytes(); ++i) texGen.layers[layer][i] = static_cast<uint8_t>(i);
}

std::vector<uint8_t> LayerBytes(int layer) {
  return {texGen.layers[layer], texGen.layers[layer] + TexLayerBytes()};
}

class CombineTest : public ::testing::Test {
 protected:
  void SetUp() override { InitLayers(16, 16); }
  void TearDown() override { FreeLayers(); }
};

struct ByteCase {
  const char* what;
  CombineOp op;
  uint8_t a, b;
  float fa, fb;
  uint8_t expected;
};

TEST_F(CombineTest, PerChannelResults) {
  const ByteCase cases[] = {
      {"add: white + white", addLayers, 255, 255, 1.0f, 1.0f, 255},
      {"add: halves of one value", addLayers, 77, 77, 0.5f, 0.5f, 77},
      {"add: the sum is rounded to single before truncation", addLayers, 10, 0, 0.7f, 0.0f, 7},
      {"add: negative sum", addLayers, 10, 20, -1.0f, 0.25f, 0},
      {"add: 0 x infinity is NaN, stored as 0", addLayers, 0, 5, kInf, 1.0f, 0},
      {"mul: 255 x 255 at unit factors", mulLayers, 255, 255, 1.0f, 1.0f, 255},
      {"mul: 128 x 128", mulLayers, 128, 128, 1.0f, 1.0f, 64},
      {"mul: factors scale the product", mulLayers, 100, 200, 2.0f, 0.5f, 78},
      {"mul: clamped above", mulLayers, 200, 200, 4.0f, 1.0f, 255},
      {"min: 60 x 2 beats 100", minCombineLayers, 100, 60, 1.0f, 2.0f, 100},
      {"min: a tie gives b", minCombineLayers, 100, 50, 1.0f, 2.0f, 50},
      {"min: b weighs less", minCombineLayers, 100, 40, 1.0f, 2.0f, 40},
      // 3 x 0.1f and 1 x 0.3f round to the same single but differ in double.
      {"min: products compared at full precision", minCombineLayers, 3, 1, 0.1f, 0.3f, 3},
      {"min: NaN weight gives b", minCombineLayers, 9, 4, kNaN, 1.0f, 4},
      {"max: a tie gives b", maxCombineLayers, 100, 50, 1.0f, 2.0f, 50},
      {"max: b weighs more", maxCombineLayers, 100, 60, 1.0f, 2.0f, 60},
      {"max: a weighs more", maxCombineLayers, 100, 40, 1.0f, 2.0f, 100},
      {"max: products compared at full precision", maxCombineLayers, 1, 3, 0.3f, 0.1f, 1},
      {"max: NaN weight gives a", maxCombineLayers, 9, 4, kNaN, 1.0f, 9},
      {"xor: same value", xorLayers, 200, 200, 1.0f, 1.0f, 0},
      {"xor: products are not clamped", xorLayers, 150, 1, 2.0f, 1.0f, 44 ^ 1},
      {"or: products are not clamped", orLayers, 150, 0, 2.0f, 1.0f, 44},
      {"and: 300 AND 255 is 44", andLayers, 150, 255, 2.0f, 1.0f, 44},
      {"and: -1.5 truncates toward zero to -1", andLayers, 1, 255, -1.5f, 1.0f, 255},
      {"or: -2.5 truncates to -2", orLayers, 1, 0, -2.5f, 0.0f, 254},
      {"xor: NaN product counts as 0", xorLayers, 7, 3, kNaN, 1.0f, 3},
      {"and: product beyond 2^63 counts as 0", andLayers, 255, 255, 1e30f, 1.0f, 0},
  };
  for (const ByteCase& c : cases) {
    FillLayer(0, c.a);
    FillLayer(1, c.b);
    c.op(0, 1, 2, c.fa, c.fb);
    EXPECT_EQ(texGen.layers[2][0], c.expected) << c.what;
    EXPECT_EQ(texGen.layers[2][TexLayerBytes() - 1], c.expected) << c.what;
  }
}

TEST_F(CombineTest, IdentitiesHoldForEveryByte) {
  FillRamp(0);
  addLayers(0, 0, 1, 0.5f, 0.5f);
  EXPECT_EQ(LayerBytes(1), LayerBytes(0)) << "addLayers(A, A) at 0.5, 0.5";

  FillLayer(1, 255);
  mulLayers(0, 1, 2, 1.0f, 1.0f);
  EXPECT_EQ(LayerBytes(2), LayerBytes(0)) << "mulLayers(A, white) at 1, 1";

  xorLayers(0, 0, 2, 1.0f, 1.0f);
  EXPECT_EQ(LayerBytes(2), std::vector<uint8_t>(TexLayerBytes(), 0)) << "xorLayers(A, A)";
}

TEST_F(CombineTest, AnyLayerMayBeTheDestinationAndScratchIsLeftAlone) {
  const CombineOp ops[] = {addLayers, mulLayers, minCombineLayers, maxCombineLayers,
                           xorLayers, orLayers,  andLayers};
  for (CombineOp op : ops) {
    FillRamp(0);
    for (size_t i = 0; i < TexLayerBytes(); ++i)
      texGen.layers[1][i] = static_cast<uint8_t>(i * 7 + 3);
    FillLayer(5, 99);
    op(0, 1, 2, 0.75f, 1.25f);
    const std::vector<uint8_t> expected = LayerBytes(2);
    EXPECT_EQ(LayerBytes(5), std::vector<uint8_t>(TexLayerBytes(), 99));

    op(0, 1, 0, 0.75f, 1.25f);
    EXPECT_EQ(LayerBytes(0), expected) << "destination = first layer";
    FillRamp(0);
    op(0, 1, 1, 0.75f, 1.25f);
    EXPECT_EQ(LayerBytes(1), expected) << "destination = second layer";
  }
  FillRamp(5);
  const std::vector<uint8_t> ramp = LayerBytes(5);
  addLayers(5, 5, 5, 0.5f, 0.5f);
  EXPECT_EQ(LayerBytes(5), ramp) << "all three on the scratch layer";
}

// The scatter drawn the slow way, one random position and one blend at a time.
void ReferenceScatter(int a, int b, int dest, float s1, float s2) {
  std::memset(texGen.layers[kTexScratchLayer], 127, TexLayerBytes());
  const float fa = s1 * 1.5f, fb = s2 * 1.5f;
  texGen.texSeed = 45390954u;
  const double pixels = static_cast<double>(texGen.width) * texGen.height;
  const double nA = std::nearbyint(pixels * fa), nB = std::nearbyint(pixels * fb);
  auto copy = [](int from, int x, int y) {
    std::memmove(TexPixel(5, x, y), TexPixel(from, x, y), 3);
  };
  for (double j = 0, i = 0; j < nA || i < nB;) {
    if (j < nA) {
      int x = (TexRandom() >> 1) & texGen.xMask;
      int y = TexRandom() & texGen.yMask;
      copy(a, x, y);
      x = TexRandom() & texGen.xMask;
      y = (TexRandom() >> 2) & texGen.yMask;
      copy(a, x, y);
      ++j;
    }
    if (i < nB) {
      int y = (TexRandom() >> 1) & texGen.yMask;
      int x = TexRandom() & texGen.xMask;
      copy(b, x, y);
      y = TexRandom() & texGen.yMask;
      x = (TexRandom() >> 2) & texGen.xMask;
      copy(b, x, y);
      ++i;
    }
  }
  CopyLayer(kTexScratchLayer, dest);
}

uint32_t SeedAfterDraws(int draws) {
  texGen.texSeed = 45390954u;
  for (int k = 0; k < draws; ++k) TexRandom();
  return texGen.texSeed;
}

void FillDistinct() {
  for (int layer = 0; layer < kTexLayerCount; ++layer)
    for (size_t i = 0; i < TexLayerBytes(); ++i)
      texGen.layers[layer][i] = static_cast<uint8_t>(i * 5 + layer * 40 + 1);
}

TEST(RandCombine, MatchesTheDrawByDrawScatter) {
  struct Case {
    int width, height;
    int a, b, dest;
    float fa, fb;
  };
  // The large factors run several whole cycles of the positions' state bits
  // (2^16 draws at 2 x 2, 2^18 at 2 x 8, 2^19 at 16 x 16) in either phase; with
  // equal factors the last writes, A's or B's, all come from the cut phase.
  const Case cases[] = {
      {16, 16, 0, 1, 2, 0.2f, 0.1f},      {16, 16, 0, 1, 2, 0.05f, 0.4f},
      {16, 16, 0, 1, 0, 1.0f, 1.0f},      {16, 16, 5, 1, 3, 0.3f, 0.3f},
      {16, 16, 0, 5, 5, 0.3f, 0.2f},      {2, 2, 0, 1, 2, 4100.0f, 11000.0f},
      {2, 8, 3, 4, 1, 9000.0f, 2000.0f},  {4, 2, 0, 1, 2, 30000.0f, 0.0f},
      {16, 16, 0, 1, 2, 700.0f, 1100.0f}, {2, 2, 0, 1, 2, 4100.0f, 4100.0f},
      {2, 8, 0, 1, 2, 9000.0f, 9000.0f},  {16, 16, 0, 1, 2, 700.0f, 700.0f},
  };
  for (const Case& c : cases) {
    InitLayers(c.width, c.height);
    FillDistinct();
    randCombineLayers(c.a, c.b, c.dest, c.fa, c.fb);
    const std::vector<uint8_t> dest = LayerBytes(c.dest), scratch = LayerBytes(5);
    const uint32_t seed = texGen.texSeed;
    FillDistinct();
    ReferenceScatter(c.a, c.b, c.dest, c.fa, c.fb);
    EXPECT_EQ(dest, LayerBytes(c.dest)) << c.width << "x" << c.height << " " << c.fa << " " << c.fb;
    EXPECT_EQ(scratch, LayerBytes(5)) << c.width << "x" << c.height << " " << c.fa << " " << c.fb;
    EXPECT_EQ(seed, texGen.texSeed) << c.width << "x" << c.height << " " << c.fa << " " << c.fb;
    FreeLayers();
  }
}

TEST(RandCombine, DrawCounts) {
  struct Case {
    const char* what;
    float fa, fb;
    int draws;
  };
  // On a 2 x 2 layer: 4 pixels x factor x 1.5 runs, 4 draws a run.
  const Case cases[] = {
      {"zero factors draw nothing", 0.0f, 0.0f, 0},
      {"4.5 runs round to even: 4", 0.75f, 0.0f, 16},
      {"1.5 runs round to 2", 0.25f, 0.0f, 8},
      {"both together, then B alone", 0.25f, 0.75f, 8 + 16},
      {"a negative factor runs nothing", -1.0f, 0.75f, 16},
      {"a NaN factor runs nothing", kNaN, 0.25f, 8},
  };
  for (const Case& c : cases) {
    InitLayers(2, 2);
    const uint32_t expected = SeedAfterDraws(c.draws);
    texGen.texSeed = 12345;
    randCombineLayers(0, 1, 2, c.fa, c.fb);
    EXPECT_EQ(texGen.texSeed, expected) << c.what;
    FreeLayers();
  }
}

TEST_F(CombineTest, ScatterIsGreyAtZeroAndRepeatsWhateverCameBefore) {
  FillDistinct();
  randCombineLayers(0, 1, 2, 0.0f, 0.0f);
  EXPECT_EQ(LayerBytes(2), std::vector<uint8_t>(TexLayerBytes(), 127));
  EXPECT_EQ(LayerBytes(5), std::vector<uint8_t>(TexLayerBytes(), 127));
  EXPECT_EQ(texGen.texSeed, 45390954u);

  texGen.texSeed = 1;
  randCombineLayers(0, 1, 2, 0.3f, 0.2f);
  const std::vector<uint8_t> first = LayerBytes(2);
  texGen.texSeed = 777;
  TexRandom();
  randCombineLayers(0, 1, 2, 0.3f, 0.2f);
  EXPECT_EQ(LayerBytes(2), first);
  int fromA = 0, fromB = 0;
  for (size_t i = 0; i < TexLayerBytes(); ++i) {
    fromA += first[i] == texGen.layers[0][i] && first[i] != 127;
    fromB += first[i] == texGen.layers[1][i] && first[i] != 127;
  }
  EXPECT_GT(fromA, 0);
  EXPECT_GT(fromB, 0);
}

TEST(RandCombine, InfiniteFactorFinishes) {
  InitLayers(4, 4);
  FillDistinct();
  randCombineLayers(0, 1, 2, kInf, 0.5f);
  // A's runs stand as 2^62, 12 of them together with B's: 8 x 12 + 4 x (2^62 - 12)
  // draws, which is 48 modulo TexRandom's cycle of 2^30.
  EXPECT_EQ(texGen.texSeed, SeedAfterDraws(48));
  FreeLayers();
}

// The per-channel rules as written, one byte pair at a time, for checking
// the whole-layer loops.
uint8_t AddRule(uint8_t a, uint8_t b, float fa, float fb) {
  const double v = a * static_cast<double>(fa) + b * static_cast<double>(fb);
  return ClampByte(static_cast<double>(static_cast<float>(v)));
}
uint8_t MulRule(uint8_t a, uint8_t b, float fa, float fb) {
  const float k = static_cast<float>(static_cast<double>(fa) * fb * 0.00392156862745);
  return ClampByte(static_cast<double>(static_cast<float>(static_cast<double>(a * b) * k)));
}
uint8_t MinRule(uint8_t a, uint8_t b, float fa, float fb) {
  return b * static_cast<double>(fb) > a * static_cast<double>(fa) ? a : b;
}
uint8_t MaxRule(uint8_t a, uint8_t b, float fa, float fb) {
  return b * static_cast<double>(fb) >= a * static_cast<double>(fa) ? b : a;
}
int32_t TruncProduct(uint8_t v, float f) { return TexTrunc(v * static_cast<double>(f)); }
uint8_t XorRule(uint8_t a, uint8_t b, float fa, float fb) {
  return static_cast<uint8_t>(TruncProduct(a, fa) ^ TruncProduct(b, fb));
}
uint8_t OrRule(uint8_t a, uint8_t b, float fa, float fb) {
  return static_cast<uint8_t>(TruncProduct(a, fa) | TruncProduct(b, fb));
}
uint8_t AndRule(uint8_t a, uint8_t b, float fa, float fb) {
  return static_cast<uint8_t>(TruncProduct(a, fa) & TruncProduct(b, fb));
}

struct Combine {
  const char* name;
  CombineOp op;
  uint8_t (*rule)(uint8_t, uint8_t, float, float);
};

const Combine kCombines[] = {
    {"add", addLayers, AddRule},        {"mul", mulLayers, MulRule},
    {"min", minCombineLayers, MinRule}, {"max", maxCombineLayers, MaxRule},
    {"xor", xorLayers, XorRule},        {"or", orLayers, OrRule},
    {"and", andLayers, AndRule},
};

// Zeros of both signs; short binary fractions, whose byte products are exact
// in single; 0x1.d3fbp1 one bit too long for that (205 of it less 199 x 2.5
// is just below 252 but rounds to 252 in single); long fractions; negatives;
// a subnormal; tiny and huge values; the largest short one kept in single
// lanes and two past it whose products leave the single range; infinity.
// 3e-6 and 1e-7 beside a short factor lie either side of a double sum that
// is exact; 4e6 makes products near 2^30, whose lanes must still clamp.
// 1/11 and 1/22, exactly half of it, put products of one factor on those of
// the other, where a quotient of the two may round to just below a whole
// number.
const float kFactors[] = {0.0f,  -0.0f,  1.0f,        0.5f,      -2.5f,     0x1.d3fbp1f,
                          0.6f,  0.7f,   -0.3f,       2.7f,      1e-40f,    1e-30f,
                          1e30f, -1e10f, 0x1.ffp119f, 0x1p121f,  -0x1p121f, kInf,
                          3e-6f, 1e-7f,  4e6f,        1.0f / 11, 1.0f / 22};

// rule(a[i], b[i]) for every byte.
std::vector<uint8_t> Expected(const Combine& c, const std::vector<uint8_t>& a,
                              const std::vector<uint8_t>& b, float fa, float fb) {
  std::vector<uint8_t> want(a.size());
  for (size_t i = 0; i < a.size(); ++i) want[i] = c.rule(a[i], b[i], fa, fb);
  return want;
}

// Index of the first byte of the layer that differs from want, or -1.
long FirstDifference(int layer, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < want.size(); ++i)
    if (texGen.layers[layer][i] != want[i]) return static_cast<long>(i);
  return -1;
}

TEST(CombineReference, EveryBytePairAtEveryFactorPair) {
  // Byte i of layer 0 is i mod 256 and of layer 1 is i / 256 mod 256, so
  // the first 65536 bytes hold every pair (a, b).
  InitLayers(256, 128);
  for (size_t i = 0; i < TexLayerBytes(); ++i) {
    texGen.layers[0][i] = static_cast<uint8_t>(i);
    texGen.layers[1][i] = static_cast<uint8_t>(i >> 8);
  }
  const std::vector<uint8_t> a(texGen.layers[0], texGen.layers[0] + 65536),
      b(texGen.layers[1], texGen.layers[1] + 65536);
  for (const Combine& c : kCombines)
    for (float fa : kFactors)
      for (float fb : kFactors) {
        const std::vector<uint8_t> want = Expected(c, a, b, fa, fb);
        c.op(0, 1, 2, fa, fb);
        const long i = FirstDifference(2, want);
        EXPECT_EQ(i, -1) << c.name << " at " << fa << ", " << fb << ": (" << int{a[i]} << ", "
                         << int{b[i]} << ") gives " << int{texGen.layers[2][i]} << ", not "
                         << int{want[i]};
      }
  FreeLayers();
}

TEST(CombineReference, EverySizeAndLayerChoice) {
  struct Size {
    int width, height;
  };
  // Below, at and past one 64-byte block, square and not.
  const Size sizes[] = {{2, 2}, {8, 2}, {2, 8}, {4, 16}, {32, 4}, {64, 32}};
  struct Layers {
    int a, b, dest;
  };
  const Layers choices[] = {{0, 1, 2}, {0, 1, 0}, {0, 1, 1}, {3, 3, 3},
                            {5, 1, 5}, {0, 5, 5}, {5, 5, 5}, {4, 5, 2}};
  const float pairs[][2] = {
      {0.6f, 0.5f}, {0.75f, -2.5f}, {1e30f, 0.7f}, {-0.3f, 0.0f}, {1.0f, 0.5f}};
  std::mt19937 random(7);
  for (const Size& size : sizes) {
    InitLayers(size.width, size.height);
    for (const Layers& l : choices)
      for (const Combine& c : kCombines)
        for (const auto& f : pairs) {
          for (int layer = 0; layer < kTexLayerCount; ++layer)
            for (size_t i = 0; i < TexLayerBytes(); ++i)
              texGen.layers[layer][i] = static_cast<uint8_t>(random());
          const std::vector<uint8_t> scratch = LayerBytes(5);
          const std::vector<uint8_t> want =
              Expected(c, LayerBytes(l.a), LayerBytes(l.b), f[0], f[1]);
          c.op(l.a, l.b, l.dest, f[0], f[1]);
          EXPECT_EQ(FirstDifference(l.dest, want), -1)
              << c.name << " at " << f[0] << ", " << f[1] << ", " << size.width << " x "
              << size.height << ", layers " << l.a << ", " << l.b << " into " << l.dest;
          if (l.dest != 5) {
            EXPECT_EQ(LayerBytes(5), scratch) << c.name;
          }
        }
    FreeLayers();
  }
}

}  // namespace
