// Source operations (opcodes 0-8).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ops.h"
#include "parallel.h"
#include "texgen.h"

namespace {

// Use reallocates every layer at the new size and zeroes texSeed. Each test therefore starts from
// a known seed unless it passes its own, and SetUp gives 16x16.
struct Sources : ::testing::Test {
  void Use(int32_t w, int32_t h) {
    InitLayers(w, h);
    texGen.texSeed = 0;
  }
  void SetUp() override { Use(16, 16); }
  void TearDown() override { FreeLayers(); }
  // A byte-for-byte snapshot of one whole layer, so EXPECT_EQ on two copies compares every pixel.
  static std::vector<uint8_t> Copy(int layer) {
    return {texGen.layers[layer], texGen.layers[layer] + TexLayerBytes()};
  }
};

// Steps the seed by a wrapping multiply (no increment) and returns its top 16 bits, so a seed of
// zero stays zero for good. The tests use it to predict TexRandom's draws and the seed left
// behind.
uint32_t Draw(uint32_t& seed) {
  seed *= 22695477u;
  return seed >> 16;
}

// subPlasma exactly as written, one CosineBlend per pixel and every pixel of
// every cell: the reference for the table-driven, cell-clipping version.
void ReferenceSubPlasma(int layer, int step, int seed, int amplitude, bool colour) {
  const int w = texGen.width, h = texGen.height;
  // Clearing first makes the result depend only on the drawn values and the cell writes, not on
  // what the layer held.
  std::memset(texGen.layers[layer], 0, TexLayerBytes());
  // A seed argument of 0 keeps the running texSeed. The tests set texGen.texSeed themselves and
  // pass 0, so the reference and subPlasma draw from the same point.
  if (seed != 0) texGen.texSeed = static_cast<uint32_t>(seed);
  for (int y = 0; y < h; y += step)
    for (int x = 0; x < w; x += step) {
      uint8_t* p = TexPixel(layer, x, y);
      // amplitude - 1 is the mask: 256 keeps the low byte, and 1 gives 0 yet still draws. Colour
      // takes three draws per grid point in r, g, b order; grey takes one and copies it.
      p[0] = static_cast<uint8_t>(TexRandom() & (amplitude - 1));
      p[1] = colour ? static_cast<uint8_t>(TexRandom() & (amplitude - 1)) : p[0];
      p[2] = colour ? static_cast<uint8_t>(TexRandom() & (amplitude - 1)) : p[0];
    }
  // With step 1 every pixel is a grid point, so nothing is blended.
  if (step <= 1) return;
  const float inv = static_cast<float>(1.0 / step);
  // Corner lookups go through the masks, so the far corners of the last row or column of cells
  // read grid points folded back into the layer.
  auto at = [&](int x, int y) {
    const uint8_t* p = TexPixel(layer, x & texGen.xMask, y & texGen.yMask);
    return Rgb{p[0], p[1], p[2]};
  };
  // Cells run past the right and bottom edges when step does not divide the size. Their pixels
  // fold back through the masks, and since later cells write last, they can overwrite earlier
  // pixels, grid points included.
  for (int y0 = 0; y0 < h; y0 += step)
    for (int x0 = 0; x0 < w; x0 += step) {
      const Rgb c00 = at(x0, y0), c10 = at(x0 + step, y0), c01 = at(x0, y0 + step),
                c11 = at(x0 + step, y0 + step);
      for (int i = 0; i < step; ++i)
        for (int j = 0; j < step; ++j) {
          // The horizontal fraction is j/step and the vertical one i/step; for example, step 4 and
          // j = 2 give 0.5. At j = i = 0 the blend must return c00 for grid points to keep their
          // drawn values.
          const Rgb v = CosineBlend(c00, c10, c01, c11, static_cast<float>(j * inv),
                                    static_cast<float>(i * inv));
          std::memcpy(TexPixel(layer, (x0 + j) & texGen.xMask, (y0 + i) & texGen.yMask), &v, 3);
        }
    }
}

// The cases include step 1, steps that do not divide the size, steps larger than the layer,
// non-square layers and a 2x2 layer.
TEST_F(Sources, SubPlasmaMatchesTheCellByCellReference) {
  const struct {
    int w, h, step;
    bool colour;
  } cases[] = {{16, 16, 1, true},     {16, 16, 2, false},  {16, 16, 3, true},
               {16, 16, 5, true},     {16, 16, 16, true},  {16, 16, 17, false},
               {16, 16, 40, true},    {32, 8, 6, true},    {32, 8, 12, true},
               {8, 32, 64, false},    {256, 256, 2, true}, {256, 256, 32, false},
               {256, 256, 256, true}, {512, 4, 4, true},   {64, 16, 16, false},
               {32, 8, 16, true},     {2, 2, 2, true}};
  for (const auto& c : cases) {
    Use(c.w, c.h);
    texGen.texSeed = 99;
    // The reference fills layer 1 and the tested code fills layer 0. Both start from seed 99, and
    // the equal final seeds prove they made the same number of draws.
    ReferenceSubPlasma(1, c.step, 0, 256, c.colour);
    const uint32_t seedAfter = texGen.texSeed;
    texGen.texSeed = 99;
    subPlasma(0, c.step, 0, 256, c.colour);
    EXPECT_EQ(Copy(0), Copy(1)) << c.w << "x" << c.h << " step " << c.step;
    EXPECT_EQ(texGen.texSeed, seedAfter);
    // Freed per case because the next Use allocates again.
    FreeLayers();
  }
}

// A 256x256 layer at step 16 has 16x16 grid points, each drawing r, g, b in row order from seed
// 1234; amplitude 256 keeps each draw's low byte.
TEST_F(Sources, SubPlasmaGridPointsKeepTheirDrawnValues) {
  Use(256, 256);
  subPlasma(0, 16, 1234, 256, true);
  uint32_t seed = 1234;
  for (int y = 0; y < 256; y += 16)
    for (int x = 0; x < 256; x += 16)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(TexPixel(0, x, y)[c], Draw(seed) & 255) << x << "," << y;
}

// Amplitude 1 masks every draw to 0. The layer was first filled with 9, so the all-zero result
// also shows it was cleared, and 16x16 grey grid points at step 1 consume exactly 256 draws.
TEST_F(Sources, SubPlasmaAmplitudeOneIsBlackButDraws) {
  colorLayer(0, 9, 9, 9);
  subPlasma(0, 1, 7, 1, false);
  for (uint8_t b : Copy(0)) ASSERT_EQ(b, 0);
  uint32_t seed = 7;
  for (int i = 0; i < 16 * 16; ++i) Draw(seed);
  EXPECT_EQ(texGen.texSeed, seed);
}

// Use left texSeed at 0 and the argument 0 keeps it, so every draw is 0 and so is every pixel.
TEST_F(Sources, SeedZeroFromTheStartMakesEveryDrawZero) {
  subPlasma(0, 4, 0, 256, true);
  for (uint8_t b : Copy(0)) ASSERT_EQ(b, 0);
}

// With one octave, only the base plasma is drawn, and it is black.
TEST_F(Sources, PerlinNoiseOctaves) {
  colorLayer(0, 5, 5, 5);
  perlinNoise(0, 4, 3, 256, 128, 1, true);
  for (uint8_t b : Copy(0)) ASSERT_EQ(b, 0);

  // Step 16, amplitude 256, persistence 128, 4 octaves: octaves of step 8, 4, 2
  // with amplitudes 128, 64, 32, summed with saturation over a black base.
  Use(64, 64);
  // Each later octave halves the step and scales the amplitude by persistence/256: 256*128>>8 =
  // 128, then 64 and 32, over steps 8, 4 and 2.
  perlinNoise(0, 16, 3, 256, 128, 4, true);
  const uint32_t seedAfter = texGen.texSeed;
  // The base is an amplitude-1 plasma: black, but its draws advance the seed from 3 exactly as
  // perlinNoise's base must.
  subPlasma(1, 16, 3, 1, true);
  for (auto [step, amp] : {std::pair{8, 128}, {4, 64}, {2, 32}}) {
    // Seed argument 0 continues the sequence; layer 5 serves as scratch for each octave.
    subPlasma(5, step, 0, amp, true);
    for (size_t i = 0; i < TexLayerBytes(); ++i)
      texGen.layers[1][i] =
          static_cast<uint8_t>(std::min(255, texGen.layers[1][i] + texGen.layers[5][i]));
  }
  EXPECT_EQ(Copy(0), Copy(1));
  EXPECT_EQ(texGen.texSeed, seedAfter);
}

// perlinNoise against its plain rule: subPlasma octaves added one after the
// other. Layer 5 must end holding the last octave, the seed in the same place,
// whether the rows are shared with the worker or not; steps that do not divide
// the layer, a zero amplitude cutting the octaves short and layer 5 as target.
TEST_F(Sources, PerlinNoiseMatchesOctaveByOctaveReference) {
  const struct {
    int w, h, layer, step, amplitude, persistence, octaves;
    bool colour;
  } cases[] = {{256, 256, 0, 32, 256, 160, 5, true}, {256, 256, 2, 64, 256, 128, 6, false},
               {64, 16, 1, 16, 200, 255, 5, true},   {32, 32, 0, 12, 256, 200, 4, true},
               {16, 64, 3, 128, 256, 180, 8, false}, {8, 8, 0, 4, 16, 64, 9, true},
               {64, 64, 5, 16, 256, 128, 4, true},   {2, 2, 0, 4, 256, 255, 3, true},
               {128, 32, 4, 256, 256, 250, 9, true}};
  for (const auto& c : cases) {
    Use(c.w, c.h);
    // When the target is layer 5, the reference overwrites 5 with each octave and then adds it to
    // itself, so the octave is doubled.
    const int other = c.layer == 5 ? 5 : c.layer == 1 ? 2 : 1;  // layer 5 adds the octave to itself
    for (bool worker : {false, true}) {
      // Both settings of the parallel helpers must give identical bytes and seed.
      UseParallelHelpers(worker);
      // Both runs start with the same scratch contents and seed, so layer 5 and texSeed can be
      // compared afterwards.
      colorLayer(5, 1, 2, 3);
      texGen.texSeed = 17;
      ReferenceSubPlasma(other, c.step, 0, 1, c.colour);
      uint32_t amp = c.amplitude, st = c.step;
      for (int octave = 1; octave < c.octaves; ++octave) {
        // For the 8x8 case (amplitude 16, persistence 64, step 4): octave 1 gets 4 at step 2,
        // octave 2 gets 1 at step 1, and octave 3 gets 0 at step 0, so it stops there despite nine
        // octaves.
        amp = amp * c.persistence >> 8;
        st >>= 1;
        if (amp == 0 || st == 0) break;
        ReferenceSubPlasma(5, st, 0, amp, c.colour);
        for (size_t i = 0; i < TexLayerBytes(); ++i)
          texGen.layers[other][i] =
              static_cast<uint8_t>(std::min(255, texGen.layers[other][i] + texGen.layers[5][i]));
      }
      const std::vector<uint8_t> expected = Copy(other), scratch = Copy(5);
      const uint32_t seedAfter = texGen.texSeed;
      colorLayer(5, 1, 2, 3);
      texGen.texSeed = 17;
      perlinNoise(c.layer, c.step, 0, c.amplitude, c.persistence, c.octaves, c.colour);
      const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " step " +
                               std::to_string(c.step) + " layer " + std::to_string(c.layer) +
                               (worker ? " worker" : "");
      EXPECT_EQ(Copy(c.layer), expected) << what;
      // With layer 5 as the target, the result itself is layer 5, so no separate scratch check is
      // made.
      if (c.layer != 5) {
        EXPECT_EQ(Copy(5), scratch) << what;
      }
      EXPECT_EQ(texGen.texSeed, seedAfter) << what;
    }
    // Restores the worker for the tests that follow.
    UseParallelHelpers(true);
    FreeLayers();
  }
}

// Zero factors give a flat 127. Non-zero ones give grey (three equal channels) spanning nearly the
// whole range but never reaching 255.
TEST_F(Sources, SinePlasma) {
  sinePlasma(0, 0.0f, 0.0f, 256.0f);
  for (uint8_t b : Copy(0)) ASSERT_EQ(b, 127);
  sinePlasma(0, 0.7f, 0.3f, 256.0f);
  int lo = 255, hi = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = TexPixel(0, x, y);
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
      lo = std::min<int>(lo, p[0]);
      hi = std::max<int>(hi, p[0]);
    }
  EXPECT_LT(lo, 20);
  EXPECT_GT(hi, 235);
  EXPECT_LE(hi, 254);
}

