// Colour operations: RGB and HSV scaling and offsets, the sine curve and the
// two histogram maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "hsv.h"
#include "kernels/kernels.h"
#include "ops.h"
#include "texgen.h"

namespace {

using ColourOp = void (*)(int32_t source, int32_t dest);

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// ChannelMapsAtEverySizeAndLayerChoice copies layer bytes into a vector of these with memcpy, so
// this must stay three packed uint8_t members in r, g, b order.
struct Pixel {
  uint8_t r, g, b;
  bool operator==(const Pixel&) const = default;
};

// int{} prints the channels as numbers rather than as characters.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(" << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ")";
}

// Layers are packed RGB, so stepping by 3 over every byte gives each pixel the same colour.
void FillPixel(int layer, Pixel p) {
  uint8_t* bytes = texGen.layers[layer];
  for (size_t i = 0; i < TexLayerBytes(); i += 3) {
    bytes[i] = p.r;
    bytes[i + 1] = p.g;
    bytes[i + 2] = p.b;
  }
}

// index counts pixels, not bytes; on the 16 x 16 layers 255 is the last pixel.
Pixel PixelAt(int layer, size_t index) {
  const uint8_t* p = texGen.layers[layer] + index * 3;
  return {p[0], p[1], p[2]};
}

std::vector<uint8_t> LayerBytes(int layer) {
  return {texGen.layers[layer], texGen.layers[layer] + TexLayerBytes()};
}

// Byte i holds (i x 3 + 1) mod 256 (every value in every channel of a
// 16 x 16 layer, in a different order per channel).
void FillMixed(int layer) {
  // Channel c of pixel p gets 9p + 3c + 1 mod 256. Because 9 is odd, the 256 pixels give 256
  // distinct values per channel. Pixel 0 is (1, 4, 7) and pixel 28 is (253, 0, 3).
  for (size_t i = 0; i < TexLayerBytes(); ++i)
    texGen.layers[layer][i] = static_cast<uint8_t>(i * 3 + 1);
}

// Each test starts on fresh 16 x 16 layers (256 pixels) and frees them at the end.
class ColourTest : public ::testing::Test {
 protected:
  void SetUp() override { InitLayers(16, 16); }
  void TearDown() override { FreeLayers(); }
};

struct PixelCase {
  const char* what;
  ColourOp op;
  Pixel in, expected;
};

