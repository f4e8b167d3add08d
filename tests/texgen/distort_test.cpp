// Distortion operations: the sampled remappings against layers computed by
// an independent model of their single-precision steps, the integer moves
// with extreme arguments, the order of noiseDistort's draws, the mirror
// steps of kaleidLayer, the gradient bytes of sculptureLayer, and what layer
// 5 holds when layers alias.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "ops.h"
#include "sculpture.h"
#include "texgen.h"

namespace {

// The map layer texgen_model.py computes from, beside Pattern256.
uint8_t Map256(int x, int y, int c) { return static_cast<uint8_t>(x * 7 + y * 3 + c * 50); }
// Every pixel of a layer up to 16 x 16 different, so a result names its source pixel.
uint8_t Unique(int x, int y, int c) {
  // Channels 0 and 1 hold the source x and y, which later tests read back with At. Channel 2 packs
  // both as x * 16 + y, which stays below 256 and distinct only while both are under 16.
  return static_cast<uint8_t>(c == 0 ? x : c == 1 ? y : x * 16 + y);
}

TEST(DistortOps, SampledRemappings) {
  // Hashes of 256 x 256 results from texgen_model.py, an independent model of
  // every single-precision rounding; at this size each rounding step changes
  // some bytes when it is left out.
  struct Case {
    const char* what;
    void (*run)();
    uint64_t fnv;
  } cases[] = {
      {"sineDistort", [] { sineDistort(0, 1, 0.3f, 300.0f, 0.45f, -250.0f); }, 0xf1c659704fbb1ae4u},
      {"twirlLayer", [] { twirlLayer(0, 1, -7.5f, 0.25f); }, 0x8cfefeebdc2715b7u},
      {"tunnelDistort", [] { tunnelDistort(0, 1, 300.0f); }, 0x81aeee16731a3582u},
      {"logPolLayer", [] { logPolLayer(0, 1); }, 0xbbeb8d056c2b8d70u},
      {"mapDistort", [] { mapDistort(0, 2, 1, 0.3717f, -0.1913f); }, 0xc4dc3650b0df1d5cu},
  };
  Layers layers(256, 256);
  // Layer 0 is the source of every case and layer 2 is the map mapDistort reads. Each case writes
  // into layer 1, whose hash is then checked.
  Fill(0, Pattern256);
  Fill(2, Map256);
  for (const Case& k : cases) {
    k.run();
    EXPECT_EQ(Fnv(1), k.fnv) << k.what;
  }
  // At width 256 the centre column is cx = 128, where dx would be 0. The rule (case 47 of
  // SampleAsWritten) takes column 127 instead, so the two columns of layer 1 match on every row.
  tunnelDistort(0, 1, 10.0f);
  for (int y = 0; y < 256; ++y)
    EXPECT_EQ(std::memcmp(TexPixel(1, 128, y), TexPixel(1, 127, y), 3), 0) << y;
}

// The sampled remappings as written: one SampleLayer of the source (kept in
// layer 3) per pixel, with the sample point rounded to single where the rule rounds it.
Rgb SampleAsWritten(int op, const float* p, int x, int y) {
  // cx and cy are the integer centre, w / 2 and h / 2, so a 16 x 8 layer has its centre at (8, 4).
  const int w = texGen.width, h = texGen.height, cx = w / 2, cy = h / 2;
  const double pi = kTexPi;
  // The cases are the opcodes the extremes test maps to sineDistort (40), twirlLayer (41),
  // mapDistort (42), tunnelDistort (47) and logPolLayer (49). p holds their float arguments in
  // call order.
  switch (op) {
    case 40:
      // Each offset is computed in double and rounded to single once, together with the whole
      // coordinate. At y = 0 the sine is 0, so row 0 samples at exactly x.
      return SampleLayer(3, static_cast<float>(x + std::sin(y * static_cast<double>(p[0])) * p[1]),
                         static_cast<float>(y + std::sin(x * static_cast<double>(p[2])) * p[3]));
    case 41: {
      // c divides the squared radius by p[1] times sqrt(2 w h), which is the diagonal of a square
      // layer.
      const float c =
          static_cast<float>(1.0 / (static_cast<double>(p[1]) * std::sqrt(2.0 * w * h)));
      const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
      const float squares =
          static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
      // r is how far inside the circle of radius cx the pixel lies, with FastSqrt taken of the
      // single-precision sum as the operation does.
      const float r = static_cast<float>(cx - static_cast<double>(FastSqrt(squares)));
      // Outside that circle the pixel is copied, not sampled. In a 32 x 32 layer corner (0, 0) has
      // dx = dy = -16, distance about 22.6 and r about -6.6.
      if (r <= 0) {
        const uint8_t* s = TexPixel(3, x, y);
        return {s[0], s[1], s[2]};
      }
      // The angle grows with r squared, so it is largest at the centre and falls to 0 at the
      // circle's edge, where the rotation meets the copied outside.
      const float angle = static_cast<float>(static_cast<double>(p[0]) * r * r * c);
      // Cosine and sine are rounded to single and then used in double to rotate (dx, dy) back
      // around the centre.
      const double co = static_cast<float>(std::cos(static_cast<double>(angle)));
      const double si = static_cast<float>(std::sin(static_cast<double>(angle)));
      return SampleLayer(3, static_cast<float>(dx * co - dy * si + cx),
                         static_cast<float>(dx * si + dy * co + cy));
    }
    case 47: {
      // k turns an angle in radians into columns: pi radians span w / 2 columns.
      const float k = static_cast<float>(w / (pi * 2));
      // Column cx has dx = 0, so it takes the sample of column cx - 1. That is why columns 127 and
      // 128 match at width 256.
      if (x == cx) return SampleAsWritten(op, p, x - 1, y);
      const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
      const float inv = static_cast<float>(1.0 / dx);
      const float angle = static_cast<float>(std::atan(dy * static_cast<double>(inv)));
      // atan gives an angle in (-pi/2, pi/2), so u spans w / 4 either side of 0 on the left half
      // and either side of cx on the right half.
      const float u = static_cast<float>(static_cast<double>(k) * angle + (dx > 0 ? cx : 0));
      // v shrinks as |dx| grows, so it is largest next to the centre column. Through fabs, a
      // negative p[0] gives the same v as a positive one.
      const float v =
          static_cast<float>(std::fabs(std::cos(static_cast<double>(angle)) * p[0] * inv));
      return SampleLayer(3, u, v);
    }
    case 49: {
      // k is one turn spread over the height, and the same k turns x into an angle, so on a square
      // layer each row sweeps one full turn.
      const float k = static_cast<float>(pi * 2 / h);
      // Row y samples on a circle of radius exp(y k): row 0 uses radius 1 around the centre, and
      // each later row is exp(2 pi / h) times wider.
      const float r = static_cast<float>(std::exp(y * static_cast<double>(k)));
      const double theta = static_cast<float>(x * static_cast<double>(k));
      return SampleLayer(3, static_cast<float>(r * std::cos(theta) + cx),
                         static_cast<float>(r * std::sin(theta) + cy));
    }
    default: {  // 42, map in layer 2
      const uint8_t* m = TexPixel(2, x, y);
      // Only the largest of the three map bytes moves the pixel. Map bytes (1, 2, 1) give v = 2,
      // and with factors 0.5 and 1.5 an offset of exactly (1, 3).
      const int v = std::max({m[0], m[1], m[2]});
      // The offset v * factor is rounded to single before the pixel coordinate is added to it in
      // double.
      return SampleLayer(
          3, x + static_cast<double>(static_cast<float>(v * static_cast<double>(p[0]))),
          y + static_cast<double>(static_cast<float>(v * static_cast<double>(p[1]))));
    }
  }
}

TEST(DistortOps, SampledRemappingsMatchSampleLayerAtExtremes) {
  // NaN and infinity pass through the products and sines, so the layer and the reference must
  // agree even where the sample point is not finite.
  const float nan = std::nanf(""), inf = HUGE_VALF;
  struct Case {
    int op;
    std::vector<float> p;  // float slots from slot 2 (mapDistort: 3)
  } cases[] = {
      {40, {0.3f, 2.5f, 0.45f, -1.75f}},
      {40, {1.0f, 3e9f, 2.0f, -5e9f}},
      {40, {1.0f, 1e30f, nan, 1.0f}},
      {40, {0.5f, inf, 0.5f, 1.0f}},
      {41, {2.5f, 0.6f}},
      {41, {-7.5f, 0.25f}},
      {41, {1e30f, 1e-30f}},
      {41, {nan, 1.0f}},
      {47, {20.0f}},
      {47, {-3.0f}},
      {47, {1e38f}},
      {47, {nan}},
      {49, {}},
      {42, {0.37f, -0.19f}},
      {42, {1e7f, -3e9f}},
      {42, {nan, inf}},
  };
  // The non-square sizes swap which axis is longer, and 2 x 2 puts every pixel next to the centre.
  const int sizes[][2] = {{16, 8}, {8, 16}, {2, 2}};
  for (const auto& size : sizes) {
    Layers layers(size[0], size[1]);
    // The seed differs per size, so each size samples different bytes.
    FillNoise(0, 5u + size[0]);
    Fill(2, Map256);
    // The reference samples layer 3, so it gets a copy of the source before any operation writes
    // layer 1.
    std::memcpy(texGen.layers[3], texGen.layers[0], TexLayerBytes());
    for (const Case& k : cases) {
      const float* p = k.p.data();
      switch (k.op) {
        case 40: sineDistort(0, 1, p[0], p[1], p[2], p[3]); break;
        case 41: twirlLayer(0, 1, p[0], p[1]); break;
        case 47: tunnelDistort(0, 1, p[0]); break;
        case 49: logPolLayer(0, 1); break;
        default: mapDistort(0, 2, 1, p[0], p[1]); break;
      }
      // Every pixel is compared, including the centre column and the pixels the twirl copies
      // unchanged.
      for (int y = 0; y < size[1]; ++y)
        for (int x = 0; x < size[0]; ++x) {
          const Rgb e = SampleAsWritten(k.op, p, x, y);
          const uint8_t* got = TexPixel(1, x, y);
          ASSERT_TRUE(got[0] == e.r && got[1] == e.g && got[2] == e.b)
              << "opcode " << k.op << " case " << (&k - cases) << " " << size[0] << "x" << size[1]
              << " at " << x << "," << y << ": " << int{got[0]} << " " << int{got[1]} << " "
              << int{got[2]} << " expected " << int{e.r} << " " << int{e.g} << " " << int{e.b};
        }
    }
  }
}

// A chain of every filter and distortion, each reading what the last left
// (layer 5 included), gives the same layers and seed in both kernel builds.
TEST(DistortOps, FilterAndDistortionChainSameInBothBuilds) {
  // Each step is an opcode followed by its slots, with layer numbers given as floats. Each step
  // reads the layer the previous one wrote, and layer 5 is read and written several times.
  const std::vector<std::vector<float>> chain = {
      {30, 0, 1},
      {31, 1, 2},
      {32, 2, 0, 3},
      {33, 0, 5},
      {34, 5, 1},
      {35, 1, 2},
      {36, 2, 3},
      {37, 3, 4, 2},
      {37, 4, 0, 40},
      {38, 0, 1, 5},
      {39, 1, 5},
      {40, 5, 2, 0.3f, 7, 0.2f, -4},
      {41, 2, 3, 3.5f, 0.7f},
      {42, 3, 0, 4, 0.2f, -0.1f},
      {43, 4, 1},
      {44, 1, 5, 9, 5},
      {45, 5, 0, 3, -2},
      {46, 0, 1, 3},
      {47, 1, 2, 25},
      {48, 2, 3},
      {49, 3, 4},
      {50, 4, 5},
      {51, 5, 0},
  };
  std::vector<uint8_t> results[2];
  uint32_t seeds[2] = {};
  int runs = 0;
  Layers layers(64, 32);
  // Every layer gets distinct noise, so an operation that reads the wrong layer changes the bytes.
  for (int layer = 0; layer < kTexLayerCount; ++layer) FillNoise(layer, 40u + layer);
  // The starting seed is fixed, so any operation that draws from texSeed makes the same draws on
  // each run.
  texGen.texSeed = 1;
  std::string error;
  for (const std::vector<float>& step : chain) {
    OpParams params = {};
    // The slots take the step's values after the opcode. Slots not given stay 0 from the
    // value-initialised params.
    std::copy(step.begin() + 1, step.end(), params.slot);
    ASSERT_TRUE(RunOperation(static_cast<int32_t>(step[0]), params, error)) << error;
  }
  // The bytes of every layer are appended in layer order, and the final seed is kept beside them.
  for (int layer = 0; layer < kTexLayerCount; ++layer) {
    const std::vector<uint8_t> bytes = Bytes(layer);
    results[runs].insert(results[runs].end(), bytes.begin(), bytes.end());
  }
  seeds[runs++] = texGen.texSeed;
  if (runs == 2) {
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(seeds[0], seeds[1]);
  }
}

TEST(DistortOps, NeutralArgumentsCopy) {
  struct Case {
    const char* what;
    void (*run)();
    int source;  // 0: noise, 3: black
  } cases[] = {
      {"sineDistort, amplitudes 0", [] { sineDistort(0, 1, 0.7f, 0.0f, 1.3f, 0.0f); }, 0},
      {"twirlLayer, strength 0", [] { twirlLayer(0, 1, 0.0f, 1.0f); }, 0},
      {"mapDistort, black map", [] { mapDistort(0, 3, 1, 5.5f, -2.25f); }, 0},
      {"mapDistort, factors 0", [] { mapDistort(0, 2, 1, 0.0f, 0.0f); }, 0},
      {"moveDistort (0, 0)", [] { moveDistort(0, 1, 0, 0); }, 0},
      {"moveDistort (width, height)", [] { moveDistort(0, 1, 16, 8); }, 0},
      {"moveDistort (INT_MIN, -height)", [] { moveDistort(0, 1, INT_MIN, -8); }, 0},
      {"erodeLayer of a constant", [] { erodeLayer(3, 1); }, 3},
      {"dilateLayer of a constant", [] { dilateLayer(3, 1); }, 3},
  };
  // At 16 x 8, moves by (16, 8) and (INT_MIN, -8) are whole widths and heights: INT_MIN & 15 is 0
  // and -8 & 7 is 0.
  Layers layers(16, 8);
  FillNoise(0, 3);
  Fill(2, Map256);
  for (const Case& k : cases) {
    // Layer 1 starts as 0x55 in every byte, so any pixel the operation did not write would differ
    // from the source.
    std::memset(texGen.layers[1], 0x55, TexLayerBytes());
    k.run();
    // erode and dilate read layer 3, which the table marks black. The minimum or maximum of a
    // constant neighbourhood is that constant.
    EXPECT_EQ(Bytes(1), Bytes(k.source)) << k.what;
  }
}

TEST(DistortOps, IntegerMoves) {
  struct Case {
    const char* what;
    void (*run)();
    int dx, dy;  // result (x, y) = source (x + dx, y + dy), wrapped
  } cases[] = {
      {"moveDistort (1, 0)", [] { moveDistort(0, 1, 1, 0); }, 1, 0},
      {"moveDistort (-3, 5)", [] { moveDistort(0, 1, -3, 5); }, -3, 5},
      {"moveDistort (INT_MAX, INT_MIN + 1)", [] { moveDistort(0, 1, INT_MAX, INT_MIN + 1); }, -1,
       1},
      {"mapDistort by whole pixels", [] { mapDistort(0, 2, 1, 0.5f, 1.5f); }, 1, 3},
  };
  // At 16 x 16 every Unique pixel is distinct, and & 15 wraps both axes.
  Layers layers(16, 16);
  Fill(0, Unique);
  Fill(2, [](int, int, int c) -> uint8_t { return c == 1 ? 2 : 1; });  // largest byte 2
  for (const Case& k : cases) {
    k.run();
    // Masking with & 15 turns INT_MAX into 15, the same as -1, and INT_MIN + 1 into 1, as the
    // table expects.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(std::memcmp(TexPixel(1, x, y), TexPixel(0, (x + k.dx) & 15, (y + k.dy) & 15), 3),
                  0)
            << k.what << " at " << x << "," << y;
  }
}