// A radial spot: equal at equal distances on both axes, 255 in the centre and falling to 0 toward
// the corners.
TEST_F(Sources, ParticleIsARoundSpotInTheCentre) {
  Use(256, 256);
  particle(0, 1.0f);
  EXPECT_EQ(TexPixel(0, 128, 128)[0], 255);
  EXPECT_EQ(TexPixel(0, 128, 128)[2], 255);
  EXPECT_GT(TexPixel(0, 128 + 64, 128)[0], 0);
  EXPECT_EQ(TexPixel(0, 128 + 64, 128)[0], TexPixel(0, 128, 128 + 64)[0]);
  EXPECT_EQ(TexPixel(0, 0, 128)[0], 75);  // one half-width: 255 - 180
  EXPECT_EQ(TexPixel(0, 0, 0)[0], 0);     // the corner's FastSqrt(2) is 1.5: past 255 / 180
}

// Only the low byte of each argument is kept: 256 + 7 becomes 7, -1 becomes 255 and 0x1234 becomes
// 0x34.
TEST_F(Sources, ColorLayerStoresLowBytes) {
  colorLayer(2, 256 + 7, -1, 0x1234);
  EXPECT_EQ(TexPixel(2, 15, 15)[0], 7);
  EXPECT_EQ(TexPixel(2, 15, 15)[1], 255);
  EXPECT_EQ(TexPixel(2, 15, 15)[2], 0x34);
}