TEST_F(ColourTest, PerPixelResults) {
  // Each case has one colour across the whole source, so the first and the last pixel must both
  // show the expected result.
  const PixelCase cases[] = {
      {"scale RGB 1, 1, 1 copies",
       [](int s, int d) { scaleLayerRGB(s, d, 1, 1, 1); },
       {12, 200, 255},
       {12, 200, 255}},
      {"scale RGB 2: 128 reaches 255",
       [](int s, int d) { scaleLayerRGB(s, d, 2, 2, 2); },
       {128, 127, 0},
       {255, 254, 0}},
      {"scale RGB: the product is single (10 x 0.7f is 7)",
       [](int s, int d) { scaleLayerRGB(s, d, 0.7f, 1, 1); },
       {10, 5, 5},
       {7, 5, 5}},
      {"scale RGB: negative and NaN give 0",
       [](int s, int d) { scaleLayerRGB(s, d, -1, kNaN, 0.5f); },
       {100, 100, 255},
       {0, 0, 127}},
      {"adjust RGB -300, 0, 300",
       [](int s, int d) { adjustLayerRGB(s, d, -300, 0, 300); },
       {50, 60, 70},
       {0, 60, 255}},
      {"adjust RGB: 32-bit sums wrap",
       [](int s, int d) { adjustLayerRGB(s, d, INT32_MAX, INT32_MAX, INT32_MIN); },
       {1, 0, 0},
       {0, 255, 0}},
      {"sine at frequency 0 is 127",
       [](int s, int d) { sineLayerRGB(s, d, 0, 0, 0); },
       {0, 100, 255},
       {127, 127, 127}},
      {"sine at 0.5: the single pi puts byte 1 just past the crest",
       [](int s, int d) { sineLayerRGB(s, d, 0.5f, 0.5f, 0.5f); },
       {1, 0, 3},
       {254, 127, 0}},
      {"sine: NaN frequency gives 0",
       [](int s, int d) { sineLayerRGB(s, d, kNaN, 0, 0); },
       {9, 9, 9},
       {0, 127, 127}},
      {"HSV: red + 120 is green",
       [](int s, int d) { adjustLayerHSV(s, d, 120, 0, 0); },
       {255, 0, 0},
       {0, 255, 0}},
      {"HSV: red + 240 is blue",
       [](int s, int d) { adjustLayerHSV(s, d, 240, 0, 0); },
       {255, 0, 0},
       {0, 0, 255}},
      {"HSV: hue -120 wraps to 240",
       [](int s, int d) { adjustLayerHSV(s, d, -120, 0, 0); },
       {255, 0, 0},
       {0, 0, 255}},
      {"HSV: blue is 240, half of it green",
       [](int s, int d) { scaleLayerHSV(s, d, 0.5f, 1, 1); },
       {0, 0, 255},
       {0, 255, 0}},
      {"HSV: cyan is 180",
       [](int s, int d) { adjustLayerHSV(s, d, -180, 0, 0); },
       {0, 255, 255},
       {255, 0, 0}},
      {"HSV: saturation 0 gives grey at the maximum",
       [](int s, int d) { scaleLayerHSV(s, d, 1, 0, 1); },
       {10, 200, 30},
       {200, 200, 200}},
      {"HSV: grey hue -1 wraps to 359 when saturated",
       [](int s, int d) { adjustLayerHSV(s, d, 0, 0.5f, 0); },
       {200, 200, 200},
       {200, 100, 101}},
      {"HSV: unit factors truncate the round trip",
       [](int s, int d) { scaleLayerHSV(s, d, 1, 1, 1); },
       {255, 0, 1},
       {255, 0, 0}},
      {"HSV: 4 + (gc - rc) / delta is rounded once, to single",
       [](int s, int d) { scaleLayerHSV(s, d, 1, 1, 1); },
       {0, 63, 254},
       {0, 62, 254}},
      {"HSV: unit factors keep this one",
       [](int s, int d) { scaleLayerHSV(s, d, 1, 1, 1); },
       {37, 150, 91},
       {37, 150, 91}},
      {"HSV: value offset",
       [](int s, int d) { adjustLayerHSV(s, d, 0, 0, -50); },
       {10, 200, 30},
       {7, 150, 22}},
      {"HSV: all three offsets",
       [](int s, int d) { adjustLayerHSV(s, d, 7.3f, 0.1f, -3.6f); },
       {200, 120, 40},
       {196, 129, 19}},
      {"HSV: all three factors",
       [](int s, int d) { scaleLayerHSV(s, d, 1.37f, 0.8f, 1.1f); },
       {200, 120, 40},
       {220, 175, 79}},
      {"HSV: the sector constant is a double, not a single",
       [](int s, int d) { adjustLayerHSV(s, d, 26.588233947753906f, 0, 0); },
       {255, 0, 0},
       {255, 112, 0}},
      {"HSV: a tiny negative hue rounds up to 360 and wraps to red",
       [](int s, int d) { adjustLayerHSV(s, d, -1e-6f, 0, 0); },
       {255, 0, 0},
       {255, 0, 0}},
      {"HSV: large hue wraps",
       [](int s, int d) { adjustLayerHSV(s, d, 3600120, 0, 0); },
       {255, 0, 0},
       {0, 255, 0}},
      {"HSV: a hue of 1.2e32 wraps to its remainder 312",
       [](int s, int d) { scaleLayerHSV(s, d, 1e30f, 1, 1); },
       {0, 255, 0},
       {255, 0, 203}},
      {"HSV: infinite hue is grey",
       [](int s, int d) { scaleLayerHSV(s, d, kInf, 1, 1); },
       {0, 255, 0},
       {255, 255, 255}},
      {"HSV: NaN saturation stores 0 where it is used",
       [](int s, int d) { adjustLayerHSV(s, d, 0, kNaN, 0); },
       {10, 200, 30},
       {0, 200, 0}},
  };
  // Layer 0 is the source and layer 1 the destination, refilled and rewritten for every case.
  for (const PixelCase& c : cases) {
    FillPixel(0, c.in);
    c.op(0, 1);
    EXPECT_EQ(PixelAt(1, 0), c.expected) << c.what;
    EXPECT_EQ(PixelAt(1, 255), c.expected) << c.what;
  }
}

