// Filter operations: byte edge cases, the 3 x 3 kernels against their plain
// wrapped formulas (the border columns take a separate path), motionBlur
// against a closed form for any radius, makeTilable's single-precision
// weights, and what layer 5 holds when layers alias.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernels/kernels.h"
#include "layer_fixture.h"
#include "ops.h"
#include "texgen.h"

namespace {

using Filter = void (*)(int32_t, int32_t);

TEST(FilterOps, PixelWiseBytes) {
  struct Case {
    const char* what;
    int32_t shift;  // woodLayer's shift; INT_MIN runs invertLayer
    uint8_t in, out;
  } cases[] = {
      {"invert 0", INT_MIN, 0, 255},
      {"invert 77", INT_MIN, 77, 178},
      {"wood 0 copies", 0, 0x81, 0x81},
      {"wood 8 copies", 8, 0x81, 0x81},
      {"wood 1 rotates", 1, 0x81, 0x03},
      {"wood 7 rotates", 7, 0x81, 0xC0},
      {"wood 9 clears", 9, 0xFF, 0},
      {"wood 33 counts as 1 left, 7 right", 33, 0x81, 0x03},
      {"wood 40: left 8, right 0", 40, 0x81, 0x81},
      {"wood -1: left 31, right 9", -1, 0xFF, 0},
      {"wood -8: left 24, right 16", -8, 0xFF, 0},
  };
  Layers layers(2, 2);  // 12 bytes: one 8-byte word and a tail
  for (const Case& k : cases) {
    std::memset(texGen.layers[0], k.in, TexLayerBytes());
    if (k.shift == INT_MIN) invertLayer(0, 1);
    else woodLayer(0, 1, k.shift);
    EXPECT_EQ(Bytes(1), std::vector<uint8_t>(TexLayerBytes(), k.out)) << k.what;
  }
}

TEST(FilterOps, InvertTwiceRestores) {
  Layers layers(16, 8);
  FillNoise(0, 7);
  const std::vector<uint8_t> before = Bytes(0);
  invertLayer(0, 0);
  EXPECT_NE(Bytes(0), before);
  invertLayer(0, 0);
  EXPECT_EQ(Bytes(0), before);
}

uint8_t Const77(int, int, int) { return 77; }
uint8_t Zero(int, int, int) { return 0; }
uint8_t VerticalStripes(int x, int, int c) { return x % 2 ? 200 : static_cast<uint8_t>(c * 30); }
uint8_t HorizontalStripes(int, int y, int c) { return y % 2 ? 200 : static_cast<uint8_t>(c * 30); }
uint8_t LeftBlack(int x, int, int) { return x < 4 ? 0 : 255; }
uint8_t WhiteDot(int x, int y, int) { return x == 3 && y == 3 ? 255 : 0; }

TEST(FilterOps, KernelEdgeCases) {
  struct Case {
    const char* what;
    Filter op;
    Pattern in, expected;
  } cases[] = {
      {"blur of a constant", blurLayer, Const77, Const77},
      {"blur of one white pixel", blurLayer, WhiteDot,
       [](int x, int y, int) -> uint8_t {
         const int dx = std::abs(x - 3), dy = std::abs(y - 3);
         if (dx > 1 || dy > 1) return 0;
         return dx + dy == 0 ? 63 : dx + dy == 1 ? 31 : 15;
       }},
      {"sharpen of an odd constant", sharpenLayer, Const77, Const77},
      {"sharpen of one white pixel clamps both ways", sharpenLayer, WhiteDot,
       [](int x, int y, int) -> uint8_t { return x == 3 && y == 3 ? 255 : 0; }},
      {"emboss of a flat area", embossLayer, Const77, [](int, int, int) -> uint8_t { return 181; }},
      {"edgeH of vertical stripes", edgeHLayer, VerticalStripes, Zero},
      {"edgeV of horizontal stripes", edgeVLayer, HorizontalStripes, Zero},
      {"edgeH of a vertical edge", edgeHLayer, LeftBlack, Zero},
      {"edgeV of a vertical edge, wrapped at 7|0", edgeVLayer, LeftBlack,
       [](int x, int, int) -> uint8_t { return x == 0 || x == 3 || x == 4 || x == 7 ? 255 : 0; }},
      {"median drops one white pixel", medianLayer, WhiteDot, Zero},
      {"median keeps a straight edge", medianLayer, LeftBlack, LeftBlack},
  };
  Layers layers(8, 8);
  for (const Case& k : cases) {
    Fill(0, k.in);
    k.op(0, 1);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(At(1, x, y, c), k.expected(x, y, c))
              << k.what << " at " << x << "," << y << " c" << c;
  }
}

// The formulas as written, one pixel at a time, every neighbour wrapped.
int Reference(Filter op, const std::vector<uint8_t>& s, int x, int y, int c) {
  auto S = [&](int i, int j) {
    return static_cast<int>(
        s[((static_cast<size_t>(j & texGen.yMask) * texGen.width) + (i & texGen.xMask)) * 3 + c]);
  };
  const int nw = S(x - 1, y - 1), n = S(x, y - 1), ne = S(x + 1, y - 1);
  const int w = S(x - 1, y), m = S(x, y), e = S(x + 1, y);
  const int sw = S(x - 1, y + 1), so = S(x, y + 1), se = S(x + 1, y + 1);
  if (op == blurLayer) return (nw + 2 * n + ne + 2 * w + 4 * m + 2 * e + sw + 2 * so + se) >> 4;
  if (op == sharpenLayer)
    return std::clamp(((5 * m) >> 1) - ((nw + sw + ne + se) >> 3) - ((w + e + n + so) >> 2), 0,
                      255);
  if (op == embossLayer) {
    const int gx = 128 - nw - w - sw + ne + e + se, gy = 128 - nw - n - ne + sw + so + se;
    return static_cast<int>(
        std::min(ApproxIntSqrt(static_cast<uint32_t>(gx * gx + gy * gy)), 255u));
  }
  if (op == edgeHLayer) return std::min(2 * std::abs(nw + 2 * n + ne - sw - 2 * so - se), 255);
  if (op == edgeVLayer) return std::min(2 * std::abs(nw + 2 * w + sw - ne - 2 * e - se), 255);
  int nine[] = {nw, n, ne, w, m, e, sw, so, se};
  std::sort(nine, nine + 9);
  return nine[4];
}

TEST(FilterOps, KernelsMatchWrappedFormulas) {
  const struct {
    const char* name;
    Filter op;
  } ops[] = {{"blur", blurLayer},   {"sharpen", sharpenLayer}, {"emboss", embossLayer},
             {"edgeH", edgeHLayer}, {"edgeV", edgeVLayer},     {"median", medianLayer}};
  // Rows of 6 to 762 bytes: runs from under one 64-byte vector to many, with
  // every kind of masked end; 256 rows are shared out in blocks.
  const int sizes[][2] = {{2, 2}, {2, 8}, {8, 2}, {4, 16}, {32, 32}, {256, 4}, {8, 256}};
  for (const auto& size : sizes) {
    Layers layers(size[0], size[1]);
    // Full-range noise; noise of two values, whose ties and runs are what
    // a selection network gets wrong; and a ramp falling by 21 a pixel
    // both ways, on which emboss sums 8, just below 3 squared, where
    // ApproxIntSqrt gives 3.
    for (int fill = 0; fill < 3; ++fill) {
      const uint8_t mask = fill == 0 ? 0xFF : 0x80;
      if (fill < 2) FillNoise(0, 99u + size[0] * 7u + size[1], mask);
      else Fill(0, [](int x, int y, int) { return static_cast<uint8_t>(250 - 21 * x - 21 * y); });
      const std::vector<uint8_t> source = Bytes(0);
      for (const auto& [name, op] : ops) {
        op(0, 1);
        for (int y = 0; y < size[1]; ++y)
          for (int x = 0; x < size[0]; ++x)
            for (int c = 0; c < 3; ++c)
              ASSERT_EQ(At(1, x, y, c), Reference(op, source, x, y, c))
                  << name << " " << size[0] << "x" << size[1] << " fill " << fill << " at " << x
                  << "," << y << " c" << c;
      }
    }
  }
}

// embossLayer takes the integer root, and ApproxIntSqrt only where n + 1 is a square.
TEST(FilterOps, ApproxIntSqrtIsTheIntegerRootExceptJustBelowASquare) {
  int belowSquares = 0;
  for (uint32_t n = 0; n < 65536; ++n) {
    const uint32_t root = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
    if ((root + 1) * (root + 1) == n + 1 && ApproxIntSqrt(n) == root + 1) {
      ++belowSquares;
      continue;
    }
    ASSERT_EQ(ApproxIntSqrt(n), root) << n;
  }
  EXPECT_GT(belowSquares, 0);  // 8 is one
}

// Every sum from 0 to the largest an emboss can make, (128 + 765)^2 * 2,
// against ApproxIntSqrt.
TEST(FilterOps, EmbossLevelOfEverySum) {
  constexpr uint32_t kLargest = 893 * 893 * 2;
  std::vector<uint32_t> sums(kLargest + 1);
  std::vector<uint8_t> expected(sums.size());
  for (uint32_t n = 0; n <= kLargest; ++n) {
    sums[n] = n;
    expected[n] = static_cast<uint8_t>(std::min(ApproxIntSqrt(n), 255u));
  }
  std::vector<uint8_t> levels(sums.size());
  texKernels->embossLevels(sums.data(), levels.data(), sums.size());
  for (uint32_t n = 0; n <= kLargest; ++n) ASSERT_EQ(levels[n], expected[n]) << n;
}

// Every gx and gy from 0 to 255 (beyond, the level is 255; the signs only
// square away): each output pixel gets a 3 x 3 block of its own,
// with gx set by the left and right middle bytes and gy by the centre top
// and bottom ones.
TEST(FilterOps, EmbossEveryGradientPair) {
  Layers layers(1024, 1024);
  std::memset(texGen.layers[0], 0, TexLayerBytes());
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const int x = 3 * b + 1, y = 3 * a + 1, dx = a - 128, dy = b - 128;
      for (int c = 0; c < 3; ++c) {
        At(0, x - 1, y, c) = static_cast<uint8_t>(std::max(-dx, 0));
        At(0, x + 1, y, c) = static_cast<uint8_t>(std::max(dx, 0));
        At(0, x, y - 1, c) = static_cast<uint8_t>(std::max(-dy, 0));
        At(0, x, y + 1, c) = static_cast<uint8_t>(std::max(dy, 0));
      }
    }
  embossLayer(0, 1);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const uint32_t expected = std::min(ApproxIntSqrt(static_cast<uint32_t>(a * a + b * b)), 255u);
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(At(1, 3 * b + 1, 3 * a + 1, c), expected)
            << "gx " << a << " gy " << b << " c" << c;
    }
}