// Cells are 4 wide and 2 high; the colour follows the parity of x/4 + y/2, even giving the second
// colour. For example, (15, 15) gives 3 + 7 = 10, which is even, so the pixel is 10.
TEST_F(Sources, CheckerBoard) {
  checkerBoardLayer(0, 4, 2, 1, 2, 3, 10, 20, 30);
  const struct {
    int x, y;
    uint8_t r;
  } cases[] = {{0, 0, 10}, {3, 1, 10}, {4, 0, 1}, {4, 2, 10}, {0, 2, 1}, {15, 15, 10}};
  for (auto c : cases) EXPECT_EQ(TexPixel(0, c.x, c.y)[0], c.r) << c.x << "," << c.y;
  EXPECT_EQ(TexPixel(0, 4, 0)[2], 3);

  // Cells 16 wide span the layer, so only (y/3) parity matters: rows 0-2 are 2, rows 3-5 are 1,
  // and so on.
  checkerBoardLayer(0, 16, 3, 1, 1, 1, 2, 2, 2);  // full-width cells: bands, colour 2 first
  for (int y = 0; y < 16; ++y) EXPECT_EQ(TexPixel(0, 9, y)[0], (y / 3) % 2 ? 1 : 2) << y;
}

TEST_F(Sources, Blobs) {
  colorLayer(0, 9, 9, 9);
  // Zero blobs clear the layer and draw nothing, yet the seed argument still lands in texSeed.
  blobsLayer(0, 5, 0, true);
  for (uint8_t b : Copy(0)) ASSERT_EQ(b, 0);
  EXPECT_EQ(texGen.texSeed, 5u);

  Use(64, 64);
  blobsLayer(0, 11, 1, false);
  uint32_t seed = 11;
  // Each blob draws x, y, then its strength: (low byte/255 + 0.1) * 150, from 15 to 165.
  const int bx = static_cast<int>(((Draw(seed) * 64) >> 8) & 63);
  const int by = static_cast<int>(((Draw(seed) * 64) >> 8) & 63);
  const float s0 = static_cast<float>(((Draw(seed) & 255) * 0.00392156862745 + 0.1) * 150);
  // At the blob's centre the distance is 0, the falloff is 1, and the pixel is the strength
  // itself.
  EXPECT_EQ(TexPixel(0, bx, by)[0], ClampByte(static_cast<double>(s0)));  // field 1 at the centre
  EXPECT_EQ(texGen.texSeed, seed);
  EXPECT_LT(TexPixel(0, (bx + 20) & 63, by)[0], TexPixel(0, bx, by)[0]);

  // Colour blobs draw one strength per channel, so some pixel has red differing from green.
  blobsLayer(0, 11, 16, true);
  bool coloured = false;
  for (int x = 0; x < 64; ++x) coloured |= TexPixel(0, x, 7)[0] != TexPixel(0, x, 7)[1];
  EXPECT_TRUE(coloured);
}