TEST(DistortOps, TileLayerHalvesAndRepeats) {
  Layers layers(8, 8);
  Fill(0, [](int x, int y, int) -> uint8_t { return (x + y) % 2 ? 255 : 0; });
  // In a checkerboard every averaged pair is one 0 and one 255, and (0 + 255) / 2 rounds down to
  // 127 everywhere.
  tileLayer(0, 0);
  EXPECT_EQ(Bytes(0), std::vector<uint8_t>(TexLayerBytes(), 127));
  // A column ramp of 10 x: pixel pairs (20x, 20x + 10) average to 20x + 5.
  Fill(0, [](int x, int, int) -> uint8_t { return static_cast<uint8_t>(10 * x); });
  tileLayer(0, 1);
  // Column x of the result comes from source columns 2 (x % 4) and 2 (x % 4) + 1, so the halved
  // layer repeats after 4 columns. Row 5 is arbitrary because the ramp is the same on every row.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(1, x, 5, 2), 20 * (x % 4) + 5) << x;
}

TEST(DistortOps, NoiseDistortDrawsRowsOuterXThenY) {
  struct Case {
    int32_t amount;
    uint32_t shift;
  } cases[] = {{16, 0}, {12, 4}, {0, 16}, {17, 31}, {-100, 20}, {INT_MIN, 16}};
  Layers layers(16, 8);
  Fill(0, Unique);
  for (const Case& k : cases) {
    // The seed argument is -12345, and the loop below replays the same multiplier from that seed.
    noiseDistort(0, 1, -12345, k.amount);
    uint32_t seed = static_cast<uint32_t>(-12345);
    auto offset = [&] {
      // One draw multiplies the seed by 22695477 modulo 2^32. The offset takes the top 16 bits,
      // recentred by 32767, and shifts them right. The table pairs each amount with the shift (16
      // - amount) mod 32: amount 12 shifts by 4, 17 by 31 and -100 by 20.
      seed *= 22695477u;
      return ((seed >> 16) - 32767u) >> k.shift;
    };
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 16; ++x) {
        // Rows are the outer loop and x the inner one, and for each pixel the x offset is drawn
        // before the y offset, 2 w h draws in all.
        const uint32_t ox = offset(), oy = offset();
        // The offsets are unsigned, so a negative one wraps through the mask: 0xFFFF masked with
        // 15 moves by -1.
        ASSERT_EQ(std::memcmp(TexPixel(1, x, y), TexPixel(0, (x + ox) & 15, (y + oy) & 7), 3), 0)
            << "amount " << k.amount << " at " << x << "," << y;
      }
    // texSeed is left at the state after the last draw.
    EXPECT_EQ(texGen.texSeed, seed) << "amount " << k.amount;
  }
  // Amount 0 moves by -1 or 0 only.
  noiseDistort(0, 1, 77, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // Unique's channels 0 and 1 give the source x and y directly.
      const int sx = At(1, x, y, 0), sy = At(1, x, y, 1);
      EXPECT_TRUE(sx == x || sx == ((x - 1) & 15)) << x << "," << y;
      EXPECT_TRUE(sy == y || sy == ((y - 1) & 7)) << x << "," << y;
    }
}