TEST_F(ColourTest, Equalise) {
  // Each channel 0 in the first half of the pixels, 255 in the second.
  std::memset(texGen.layers[0], 0, TexLayerBytes() / 2);
  // 768 bytes split in half gives 128 pixels of (0, 0, 0) and 128 of (255, 255, 255).
  std::memset(texGen.layers[0] + TexLayerBytes() / 2, 255, TexLayerBytes() / 2);
  equalizeRGB(0, 1);
  // By the rule in EqualiseByPixel, value 0 accumulates 128 x 255 / 256 = 127.5, and nearbyint
  // rounds that to the even 128.
  EXPECT_EQ(PixelAt(1, 0), (Pixel{128, 128, 128})) << "round(127.5) is 128";
  EXPECT_EQ(PixelAt(1, 255), (Pixel{255, 255, 255}));

  FillMixed(0);
  equalizeRGB(0, 1);
  // Uniform: value i maps to round((i + 1) x 255 / 256).
  EXPECT_EQ(PixelAt(1, 0), (Pixel{2, 5, 8})) << "from (1, 4, 7)";
  EXPECT_EQ(PixelAt(1, 28), (Pixel{253, 1, 4})) << "from (253, 0, 3)";
  // FillMixed holds 0 and 255 in every channel, so stretching keeps the full range (lo 0, hi 255)
  // and must give the same table as equalising.
  stretchRGB(0, 2);
  EXPECT_EQ(LayerBytes(2), LayerBytes(1))
      << "a channel spanning 0 to 255 stretches as it equalises";
}

TEST_F(ColourTest, StretchWithinTheOccupiedRange) {
  FillPixel(0, {50, 7, 255});
  stretchRGB(0, 1);
  // A single value per channel makes lo equal hi, so the factor is 0 and each channel maps to its
  // own value.
  EXPECT_EQ(LayerBytes(1), LayerBytes(0)) << "a constant layer";

  FillPixel(0, {50, 0, 200});
  // Pixels 128 to 255 become (100, 1, 200), so red and green each hold two values, one per half,
  // and blue stays 200.
  for (size_t p = 128; p < 256; ++p) std::memcpy(texGen.layers[0] + p * 3, "\x64\x01\xc8", 3);
  stretchRGB(0, 1);
  // Red: 50 and 100 in halves; 50 maps to 50 + 128 x 50 / 256. Green: 0 and 1
  // in halves; 0 maps to round(0.5), which is 0.
  EXPECT_EQ(PixelAt(1, 0), (Pixel{75, 0, 200}));
  // The top value collects all 256 pixels, so it lands on hi: 50 + 256 x 50 / 256 = 100.
  EXPECT_EQ(PixelAt(1, 200), (Pixel{100, 1, 200}));
}

TEST_F(ColourTest, SourceMayBeTheDestinationAndNoOtherLayerChanges) {
  // Every colour operation, with parameters that change the bytes, is run the same way below.
  const ColourOp ops[] = {
      [](int s, int d) { scaleLayerRGB(s, d, 1.5f, 0.5f, -2); },
      [](int s, int d) { scaleLayerHSV(s, d, 1.5f, 0.5f, 2); },
      [](int s, int d) { adjustLayerRGB(s, d, 40, -40, 0); },
      [](int s, int d) { adjustLayerHSV(s, d, 90, 0.25f, -10); },
      [](int s, int d) { sineLayerRGB(s, d, 0.01f, 1.5f, -3); },
      equalizeRGB,
      stretchRGB,
  };
  for (ColourOp op : ops) {
    FillMixed(0);
    FillPixel(5, {9, 8, 7});
    // The out-of-place result into layer 1 is the reference for both in-place runs; layer 5 must
    // keep its (9, 8, 7) fill, so the operation wrote nothing beyond its destination.
    op(0, 1);
    const std::vector<uint8_t> expected = LayerBytes(1);
    for (size_t p = 0; p < 256; ++p) EXPECT_EQ(PixelAt(5, p), (Pixel{9, 8, 7}));
    op(0, 0);
    EXPECT_EQ(LayerBytes(0), expected) << "in place";
    FillMixed(5);
    // Layer 5 is given the same mixed bytes, so an in-place run there must match the reference
    // too.
    op(5, 5);
    EXPECT_EQ(LayerBytes(5), expected) << "in place on the scratch layer";
  }
}