// Tent weights summed per residue of the offset modulo the width, in closed
// form, so a radius of 2^31 - 1 is as cheap as 1.
std::vector<unsigned __int128> TentWeights(int64_t radius, int64_t w) {
  std::vector<unsigned __int128> weights(w, 0);
  auto series = [&](int64_t first, int64_t residue) {  // |i| = first, first + w, ... <= radius
    if (first > radius) return;
    const unsigned __int128 terms = (radius - first) / w + 1;
    weights[residue] += terms * (radius + 1 - first) - w * (terms * (terms - 1) / 2);
  };
  for (int64_t j = 0; j < w; ++j) {
    series(j, j);                   // i = j, j + w, ...
    series(j == 0 ? w : w - j, j);  // i = -(w - j), ... all negative
  }
  return weights;
}

TEST(FilterOps, MotionBlurMatchesTentAverageForAnyRadius) {
  const int32_t radii[] = {
      0,         1,      2, 6, 7, 8, 9, 13, 15, 16, 3000, (1 << 22) - 1, 1 << 22, (1 << 22) + 2,
      123456789, INT_MAX};
  Layers layers(8, 4);
  FillNoise(0, 5);
  const std::vector<uint8_t> s = Bytes(0);
  for (int32_t radius : radii) {
    motionBlur(0, 1, radius);
    const std::vector<unsigned __int128> weights = TentWeights(radius, 8);
    const unsigned __int128 divisor =
        static_cast<unsigned __int128>(radius + int64_t{1}) * (radius + int64_t{1});
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        for (int c = 0; c < 3; ++c) {
          unsigned __int128 sum = 0;
          for (int j = 0; j < 8; ++j) sum += weights[j] * s[(y * 8 + ((x + j) & 7)) * 3 + c];
          ASSERT_EQ(At(1, x, y, c), static_cast<int>(sum / divisor))
              << "radius " << radius << " at " << x << "," << y << " c" << c;
        }
  }
}