TEST(DistortOps, KaleidMirrorsOneQuadrant) {
  Layers layers(16, 8);
  for (int quadrant = 1; quadrant <= 4; ++quadrant) {
    Fill(0, Unique);
    std::memset(texGen.layers[1], 0x55, TexLayerBytes());
    kaleidLayer(0, 1, quadrant);
    // Quadrant 1 keeps the top left, 2 the top right, 3 the bottom right and 4 the bottom left.
    // The other three quadrants are mirrored from the kept one.
    const bool right = quadrant == 2 || quadrant == 3, bottom = quadrant >= 3;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        // A pixel on the kept side reads itself and the rest read their mirror 15 - x, so with
        // quadrant 1 column 12 shows column 3.
        const int sx = (x >= 8) == right ? x : 15 - x;
        const int sy = (y >= 4) == bottom ? y : 7 - y;
        ASSERT_EQ(std::memcmp(TexPixel(1, x, y), TexPixel(0, sx, sy), 3), 0)
            << "quadrant " << quadrant << " at " << x << "," << y;
      }
    // Run in place, layer 0 must end equal to the layer 1 result checked above.
    kaleidLayer(0, 0, quadrant);
    EXPECT_EQ(Bytes(0), Bytes(1)) << "in place, quadrant " << quadrant;
  }
  // Quadrants outside 1 to 4 write nothing, so layer 1 keeps its 0x55 fill.
  for (int quadrant : {0, 5, -1, INT_MIN}) {
    std::memset(texGen.layers[1], 0x55, TexLayerBytes());
    kaleidLayer(0, 1, quadrant);
    EXPECT_EQ(Bytes(1), std::vector<uint8_t>(TexLayerBytes(), 0x55)) << quadrant;
  }
}