// The per-channel operations as written, pixel by pixel, for checking the
// whole-layer loops. `value` holds the red, green and blue parameters.
void ScaleRgbByPixel(int source, int dest, const float value[3]) {
  for (size_t i = 0; i < TexLayerBytes(); ++i) {
    const uint8_t byte = texGen.layers[source][i];
    // The product is formed in double and rounded to single before the clamp, so 10 x 0.7f gives
    // exactly 7.
    const float v = static_cast<float>(byte * static_cast<double>(value[i % 3]));
    texGen.layers[dest][i] = ClampByte(static_cast<double>(v));
  }
}

void AdjustRgbByPixel(int source, int dest, const float value[3]) {
  for (size_t i = 0; i < TexLayerBytes(); ++i) {
    // The sum is taken in 64 bits and then cut to 32, so it wraps the way the layer code does: 1 +
    // INT32_MAX becomes INT32_MIN and ends at 0.
    const int64_t sum = texGen.layers[source][i] + int64_t{SlotInt(value[i % 3])};
    texGen.layers[dest][i] = ClampByte(static_cast<int32_t>(static_cast<uint32_t>(sum)));
  }
}

void SineRgbByPixel(int source, int dest, const float value[3]) {
  for (size_t i = 0; i < TexLayerBytes(); ++i) {
    // The frequency times pi is rounded to single first, then the sine is taken in double. A
    // frequency of 0 gives (0 + 1) x 127.5 = 127.5, which truncates to 127.
    const float f = static_cast<float>(static_cast<double>(value[i % 3]) * kTexPi);
    const double s = std::sin(texGen.layers[source][i] * static_cast<double>(f));
    texGen.layers[dest][i] = static_cast<uint8_t>(TexTrunc((s + 1.0) * 127.5));
  }
}

// stretch: each channel into its own occupied range; else over 0 to 255.
void EqualiseByPixel(int source, int dest, bool stretch) {
  // One 256-entry table per channel, built completely before any byte is written, so the
  // destination may be the source.
  uint8_t table[3][256];
  const double pixels = static_cast<double>(texGen.width) * texGen.height;
  for (int c = 0; c < 3; ++c) {
    uint32_t histogram[256] = {};
    for (size_t i = c; i < TexLayerBytes(); i += 3) ++histogram[texGen.layers[source][i]];
    int lo = 0, hi = 255;
    // Stretching narrows lo and hi to the channel's lowest and highest occupied values; the bounds
    // stop the scans at the ends.
    if (stretch) {
      while (lo < 255 && histogram[lo] == 0) ++lo;
      while (hi > 0 && histogram[hi] == 0) --hi;
    }
    // The step per pixel is rounded to single, and the running total is rounded to single after
    // each add. Value v maps to the nearest whole number to lo plus (pixels at or below v) x step.
    const float k = static_cast<float>((hi - lo) / pixels);
    float acc = static_cast<float>(lo);
    for (int v = 0; v < 256; ++v) {
      acc = static_cast<float>(acc + histogram[v] * static_cast<double>(k));
      table[c][v] = static_cast<uint8_t>(TexTrunc(std::nearbyint(static_cast<double>(acc))));
    }
  }
  // Each byte reads only its own source byte before writing the same index.
  for (size_t i = 0; i < TexLayerBytes(); ++i)
    texGen.layers[dest][i] = table[i % 3][texGen.layers[source][i]];
}