TEST_F(Sources, MandelBrotInsideIsRed) {
  Use(64, 64);
  std::string error;
  OpParams p = {};
  // Layer 1, then the corners (-2, -1.5) and (1, 1.5): 3 units over 64 pixels puts pixel (32, 32)
  // at -2 + 32*3/64 = -0.5.
  const float corners[] = {1, -2, -1.5f, 1, 1.5f};
  std::memcpy(p.slot, corners, sizeof corners);
  ASSERT_TRUE(RunOperation(7, p, error));
  const uint8_t* inside = TexPixel(1, 32, 32);  // c = (-0.5, 0)
  // Red is the escape count and green 255 minus it; points that never escape count 255.
  EXPECT_EQ(inside[0], 255);
  EXPECT_EQ(inside[1], 0);
  const uint8_t* outside = TexPixel(1, 0, 0);  // c = (-2, -1.5) escapes at once
  EXPECT_LT(outside[0], 3);
  EXPECT_EQ(outside[1], 255 - outside[0]);
}

// The escape count as written: 256 tests, no shortcut.
int ReferenceEscape(float cr, float ci) {
  // z starts at c, so the first test is on c itself. Squares are taken in double and rounded to
  // float, and escape is |z|² > 16.
  float zr = cr, zi = ci;
  for (int i = 0; i < 256; ++i) {
    const float zr2 = static_cast<float>(static_cast<double>(zr) * zr);
    const float zi2 = static_cast<float>(static_cast<double>(zi) * zi);
    if (static_cast<double>(zr2) + zi2 > 16.0) return i;
    zi = static_cast<float>(static_cast<double>(zr) * 2 * zi + ci);
    zr = static_cast<float>(static_cast<double>(zr2) - zi2 + cr);
  }
  // A point escaping at the last test and one never escaping both give 255.
  return 255;
}