TEST(DistortOps, TwirlKeepsTheCorners) {
  Layers layers(32, 32);
  Fill(0, Pattern256);
  twirlLayer(0, 1, 50.0f, 1.0f);
  // In a 32 x 32 layer each corner lies about 22.6 from the centre, beyond radius cx = 16, so the
  // twirl copies it.
  for (int corner : {0, 31})
    for (int y : {0, 31})
      EXPECT_EQ(std::memcmp(TexPixel(1, corner, y), TexPixel(0, corner, y), 3), 0);
  // (20, 17) lies about 4.1 from the centre, well inside the circle, so strength 50 rotates it to
  // a different source pixel.
  EXPECT_NE(std::memcmp(TexPixel(1, 20, 17), TexPixel(0, 20, 17), 3), 0);
}

TEST(DistortOps, SculptureEncodesGradientDirection) {
  // Ramps 100 + a x + b y give gx = -8a (left minus right), gy = -8b (top minus bottom).
  struct Case {
    int a, b;
    // This is the green byte every inner pixel gets. With a = 0 and b = 3, gx is 0 and gy is -24,
    // which picks the fixed byte 64.
    uint8_t expected;
  } cases[] = {
      {0, 0, 128},   {0, 3, 64},  {0, -3, 196}, {3, 0, 0},  {-3, 0, 127}, {3, 3, 31},
      {-3, -3, 159}, {-3, 3, 95}, {3, -3, 225}, {1, 2, 44}, {-1, 2, 82},  {2, -1, 238},
  };
  Layers layers(16, 16);
  for (const Case& k : cases) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        for (int c = 0; c < 3; ++c) At(0, x, y, c) = static_cast<uint8_t>(100 + k.a * x + k.b * y);
    sculptureLayer(0, 1);
    // Only inner pixels are checked: at the border the neighbourhood wraps to the far side of the
    // ramp, whose gradient differs.
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x)
        ASSERT_EQ(At(1, x, y, 1), k.expected)
            << "a " << k.a << " b " << k.b << " at " << x << "," << y;
  }
}