// op is the layer operation under test and byPixel its pixel-by-pixel rule. Equalise and stretch
// have one empty parameter set and ignore the pointer.
struct ChannelOp {
  const char* name;
  void (*op)(int32_t source, int32_t dest, const float value[3]);
  void (*byPixel)(int source, int dest, const float value[3]);
  std::vector<std::vector<float>> values;  // red, green, blue; equal ones give a grey map
};

const ChannelOp kChannelOps[] = {
    {"scaleLayerRGB",
     [](int32_t s, int32_t d, const float v[3]) { scaleLayerRGB(s, d, v[0], v[1], v[2]); },
     ScaleRgbByPixel,
     {{1.2f, 0.9f, 0.7f},
      {2.7f, 2.7f, 2.7f},
      {0.0f, -0.0f, -1.0f},
      {1e30f, 1e-30f, 255.5f},
      {0.5f, 0.5f, kInf}}},
    {"adjustLayerRGB",
     [](int32_t s, int32_t d, const float v[3]) {
       // Both this call and AdjustRgbByPixel take the parameters through SlotInt, so both sides
       // see the same integers.
       adjustLayerRGB(s, d, SlotInt(v[0]), SlotInt(v[1]), SlotInt(v[2]));
     },
     AdjustRgbByPixel,
     {{-20, 10, 30}, {-160, -160, -160}, {0, 256, -256}, {2147483520.0f, -2147483648.0f, 255}}},
    {"sineLayerRGB",
     [](int32_t s, int32_t d, const float v[3]) { sineLayerRGB(s, d, v[0], v[1], v[2]); },
     SineRgbByPixel,
     {{0.5f, 0.7f, 0.9f}, {0.06f, 0.06f, 0.06f}, {0.0f, -1.0f, 1e10f}, {100.3f, 3e5f, -7.0f}}},
    {"equalizeRGB",
     [](int32_t s, int32_t d, const float*) { equalizeRGB(s, d); },
     [](int s, int d, const float*) { EqualiseByPixel(s, d, false); },
     {{}}},
    {"stretchRGB",
     [](int32_t s, int32_t d, const float*) { stretchRGB(s, d); },
     [](int s, int d, const float*) { EqualiseByPixel(s, d, true); },
     {{}}},
};

TEST(ColourReference, ChannelMapsAtEverySizeAndLayerChoice) {
  struct Size {
    int width, height;
  };
  // Below, at and past one run of three 64-byte blocks, square and not; at
  // 16 x 16 and up every channel holds every byte value.
  const Size sizes[] = {{2, 2}, {8, 2}, {2, 8}, {4, 16}, {16, 16}, {32, 4}, {64, 32}};
  struct Layers {
    int source, dest;
  };
  // Covers separate layers, in place on three layers, and writes into another layer. The reference
  // always writes layer 3, so layer 3 must not be any of these.
  const Layers choices[] = {{0, 1}, {2, 2}, {5, 5}, {5, 0}, {4, 5}};
  // A fixed seed makes the bytes and the shuffle the same on every run.
  std::mt19937 random(11);
  for (const Size& size : sizes) {
    InitLayers(size.width, size.height);
    // Random bytes; from 256 pixels on, pixel p of a ramp (p, p + 85, p + 170)
    // first, so that every channel holds every value, in shuffled places.
    std::vector<uint8_t> input(TexLayerBytes());
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(random());
    // At 2 x 2 only the first 4 ramp pixels fit. From 256 pixels on, channel c holds p + 85c
    // wrapped to a byte for every p, so every value appears.
    for (size_t p = 0; p < 256 && 3 * p < input.size(); ++p)
      for (size_t c = 0; c < 3; ++c) input[3 * p + c] = static_cast<uint8_t>(p + 85 * c);
    std::vector<Pixel> pixels(input.size() / 3);
    std::memcpy(pixels.data(), input.data(), input.size());
    // Whole pixels are shuffled, so each ramp triple stays together while moving to a random
    // place.
    std::shuffle(pixels.begin(), pixels.end(), random);
    std::memcpy(input.data(), pixels.data(), input.size());
    for (const ChannelOp& c : kChannelOps)
      for (const std::vector<float>& value : c.values)
        for (const Layers& l : choices) {
          std::memcpy(texGen.layers[l.source], input.data(), input.size());
          // The reference result is kept from layer 3 before the operation runs on the chosen
          // layers.
          c.byPixel(l.source, 3, value.data());
          const std::vector<uint8_t> want = LayerBytes(3);
          std::memcpy(texGen.layers[l.source], input.data(), input.size());
          c.op(l.source, l.dest, value.data());
          EXPECT_EQ(LayerBytes(l.dest), want) << c.name << " " << size.width << " x " << size.height
                                              << ", layer " << l.source << " into " << l.dest;
        }
    // Layers are freed before the next size is set up.
    FreeLayers();
  }
}