// Every pixel against the loop as written, in both kernel builds: views
// across the set's edge, deep zooms whose steps round, views whose corners
// are huge, infinite or NaN (no escape, escape at once, overflow inside the
// loop), and widths below and across the eight lanes of a group.
TEST_F(Sources, MandelBrotMatchesThePlainIteration) {
  const float inf = INFINITY, nan = NAN;
  const struct {
    float left, top, width, height;
  } views[] = {{-2, -1.5f, 3, 3},
               {-0.76f, 0.08f, 0.02f, 0.02f},
               {-0.7454f, 0.1130f, 0.0004f, 0.0004f},
               {0.25f, -0.01f, 0.02f, 0.02f},
               {-1.79f, -0.01f, 0.03f, 0.02f},
               {-0.2f, -1.1f, 0.1f, 0.1f},
               {-0.75f, 0.1f, 1e-6f, 1e-6f},
               {0.3f, 0.0f, 1e-30f, -1e-38f},
               {-1.0f, 0.0f, 0.0f, 0.0f},
               {-2.0f, 0.0f, 4.0f, 0.0f},
               {1e19f, -1e19f, 1e20f, 1e20f},
               {-3e38f, 3e38f, 3.4e38f, -3.4e38f},
               {-inf, 0.0f, 1.0f, 1.0f},
               {0.0f, inf, 1.0f, -inf},
               {nan, 0.0f, 1.0f, 1.0f},
               {-0.5f, 0.0f, nan, 0.5f},
               {-0.0f, -0.0f, 1e-45f, 1e-45f}};
  // Sizes 4 and 2 are below the eight lanes of a group; 8, 16 and 64 fill whole groups.
  for (const int size : {64, 16, 8, 4, 2}) {
    Use(size, size);
    for (const auto& v : views) {
      mandelBrot(0, v.left, v.width, v.top, v.height, 16.0f);
      // Steps are rounded to float once and c advances by repeated float addition, so rounding
      // accumulates per pixel rather than being recomputed as x times the step.
      const float stepX = static_cast<float>(static_cast<double>(v.width) / size);
      const float stepY = static_cast<float>(static_cast<double>(v.height) / size);
      float ci = v.top;
      for (int y = 0; y < size; ++y) {
        float cr = v.left;
        for (int x = 0; x < size; ++x) {
          const int n = ReferenceEscape(cr, ci);
          const uint8_t* p = TexPixel(0, x, y);
          ASSERT_EQ(p[0], n) << v.left << " " << v.top << " size " << size << " at " << x << ","
                             << y;
          ASSERT_EQ(p[1], 255 - n);
          ASSERT_EQ(p[2], 255 - n);
          cr = static_cast<float>(static_cast<double>(cr) + stepX);
        }
        ci = static_cast<float>(static_cast<double>(ci) + stepY);
      }
    }
  }
}