TEST(DistortOps, ErodeShrinksAndDilateGrows) {
  Layers layers(16, 16);
  // grow = -1 gives the square from 6 to 9, and grow = 1 the square from 4 to 11.
  auto square = [](int x, int y, int grow) {
    return x >= 5 - grow && x <= 10 + grow && y >= 5 - grow && y <= 10 + grow;
  };
  Fill(0, [](int x, int y, int) -> uint8_t {
    return x >= 5 && x <= 10 && y >= 5 && y <= 10 ? 255 : 0;
  });
  // A 3 x 3 minimum removes the square's one-pixel rim and a maximum adds one, so erode gives 6..9
  // and dilate gives 4..11.
  erodeLayer(0, 1);
  dilateLayer(0, 2);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(At(1, x, y, 2), square(x, y, -1) ? 255 : 0) << x << "," << y;
      EXPECT_EQ(At(2, x, y, 2), square(x, y, 1) ? 255 : 0) << x << "," << y;
    }
}

// The three neighbourhood operations as written, every neighbour wrapped.
int Reference(void (*op)(int32_t, int32_t), const std::vector<uint8_t>& s, int x, int y, int c) {
  // texGen's masks wrap each neighbour index before the row-major lookup into the saved source
  // bytes.
  auto S = [&](int i, int j) {
    return static_cast<int>(
        s[((static_cast<size_t>(j & texGen.yMask) * texGen.width) + (i & texGen.xMask)) * 3 + c]);
  };
  // nine holds the neighbourhood row by row from the top left, so indices 0, 3 and 6 are the left
  // column and 0, 1 and 2 the top row.
  int nine[9], k = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) nine[k++] = S(x + i, y + j);
  if (op == erodeLayer) return *std::min_element(nine, nine + 9);
  if (op == dilateLayer) return *std::max_element(nine, nine + 9);
  // gx is the left column minus the right column and gy the top row minus the bottom row, each
  // with its middle pixel weighted 2.
  const int gx = nine[0] + 2 * nine[3] + nine[6] - nine[2] - 2 * nine[5] - nine[8];
  const int gy = nine[0] + 2 * nine[1] + nine[2] - nine[6] - 2 * nine[7] - nine[8];
  // A purely vertical gradient skips atan: gy > 0 gives 196, no gradient gives 128 and gy < 0
  // gives 64.
  if (gx == 0) return gy > 0 ? 196 : gy == 0 ? 128 : 64;
  const double angle = static_cast<float>(std::atan(static_cast<double>(gy) / gx));
  // For gx > 0 the scaled angle is raised by 127.5, and negative results wrap through & 255. For
  // gx = -24 and gy = 24, atan(-1) scales to about -31.9, which truncates to -31 and is stored as
  // 225.
  return static_cast<int>(angle * 40.5845108f + (gx > 0 ? 127.5 : 0.0)) & 255;
}