// motionBlur's short tents divide through a single reciprocal.
TEST(FilterOps, SingleReciprocalDividesEverySixteenBitSum) {
  for (int taps = 1; taps <= 16; ++taps) {
    const int divisor = taps * taps;
    const float reciprocal = 1.0f / static_cast<float>(divisor);
    for (int n = 0; n < 65536; ++n)
      ASSERT_EQ(static_cast<int>((static_cast<float>(n) + 0.5f) * reciprocal), n / divisor)
          << n << " / " << divisor;
  }
}

TEST(FilterOps, MotionBlurRadiusOneIsOneTwoOne) {
  Layers layers(8, 2);
  Fill(0, [](int x, int y, int c) -> uint8_t {
    return y == 0 && x == 4 ? static_cast<uint8_t>(100 + c) : 0;
  });
  motionBlur(0, 0, 1);
  EXPECT_EQ(At(0, 3, 0, 0), 25);
  EXPECT_EQ(At(0, 4, 0, 0), 50);
  EXPECT_EQ(At(0, 5, 0, 2), 25);
  EXPECT_EQ(At(0, 4, 1, 0), 0);  // rows do not mix
}

// makeTilable as written, one pixel at a time; pixels of the disc are left alone.
void MakeTilableAsWritten(const std::vector<uint8_t>& s, int32_t border, int dest) {
  const int w = texGen.width, h = texGen.height, cx = w / 2, cy = h / 2;
  const int32_t r = static_cast<int32_t>(static_cast<uint32_t>(cx) - static_cast<uint32_t>(border));
  const float r2 = static_cast<float>(static_cast<double>(r) * r);
  float k = static_cast<float>(static_cast<double>(cx) * cy - r2);
  k = k != 0 ? static_cast<float>(0.75 / k) : 75000.0f;
  auto S = [&](int x, int y, int c) { return s[(static_cast<size_t>(y) * w + x) * 3 + c]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float d =
          static_cast<float>(static_cast<double>((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r2);
      if (d <= 0) continue;
      float t = static_cast<float>(static_cast<double>(d) * k), a;
      if (t > 0.75f) {
        a = t = 0.25f;
      } else {
        a = static_cast<float>(1.0 - t);
        t = static_cast<float>(t * 0.333333);
      }
      for (int c = 0; c < 3; ++c) {
        const int mirrors = S(w - 1 - x, y, c) + S(w - 1 - x, h - 1 - y, c) + S(x, h - 1 - y, c);
        At(dest, x, y, c) = static_cast<uint8_t>(
            TexTrunc(static_cast<double>(S(x, y, c)) * a + static_cast<double>(mirrors) * t));
      }
    }
}

TEST(FilterOps, MakeTilableMatchesFormulaForAnyBorder) {
  const int32_t borders[] = {20, 0, 1, -1, -1000, 16, 1000, INT_MIN, INT_MAX};
  const int sizes[][2] = {{32, 32}, {64, 8}, {8, 64}, {2, 2}};
  for (const auto& size : sizes) {
    Layers layers(size[0], size[1]);
    FillNoise(0, 17u + size[1]);
    const std::vector<uint8_t> source = Bytes(0);
    for (int32_t border : borders) {
      FillNoise(1, 3);
      FillNoise(2, 3);
      makeTilable(0, 1, border);
      MakeTilableAsWritten(source, border, 2);
      ASSERT_EQ(Bytes(1), Bytes(2)) << size[0] << "x" << size[1] << " border " << border;
    }
  }
}

TEST(FilterOps, MakeTilable) {
  Layers layers(256, 256);
  // Hash from texgen_model.py (single-precision weights); the destination
  // starts black, so the untouched disc shows in it.
  Fill(0, Pattern256);
  Fill(1, Zero);
  makeTilable(0, 1, 20);
  EXPECT_EQ(Fnv(1), 0x5560550ed8af71dbu);
  EXPECT_EQ(At(1, 128, 128, 0), 0);
  // Border 0 leaves no room for a ramp: outside the disc every pixel is the
  // plain average of its four mirror images.
  makeTilable(0, 1, 0);
  const int mirrors =
      Pattern256(1, 2, 0) + Pattern256(254, 2, 0) + Pattern256(1, 253, 0) + Pattern256(254, 253, 0);
  EXPECT_EQ(At(1, 1, 2, 0), mirrors / 4);
  // With the source as destination the disc keeps the source.
  makeTilable(0, 0, 20);
  EXPECT_EQ(At(0, 128, 128, 1), Pattern256(128, 128, 1));
  EXPECT_EQ(At(0, 131, 126, 2), Pattern256(131, 126, 2));
}

TEST(FilterOps, MakeTilableRampLosesOneOnAConstant) {
  // 0.333333 is short of a third: where the ramp applies a constant layer
  // comes out one lower; inside the disc and beyond t = 0.75 it stays.
  Layers layers(32, 32);
  for (uint8_t v : {90, 255}) {
    std::memset(texGen.layers[0], v, TexLayerBytes());
    makeTilable(0, 0, 20);
    int lower = 0, same = 0, other = 0;
    for (uint8_t b : Bytes(0)) ++(b == v ? same : b == v - 1 ? lower : other);
    EXPECT_EQ(other, 0) << int{v};
    EXPECT_EQ(lower, 3 * 738) << int{v};
    EXPECT_EQ(same, 3 * 286) << int{v};
    EXPECT_EQ(At(0, 16, 16, 0), v);  // disc
    EXPECT_EQ(At(0, 0, 0, 0), v);    // four-way average
  }
}

TEST(FilterOps, ScratchLayerWhenLayersAlias) {
  struct Case {
    const char* what;
    void (*run)(int32_t, int32_t);
    bool copiesToScratch;
  } cases[] = {
      {"invertLayer", invertLayer, false},
      {"woodLayer", [](int32_t s, int32_t d) { woodLayer(s, d, 3); }, false},
      {"blurLayer", blurLayer, true},
      {"sharpenLayer", sharpenLayer, true},
      {"embossLayer", embossLayer, true},
      {"edgeHLayer", edgeHLayer, true},
      {"edgeVLayer", edgeVLayer, true},
      {"medianLayer", medianLayer, true},
      {"motionBlur", [](int32_t s, int32_t d) { motionBlur(s, d, 5); }, true},
      {"makeTilable", [](int32_t s, int32_t d) { makeTilable(s, d, 3); }, true},
  };
  // 16 x 8 is one block of rows; 8 x 128 is two, which share out the copy into layer 5 as well.
  for (const auto& [width, height] : {std::pair{16, 8}, std::pair{8, 128}}) {
    Layers layers(width, height);
    FillNoise(3, 11);
    const std::vector<uint8_t> source = Bytes(3);
    for (const Case& k : cases) {
      // The destinations start as the source: makeTilable leaves the disc as it finds it.
      auto reset = [&](int scratch) {
        for (int layer : {0, 1}) std::memcpy(texGen.layers[layer], source.data(), source.size());
        FillNoise(5, scratch);
      };
      reset(1);
      const std::vector<uint8_t> garbage = Bytes(5);
      k.run(0, 1);
      const std::vector<uint8_t> result = Bytes(1);
      EXPECT_EQ(Bytes(5), k.copiesToScratch ? source : garbage) << k.what;
      EXPECT_EQ(Bytes(0), source) << k.what;

      ExpectSameResultWhenAliased(k.what, k.run, reset, source, result);
    }
  }
}

}  // namespace