// blobsLayer as written, pixel by pixel with its blobs inner.
void ReferenceBlobs(int layer, uint32_t seed, int count, bool colour) {
  const uint32_t w = static_cast<uint32_t>(texGen.width), h = static_cast<uint32_t>(texGen.height);
  int32_t bx[16], by[16];
  float s[3][16];
  for (int i = 0; i < count; ++i) {
    // Positions are masked with size - 1, which keeps them inside only for power-of-two sizes, as
    // all the cases are.
    bx[i] = static_cast<int32_t>(((Draw(seed) * w) >> 8) & (w - 1));
    by[i] = static_cast<int32_t>(((Draw(seed) * h) >> 8) & (h - 1));
    // Per blob the draw order is x, y, then one strength (grey) or three (colour).
    for (int c = 0; c < (colour ? 3 : 1); ++c)
      s[c][i] = static_cast<float>(((Draw(seed) & 255) * 0.00392156862745 + 0.1) * 150);
  }
  // The distance scale is size/3: for 64x64, 4096 * 0.333333 ≈ 1365.3, so r = d²/1365.3.
  const float inv = static_cast<float>(1.0 / (static_cast<int32_t>(w * h) * 0.333333));
  for (int32_t y = 0; y < static_cast<int32_t>(h); ++y)
    for (int32_t x = 0; x < static_cast<int32_t>(w); ++x) {
      float t[3] = {0, 0, 0};
      for (int i = 0; i < count; ++i) {
        const int32_t dx = bx[i] - x, dy = by[i] - y;
        const float r = static_cast<float>((dx * dx + dy * dy) * static_cast<double>(inv));
        const float r2 = static_cast<float>(static_cast<double>(r) * r);
        // The cubic is 1 at r = 0 and -0.444444 + 1.888888 - 2.444444 + 1 = 0 at r = 1.
        const float f = static_cast<float>(r2 * -0.444444 * r + r2 * 1.888888 - r * 2.444444 + 1);
        for (int c = 0; c < 3; ++c)
          t[c] = static_cast<float>(t[c] + static_cast<double>(f) * s[colour ? c : 0][i]);
      }
      uint8_t* p = TexPixel(layer, x, y);
      for (int c = 0; c < 3; ++c) p[c] = ClampByte(static_cast<double>(t[colour ? c : 0]));
    }
}

// The cases include seed 0, a 2x2 layer, one blob and non-square sizes.
TEST_F(Sources, BlobsMatchThePixelRule) {
  const struct {
    int w, h, seed, count;
    bool colour;
  } cases[] = {{256, 256, 5, 16, true},
               {64, 128, 77, 16, false},
               {128, 32, 0, 3, true},
               {2, 2, 9, 16, true},
               {8, 4, 123456, 1, false}};
  for (const auto& c : cases) {
    Use(c.w, c.h);
    ReferenceBlobs(1, static_cast<uint32_t>(c.seed), c.count, c.colour);
    blobsLayer(0, c.seed, c.count, c.colour);
    ASSERT_EQ(Copy(0), Copy(1)) << c.w << "x" << c.h << " seed " << c.seed;
  }
}

TEST_F(Sources, CellMachine) {
  // Rule 0 kills every cell below the seeded first row.
  cellMachine(0, 42, 0);
  uint32_t seed = 42;
  for (int x = 0; x < 16; ++x)
    EXPECT_EQ(TexPixel(0, x, 0)[0], (Draw(seed) >> 10) == 0 ? 255 : 0) << x;
  for (int y = 1; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(TexPixel(0, x, y)[0], 0);

  // Rule 2 (only the left neighbour alive) moves every cell one column right, wrapping.
  InitLayers(64, 64);
  cellMachine(0, 7, 2);
  // Each row is the one above shifted one column right, wrapping through & 63.
  for (int y = 1; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(TexPixel(0, x, y)[0], TexPixel(0, (x - 1) & 63, y - 1)[0]) << x << "," << y;
}

}  // namespace