TEST(DistortOps, SculptureStaircaseMatchesAtanForEveryGradient) {
  const Sculpture& sculpture = SculptureTables();
  // 1020 is 4 x 255, the largest |gx| or |gy| a 3 x 3 block of bytes can give.
  for (int gx = -1020; gx <= 1020; ++gx)
    for (int gy = -1020; gy <= 1020; ++gy) {
      int expected = gy > 0 ? 196 : gy == 0 ? 128 : 64;
      if (gx != 0) {
        const double angle = static_cast<float>(std::atan(static_cast<double>(gy) / gx));
        expected = static_cast<int>(angle * 40.5845108f + (gx > 0 ? 127.5 : 0.0)) & 255;
      }
      // At gx = 0 the ratio passed is plus or minus infinity, or NaN for 0 / 0, and Byte must
      // still give the fixed bytes.
      ASSERT_EQ(sculpture.Byte(gx, gy, static_cast<double>(gy) / gx), expected) << gx << ", " << gy;
    }
}

TEST(DistortOps, NeighbourhoodsMatchWrappedFormulas) {
  const struct {
    const char* name;
    void (*op)(int32_t, int32_t);
  } ops[] = {{"erode", erodeLayer}, {"dilate", dilateLayer}, {"sculpture", sculptureLayer}};
  // At sizes down to 2, the wrapped neighbours fall back on the pixel's own row or column.
  const int sizes[][2] = {{2, 2}, {8, 2}, {2, 8}, {32, 16}};
  for (const auto& size : sizes) {
    Layers layers(size[0], size[1]);
    FillNoise(0, 31u * size[0] + size[1]);
    // The source bytes are saved before any operation runs; each operation reads layer 0 and
    // writes layer 1.
    const std::vector<uint8_t> source = Bytes(0);
    for (const auto& [name, op] : ops) {
      op(0, 1);
      for (int y = 0; y < size[1]; ++y)
        for (int x = 0; x < size[0]; ++x)
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(At(1, x, y, c), Reference(op, source, x, y, c))
                << name << " " << size[0] << "x" << size[1] << " at " << x << "," << y << " c" << c;
    }
  }
}