// The sine curve's table is built from a few library calls and rotations
// (in both builds), with the library call itself wherever the result lies
// near a whole number: every byte against the rule at frequencies of every
// size, the round ones (whose odd multiples put sines at +-1, next to 0 and
// 255) among them.
TEST(ColourReference, SineCurveAtManyFrequencies) {
  InitLayers(16, 16);
  // Every channel holds every byte value, so each table entry of the curve is checked.
  FillMixed(0);
  std::vector<float> frequencies = {0.0f,  -0.0f, 0.5f,  -0.5f, 1.0f,    1.5f, 2.0f, 1e-30f,
                                    1e-8f, 1e6f,  3e20f, 1e38f, 3.4e38f, kInf, kNaN};
  // Frequencies from 0.05 to 2 in steps of 0.05.
  for (int k = 1; k <= 40; ++k) frequencies.push_back(k / 20.0f);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-2.0f, 2.0f), exponent(-20.0f, 20.0f);
  for (int k = 0; k < 60; ++k) frequencies.push_back(unit(random));
  // Magnitudes from 2^-20 to 2^20, alternating in sign.
  for (int k = 0; k < 60; ++k)
    frequencies.push_back(std::exp2(exponent(random)) * (k % 2 ? 1.0f : -1.0f));
  while (frequencies.size() % 3 != 0) frequencies.push_back(0.25f);
  for (size_t k = 0; k < frequencies.size(); k += 3) {
    const float* value = &frequencies[k];
    SineRgbByPixel(0, 1, value);
    sineLayerRGB(0, 2, value[0], value[1], value[2]);
    EXPECT_EQ(LayerBytes(2), LayerBytes(1)) << value[0] << ", " << value[1] << ", " << value[2];
  }
  FreeLayers();
}

// RgbToHsv and HsvToRgb as written, stepping hues by 360 one at a time, for
// finite changes that keep hues small.
struct HsvByText {
  float h, s, v;
};

HsvByText RgbToHsvByText(int r, int g, int b) {
  const int max = std::max({r, g, b}), min = std::min({r, g, b});
  // Value is the largest channel, and saturation is (max - min) / max.
  HsvByText out{0, 0, static_cast<float>(max)};
  out.s = max != 0 ? static_cast<float>(static_cast<double>(max - min) / max) : 0.0f;
  if (out.s == 0) {
    // Grey keeps the hue -1. Adding 0.5 saturation to grey 200 puts it in sector 5 with f about
    // 0.98, so p = 100 and q = 101, which gives (200, 100, 101).
    out.h = -1;
    return out;
  }
  const float delta = static_cast<float>(max - min);
  const float rc = static_cast<float>(max - r), gc = static_cast<float>(max - g),
              bc = static_cast<float>(max - b);
  float h;
  // Each sector's offset is found in double and rounded to single. For pure red, bc and gc are
  // both 255, so the hue is 0.
  if (r == max) h = static_cast<float>((static_cast<double>(bc) - gc) / delta);
  else if (g == max) h = static_cast<float>(2 + (static_cast<double>(rc) - bc) / delta);
  else h = static_cast<float>(4 + (static_cast<double>(gc) - rc) / delta);
  h = static_cast<float>(h * 60.0);
  while (h < 0) h = static_cast<float>(h + 360.0);
  while (h >= 360) h = static_cast<float>(h - 360.0);
  out.h = h;
  return out;
}

Pixel HsvToRgbByText(float h, float s, float v) {
  while (h < 0) h = static_cast<float>(h + 360.0);
  while (h >= 360) h = static_cast<float>(h - 360.0);
  float r = v, g = v, b = v;
  if (s != 0) {
    // Multiplying by the double 0.016666667 gives the sector number in the integer part and the
    // position within the sector in the fraction.
    h = static_cast<float>(h * 0.016666667);
    const int i = TexTrunc(h);
    const float f = static_cast<float>(h - i);
    const float p = static_cast<float>((1 - static_cast<double>(s)) * v);
    const float q = static_cast<float>((1 - static_cast<double>(s) * f) * v);
    const float t = static_cast<float>((1 - (1 - static_cast<double>(f)) * s) * v);
    const float sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    r = sectors[i][0], g = sectors[i][1], b = sectors[i][2];
  }
  // Channels are truncated to bytes, not rounded, which is why unit factors can lose 1 in the
  // round trip.
  auto byte = [](float c) { return static_cast<uint8_t>(TexTrunc(c)); };
  return {byte(r), byte(g), byte(b)};
}

// Scale multiplies and adjust adds, in double then rounded to single. Saturation is clamped to
// 0..1 and value to 0..255, while the hue is left for HsvToRgbByText to wrap.
void ChangeHsvByText(int source, int dest, const HsvChange& change) {
  for (size_t i = 0; i < TexLayerBytes(); i += 3) {
    const uint8_t* in = texGen.layers[source] + i;
    HsvByText c = RgbToHsvByText(in[0], in[1], in[2]);
    if (change.scale) {
      c.h = static_cast<float>(static_cast<double>(c.h) * change.h);
      c.s = static_cast<float>(static_cast<double>(c.s) * change.s);
      c.v = static_cast<float>(static_cast<double>(c.v) * change.v);
    } else {
      c.h = static_cast<float>(static_cast<double>(c.h) + change.h);
      c.s = static_cast<float>(static_cast<double>(c.s) + change.s);
      c.v = static_cast<float>(static_cast<double>(c.v) + change.v);
    }
    c.s = c.s > 1 ? 1 : c.s < 0 ? 0 : c.s;
    c.v = c.v > 255 ? 255 : c.v < 0 ? 0 : c.v;
    const Pixel p = HsvToRgbByText(c.h, c.s, c.v);
    uint8_t* out = texGen.layers[dest] + i;
    out[0] = p.r, out[1] = p.g, out[2] = p.b;
  }
}

// Each entry is scale-or-adjust followed by hue, saturation and value. These stay finite and small
// enough for the step-by-360 rule, and the lanes test reuses them.
const HsvChange kHsvChanges[] = {
    {true, 1.1f, 0.5f, 1},
    {true, 3.7f, 1.2f, 0.8f},
    {true, -2.5f, 2, 1.5f},
    {true, 0, 1, 1},
    {true, 1, 0, 1},
    {true, 100, 1, 1},
    {true, 1e-3f, -1, 300},
    {false, 40, 0.2f, -10},
    {false, -400, -0.5f, 300},
    {false, 720.5f, 1.5f, -300},
    {false, 0, 0.5f, 0},
    {false, -1e-6f, 0, 0},
    {false, 5000.25f, 0.1f, 0.1f},
};