TEST(DistortOps, ScratchLayerWhenLayersAlias) {
  enum Scratch { kUntouched, kSource, kResult };  // what layer 5 holds afterwards
  struct Case {
    const char* what;
    void (*run)(int32_t, int32_t);
    Scratch scratch;
  } cases[] = {
      {"sineDistort", [](int32_t s, int32_t d) { sineDistort(s, d, 0.5f, 3.0f, 0.25f, -2.0f); },
       kSource},
      {"twirlLayer", [](int32_t s, int32_t d) { twirlLayer(s, d, 4.0f, 0.5f); }, kSource},
      {"tunnelDistort", [](int32_t s, int32_t d) { tunnelDistort(s, d, 6.0f); }, kSource},
      {"sculptureLayer", sculptureLayer, kSource},
      {"erodeLayer", erodeLayer, kSource},
      {"dilateLayer", dilateLayer, kSource},
      {"mapDistort", [](int32_t s, int32_t d) { mapDistort(s, 2, d, 0.1f, -0.05f); }, kResult},
      {"tileLayer", tileLayer, kResult},
      {"noiseDistort", [](int32_t s, int32_t d) { noiseDistort(s, d, 9, 3); }, kResult},
      {"moveDistort", [](int32_t s, int32_t d) { moveDistort(s, d, 3, -5); }, kResult},
      {"logPolLayer", logPolLayer, kResult},
      {"kaleidLayer", [](int32_t s, int32_t d) { kaleidLayer(s, d, 3); }, kUntouched},
  };
  Layers layers(16, 8);
  FillNoise(3, 21);
  FillNoise(2, 22);
  const std::vector<uint8_t> source = Bytes(3);
  // reset puts the source in layers 0 and 1 and fresh noise from the given seed in layer 5.
  auto reset = [&](uint32_t scratch) {
    for (int layer : {0, 1}) std::memcpy(texGen.layers[layer], source.data(), source.size());
    FillNoise(5, scratch);
  };
  for (const Case& k : cases) {
    reset(1);
    const std::vector<uint8_t> garbage = Bytes(5);
    // Source and destination differ here, so what layer 5 holds afterwards shows whether the
    // operation used it as scratch, and with what.
    k.run(0, 1);
    const std::vector<uint8_t> result = Bytes(1);
    // If an operation left layer 1 equal to the source, a plain copy would pass unseen, so each
    // case must change it.
    EXPECT_NE(result, source) << k.what;
    // kSource cases keep a copy of the source in layer 5, kResult cases leave the result there,
    // and kaleidLayer leaves the noise in place.
    EXPECT_EQ(Bytes(5), k.scratch == kUntouched ? garbage
                        : k.scratch == kSource  ? source
                                                : result)
        << k.what;

    // The unaliased result and reset go to the fixture's check of aliased runs.
    ExpectSameResultWhenAliased(k.what, k.run, reset, source, result);
  }
  // The map may be layer 5, the source or the destination.
  reset(6);
  // This is the reference result, with the map in layer 2.
  mapDistort(0, 2, 1, 0.1f, -0.05f);
  const std::vector<uint8_t> mapped = Bytes(1);
  std::memcpy(texGen.layers[5], texGen.layers[2], TexLayerBytes());
  reset(7);
  std::memcpy(texGen.layers[5], texGen.layers[2], TexLayerBytes());
  // The map sits in layer 5, which is also the scratch layer. The result must still match, and
  // layer 5 ends holding it, as in the other kResult cases.
  mapDistort(0, 5, 1, 0.1f, -0.05f);
  EXPECT_EQ(Bytes(1), mapped) << "map in layer 5";
  EXPECT_EQ(Bytes(5), mapped) << "map in layer 5";
  reset(8);
  // The map is copied into the destination layer, and the result must still equal the reference.
  std::memcpy(texGen.layers[1], texGen.layers[2], TexLayerBytes());
  mapDistort(0, 1, 1, 0.1f, -0.05f);
  EXPECT_EQ(Bytes(1), mapped) << "map as destination";
}

}  // namespace