TEST(ColourReference, HsvAtEverySizeAndLayerChoice) {
  struct Case {
    int width, height;
    bool grey;
  };
  // 64 x 32 has more colours in its first 1024 pixels than the cache keeps
  // to itself, so the rest goes through the wide build where it is in use.
  const Case cases[] = {{2, 2, false},  {8, 2, false},   {2, 16, false},
                        {16, 16, true}, {64, 32, false}, {64, 32, true}};
  struct Layers {
    int source, dest;
  };
  // The reference writes layer 3 again, so layer 3 is kept out of these choices.
  const Layers choices[] = {{0, 1}, {2, 2}, {5, 5}, {5, 0}};
  std::mt19937 random(5);
  for (const Case& c : cases) {
    InitLayers(c.width, c.height);
    std::vector<uint8_t> input(TexLayerBytes());
    for (size_t i = 0; i < input.size(); i += 3) {
      for (int k = 0; k < 3; ++k) input[i + k] = static_cast<uint8_t>(random());
      // In a grey case every pixel has equal channels and so takes the zero-saturation path.
      if (c.grey) input[i + 1] = input[i + 2] = input[i];
    }
    for (const HsvChange& change : kHsvChanges)
      for (const Layers& l : choices) {
        std::memcpy(texGen.layers[l.source], input.data(), input.size());
        ChangeHsvByText(l.source, 3, change);
        const std::vector<uint8_t> want = LayerBytes(3);
        std::memcpy(texGen.layers[l.source], input.data(), input.size());
        if (change.scale) scaleLayerHSV(l.source, l.dest, change.h, change.s, change.v);
        else adjustLayerHSV(l.source, l.dest, change.h, change.s, change.v);
        EXPECT_EQ(LayerBytes(l.dest), want)
            << (change.scale ? "scale " : "adjust ") << change.h << ", " << change.s << ", "
            << change.v << " at " << c.width << " x " << c.height << ", layer " << l.source
            << " into " << l.dest;
      }
    FreeLayers();
  }
}

// The lanes against the pixel rule, also where stepping the hue by 360 would
// not end: huge, infinite and NaN changes, and runs that end inside a group.
TEST(ColourReference, HsvLanesMatchThePixelRule) {
  // Only a kernel set with lanes is compared here.
  if (texKernels->changeHsvLanes == nullptr) GTEST_SKIP() << "the plain kernel set has no lanes";
  const float kInfinity = std::numeric_limits<float>::infinity();
  std::vector<HsvChange> changes(std::begin(kHsvChanges), std::end(kHsvChanges));
  // These changes would leave the step-by-360 loops running without end, so they are compared only
  // against ChangeHsv.
  const HsvChange extremes[] = {
      {true, 3e9f, 1, 1},
      {true, 1e30f, 0.7f, 1},
      {true, -7e12f, 1, 1},
      {true, kInfinity, 1, 1},
      {true, kNaN, 1, 1},
      {true, 1, kNaN, 1},
      {true, 1, 1, kNaN},
      {false, 2147483520.0f, 0.3f, 0},
      {false, -1e20f, 0, 0},
      {false, kInfinity, 1, 1},
      {false, 0, kInfinity, -kInfinity},
      {false, kNaN, 0.5f, 0},
  };
  changes.insert(changes.end(), std::begin(extremes), std::end(extremes));
  // Every grey, then random colours; runs of 1 to 19 pixels from every start.
  std::mt19937 random(3);
  std::vector<uint8_t> in(3 * 4096), out(in.size());
  // The first 768 bytes give pixels (k, k, k) for k from 0 to 255, which is every grey.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i < 768 ? i / 3 : random());
  for (const HsvChange& change : changes) {
    for (size_t start = 0, count = 1; start + count <= 4096;
         start += count, count = count % 19 + 1) {
      // Zeroing the output first means a pixel the lanes leave unwritten shows up as a mismatch
      // rather than as an earlier result.
      std::fill(out.begin(), out.end(), 0);
      texKernels->changeHsvLanes(in.data() + 3 * start, out.data() + 3 * start, count, change);
      for (size_t p = start; p < start + count; ++p) {
        // ChangeHsv is the per-pixel rule. ASSERT_EQ stops at the first wrong colour, so one fault
        // does not flood the output.
        const Rgb want = ChangeHsv({in[3 * p], in[3 * p + 1], in[3 * p + 2]}, change);
        ASSERT_EQ((Pixel{out[3 * p], out[3 * p + 1], out[3 * p + 2]}),
                  (Pixel{want.r, want.g, want.b}))
            << "colour " << p << " (" << int{in[3 * p]} << ", " << int{in[3 * p + 1]} << ", "
            << int{in[3 * p + 2]} << ") with " << (change.scale ? "scale " : "adjust ") << change.h
            << ", " << change.s << ", " << change.v;
      }
    }
  }
}

}  // namespace
