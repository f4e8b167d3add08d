// Dequantisation, the smoothing inverse transform, colour and packing.
#include "hwl_fixtures.h"
#include "hwl_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

TEST(HwlInverse, ApproximationOnlyTwoByTwo) {
  const struct {
    int32_t q;
    double scale;
  } cases[] = {{255, 255.0 / 2048}, {-7, 3.5}, {100, 0}, {1, 1e-300}};
  for (const auto& c : cases) {
    const int32_t coefficients[4] = {c.q, 0, 0, 0};
    BandScales scales{{1, c.scale}};
    double plane[4], out[4];
    DequantisePlane(coefficients, plane, 2, 2, 0, scales);
    InverseHaar(plane, out, 2, 2, 2, 2, 0);
    double factor = c.scale != 0 ? 1 / c.scale : 0;
    double expected = c.q * factor * kR * kR;
    for (double v : out) EXPECT_EQ(v, expected) << c.q << " / " << c.scale;
  }
}

// One line of four low-pass values lo and four high-pass values hi, run
// through a row (8 x 2 image) and through a column (2 x 8 image). Expected
// outputs name the rule: {k, -1} is the plain rule of pair k, {k, m} the
// smoothed value 0.8 lo[k] + 0.2 lo[m].
struct LineCase {
  const char* name;
  double lo[4], hi[4];
  int rule[8][2];
};

double Rule(const int rule[2], int j, const double* lo, const double* hi) {
  int k = rule[0], m = rule[1];
  if (m >= 0) return (0.8 * lo[k] + 0.2 * lo[m]) * kR;
  return j % 2 == 0 ? (lo[k] + hi[k]) * kR : (lo[k] - hi[k]) * kR;
}

TEST(HwlInverse, SmoothingRule) {
  const LineCase cases[] = {
      {"rising line",
       {10, 20, 30, 40},
       {0, 0, 0, 0},
       {{0, -1}, {0, -1}, {1, 0}, {1, 2}, {2, 1}, {2, 3}, {3, -1}, {3, -1}}},
      {"equal neighbours",
       {10, 20, 20, 40},
       {0, 0, 0, 0},
       {{0, -1}, {0, -1}, {1, -1}, {1, 2}, {2, 1}, {2, -1}, {3, -1}, {3, -1}}},
      {"detail present",
       {10, 20, 30, 40},
       {0, 5, 0, 0},
       {{0, -1}, {0, -1}, {1, -1}, {1, -1}, {2, -1}, {2, 3}, {3, -1}, {3, -1}}},
      {"detail at the ends",
       {10, 20, 30, 40},
       {3, 0, 0, -2},
       {{0, -1}, {0, -1}, {1, -1}, {1, 2}, {2, 1}, {2, -1}, {3, -1}, {3, -1}}},
      {"flat",
       {50, 50, 50, 50},
       {0, 0, 0, 0},
       {{0, -1}, {0, -1}, {1, -1}, {1, -1}, {2, -1}, {2, -1}, {3, -1}, {3, -1}}},
  };
  for (const LineCase& c : cases) {
    // Row: the vertical stage has one plain pair, which scales everything by r.
    double row[16] = {}, outRow[16];
    double loR[4], hiR[4];
    for (int k = 0; k < 4; ++k) {
      row[k] = c.lo[k];
      row[4 + k] = c.hi[k];
      loR[k] = (c.lo[k] + 0) * kR;
      hiR[k] = (c.hi[k] + 0) * kR;
    }
    InverseHaar(row, outRow, 8, 2, 8, 2, 0);
    // Column: the horizontal stage has one plain pair after the smoothing one.
    double column[16] = {}, outColumn[16];
    for (int k = 0; k < 4; ++k) {
      column[2 * k] = c.lo[k];
      column[2 * (4 + k)] = c.hi[k];
    }
    InverseHaar(column, outColumn, 2, 8, 2, 8, 0);
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(outRow[j], Rule(c.rule[j], j, loR, hiR)) << c.name << " row output " << j;
      EXPECT_EQ(outRow[8 + j], outRow[j]) << c.name;
      double v = Rule(c.rule[j], j, c.lo, c.hi);
      EXPECT_EQ(outColumn[2 * j], v * kR) << c.name << " column output " << j;
      EXPECT_EQ(outColumn[2 * j + 1], v * kR) << c.name;
    }
  }
}

// The transform as its steps read, with full-size zeroed scratch planes and
// in-place recursion; the fast one must give the same doubles.
void ReferenceLine(const double* lo, const double* hi, int h, double* even, double* odd) {
  for (int k = 0; k < h; ++k) {
    double e = (lo[k] + hi[k]) * kR, o = (lo[k] - hi[k]) * kR;
    if (k > 0 && k < h - 1 && hi[k] == 0) {
      bool se = hi[k - 1] == 0 && lo[k] != lo[k + 1] && (k == h - 2 || lo[k + 1] != lo[k + 2]);
      bool so = hi[k + 1] == 0 && lo[k] != lo[k - 1] && (k == 1 || lo[k - 1] != lo[k - 2]);
      e = se ? (0.8 * lo[k] + 0.2 * lo[k - 1]) * kR : lo[k] * kR;
      o = so ? (0.8 * lo[k] + 0.2 * lo[k + 1]) * kR : lo[k] * kR;
    }
    even[k] = e;
    odd[k] = o;
  }
}

void ReferenceInverse(double* src, double* dst, int cw, int ch, int w, int h, int d) {
  if (d > 0) ReferenceInverse(src, src, cw / 2, ch / 2, w, h, d - 1);
  int hw = cw / 2, hh = ch / 2;
  std::vector<double> u(size_t(w) * h), t(size_t(w) * h), lo(h + w), hi(h + w), e(h + w), o(h + w);
  for (int x = 0; x < cw; ++x) {
    for (int k = 0; k < hh; ++k) {
      lo[k] = src[k * w + x];
      hi[k] = src[(hh + k) * w + x];
    }
    ReferenceLine(lo.data(), hi.data(), hh, e.data(), o.data());
    for (int k = 0; k < hh; ++k) {
      u[2 * k * w + x] = e[k];
      u[(2 * k + 1) * w + x] = o[k];
    }
  }
  for (int y = 0; y < ch; ++y) {
    ReferenceLine(&u[y * w], &u[y * w + hw], hw, e.data(), o.data());
    for (int k = 0; k < hw; ++k) {
      t[y * w + 2 * k] = e[k];
      t[y * w + 2 * k + 1] = o[k];
    }
  }
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) dst[y * w + x] = t[y * w + x];
}

TEST(HwlInverse, MatchesTheStepByStepTransform) {
  ForEachKernelWidth([] {
    const struct {
      int w, h, levels;
    } sizes[] = {{8, 8, 0},  {8, 8, 2}, {16, 12, 1}, {13, 7, 1}, {32, 32, 3},
                 {6, 10, 3}, {1, 1, 0}, {2, 1, 0},   {5, 3, 2},  {64, 8, 4}};
    // Few distinct values, so the equality tests of the smoothing rule fire.
    const double pool[] = {0, 0, 0, 0, 1, 1, 2.5, -3, 7};
    std::mt19937 rng(11);
    for (const auto& s : sizes) {
      for (int trial = 0; trial < 4; ++trial) {
        std::vector<double> plane(size_t(s.w) * s.h);
        for (double& v : plane) v = pool[rng() % 9];
        std::vector<double> fast(plane.size(), -1), reference(plane.size(), -1);
        std::vector<double> scratch = plane;
        InverseHaar(plane.data(), fast.data(), s.w, s.h, s.w, s.h, s.levels);
        ReferenceInverse(scratch.data(), reference.data(), s.w, s.h, s.w, s.h, s.levels);
        EXPECT_EQ(fast, reference) << s.w << " x " << s.h << " levels " << s.levels;

        std::vector<double> inPlace = plane;
        InverseHaar(inPlace.data(), inPlace.data(), s.w, s.h, s.w, s.h, s.levels);
        EXPECT_EQ(inPlace, reference) << "in place " << s.w << " x " << s.h;
      }
    }
  });
}

// NaN, infinities and signed zeros reach the smoothing tests from hostile
// scales; every build must give the plain build's bits ("==" false and "!="
// true on NaN, as in C). A NaN's sign depends on operand order, which the
// compiler may swap in any build; every NaN packs to 0.
TEST(HwlInverse, BuildsAgreeBitForBitOnSpecialValues) {
  const double pool[] = {0, -0.0, 0, 1, 1, NAN, INFINITY, -INFINITY, 2.5};
  const struct { int w, h, levels; } sizes[] = {{32, 32, 2}, {40, 24, 1}, {13, 7, 1}, {96, 16, 0}};
  std::mt19937 rng(29);
  for (const auto& s : sizes) {
    std::vector<double> plane(size_t(s.w) * s.h);
    for (double& v : plane) v = pool[rng() % std::size(pool)];
    UseKernels(HwlKernels::kPlain);
    std::vector<double> plain(plane.size());
    InverseHaar(plane.data(), plain.data(), s.w, s.h, s.w, s.h, s.levels);
    ForEachKernelWidth([&] {
      std::vector<double> out(plane.size());
      InverseHaar(plane.data(), out.data(), s.w, s.h, s.w, s.h, s.levels);
      for (size_t i = 0; i < out.size(); ++i) {
        if (std::isnan(out[i]) && std::isnan(plain[i])) continue;
        ASSERT_EQ(memcmp(&out[i], &plain[i], sizeof(double)), 0)
            << s.w << " x " << s.h << " at " << i << ": " << out[i] << " " << plain[i];
      }
    });
  }
}

TEST(HwlInverse, ForwardThenInverseWithDetailGivesTheSourceBack) {
  std::mt19937 rng(3);
  const int w = 32, h = 16, levels = 2;
  std::vector<double> source(w * h), coefficients(w * h), back(w * h);
  for (double& v : source) v = rng() % 256;
  ForwardHaar(source.data(), coefficients.data(), w, h, w, h, levels);
  for (double c : coefficients) ASSERT_NE(c, 0);  // no smoothing can apply
  InverseHaar(coefficients.data(), back.data(), w, h, w, h, levels);
  for (int i = 0; i < w * h; ++i) EXPECT_NEAR(back[i], source[i], 1e-9);
}

TEST(HwlInverse, DequantiseUsesEachBandsReciprocal) {
  // 4 x 4, L = 1: band 0 is outside the top-left 2 x 2, band 1 is that 2 x 2
  // less (0, 0), and (0, 0) is the approximation.
  std::vector<int32_t> q(16, 3);
  BandScales scales{{2, 0, 3}};
  double plane[16];
  DequantisePlane(q.data(), plane, 4, 4, 1, scales);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      double expected = y == 0 && x == 0 ? 3 * (1 / 3.0) : (y < 2 && x < 2) ? 0 : 3 * 0.5;
      EXPECT_EQ(plane[y * 4 + x], expected) << y << ", " << x;
    }
  }
}

TEST(HwlInverse, PacksRoundingHalfToEven) {
  const struct {
    double v;
    uint8_t expected;
  } cases[] = {{254.5, 254}, {254.51, 255}, {255, 255}, {1e9, 255}, {1.5, 2},       {2.5, 2},
               {0.5, 0},     {-3, 0},       {0, 0},     {NAN, 0},   {INFINITY, 255}};
  for (const auto& c : cases) EXPECT_EQ(PackSample(c.v), c.expected) << c.v;

  const double r[2] = {200.4, -1}, g[2] = {100, 300}, b[2] = {50.5, 0.2};
  uint8_t pixels[8];
  PackBgr(r, g, b, pixels, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8),
            (std::vector<uint8_t>{50, 100, 200, 0, 0, 255, 0, 0}));
}

// The row packers of every kernel build against the one-sample rules, with
// each edge value in every lane position.
TEST(HwlInverse, RowPackersMatchTheSampleRules) {
  const double edges[] = {254.5, 254.51, 255, 1e9,  1.5,      2.5,       0.5,   -3,
                          0,     -0.0,   NAN, -NAN, INFINITY, -INFINITY, 127.5, 0.49999};
  std::vector<double> y, u, v;
  for (int shift = 0; shift < 8; ++shift)
    for (size_t i = 0; i < std::size(edges); ++i) {
      y.push_back(edges[(i + shift) % std::size(edges)]);
      u.push_back(edges[(i + 3 * shift) % std::size(edges)] / 8);
      v.push_back(edges[(i + 5 * shift) % std::size(edges)] / 4);
    }
  const int n = static_cast<int>(y.size());
  std::vector<uint8_t> grey(n), bgr(4 * n);
  for (int i = 0; i < n; ++i) {
    grey[i] = PackByte(y[i]);
    double r, g, b;
    YuvToRgb(y[i], u[i], v[i], &r, &g, &b);
    const uint8_t pixel[4] = {PackByte(b), PackByte(g), PackByte(r), 0};
    std::copy(pixel, pixel + 4, &bgr[4 * i]);
  }
  ForEachKernelWidth([&] {
    // Lengths that end inside a vector must not write past their end.
    for (int length : {n, n - 1, n - 7, 5}) {
      std::vector<uint8_t> outGrey(n, 1), outBgr(4 * n, 1), wantGrey(n, 1), wantBgr(4 * n, 1);
      std::copy(grey.begin(), grey.begin() + length, wantGrey.begin());
      std::copy(bgr.begin(), bgr.begin() + 4 * length, wantBgr.begin());
      PackGreyRows(y.data(), length, outGrey.data());
      PackBgrRows(y.data(), u.data(), v.data(), length, outBgr.data());
      EXPECT_EQ(outGrey, wantGrey) << length;
      EXPECT_EQ(outBgr, wantBgr) << length;
    }
  });
}

TEST(HwlInverse, ColourConversionUsesTheStoredRedAndBlue) {
  // L = 0 on 2 x 2 with only approximation values: every sample is y, u, v.
  const double y = 100, u = -10, v = 20;
  double yp[4] = {y / (kR * kR)}, up[4] = {u / (kR * kR)}, vp[4] = {v / (kR * kR)};
  double r[4], g[4], b[4];
  InverseTransformColour(yp, up, vp, r, g, b, 2, 2, 0);
  double ys[4], us[4], vs[4];
  InverseHaar(yp, ys, 2, 2, 2, 2, 0);
  InverseHaar(up, us, 2, 2, 2, 2, 0);
  InverseHaar(vp, vs, 2, 2, 2, 2, 0);
  double er = ys[0] + 1.140251 * vs[0], eb = ys[0] + 2.028398 * us[0];
  double eg = (ys[0] - 0.3 * er - 0.11 * eb) * 1.694915;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i], er);
    EXPECT_EQ(g[i], eg);
    EXPECT_EQ(b[i], eb);
  }
}

}  // namespace

namespace {

// LoadHwl fuses dequantisation, the transform, colour and packing; it must
// give the same bytes as the plane operations run one after another.
TEST(HwlInverse, LoadHwlMatchesThePlaneOperations) {
  ForEachKernelWidth([] {
    const struct {
      int w, h, levels, bitsPerPixel;
    } cases[] = {{16, 16, 2, 8},
                 {32, 16, 1, 24},
                 {24, 40, 3, 24},
                 {13, 11, 1, 24},
                 {9, 6, 2, 8},
                 {8, 8, 0, 24},
                 {4, 2, 5, 24},
                 {1, 1, 0, 8},
                 // Large enough to be shared with the helper thread, in
                 // chunks of row pairs; the last chunk of the grey one has
                 // one pair and its last row is odd.
                 {1024, 1024, 3, 24},
                 {260, 259, 1, 8}};
    std::mt19937 rng(5);
    for (const auto& c : cases) {
      const int planeCount = c.bitsPerPixel == 24 ? 3 : 1;
      const size_t n = size_t(c.w) * c.h;
      std::vector<std::vector<int32_t>> q(planeCount, std::vector<int32_t>(n));
      BandScales scales[3] = {};
      for (int p = 0; p < planeCount; ++p) {
        for (int32_t& v : q[p]) v = rng() % 3 ? 0 : static_cast<int32_t>(rng() % 9) - 4;
        for (int i = 0; i <= c.levels + 1; ++i)
          scales[p].scale[i] = rng() % 5 ? 0.01 + rng() % 50 / 7.0 : 0;
        q[p][0] = 200;
      }
      const int bits[3] = {8, 8, 8};
      std::string file = WriteToString(q, c.w, c.h, c.levels, bits, scales);
      std::vector<uint8_t> pixels;
      HwlHeader header;
      ASSERT_EQ(LoadString(file, pixels, header), HwlStatus::kOk);

      std::vector<std::vector<double>> d(planeCount, std::vector<double>(n));
      std::vector<std::vector<double>> out(3, std::vector<double>(n));
      for (int p = 0; p < planeCount; ++p)
        DequantisePlane(q[p].data(), d[p].data(), c.w, c.h, c.levels, scales[p]);
      std::vector<uint8_t> expected(planeCount == 3 ? 4 * n : n);
      if (planeCount == 1) {
        InverseHaar(d[0].data(), out[0].data(), c.w, c.h, c.w, c.h, c.levels);
        PackGrey(out[0].data(), expected.data(), c.w, c.h);
      } else {
        InverseTransformColour(d[0].data(), d[1].data(), d[2].data(), out[0].data(), out[1].data(),
                               out[2].data(), c.w, c.h, c.levels);
        PackBgr(out[0].data(), out[1].data(), out[2].data(), expected.data(), c.w, c.h);
      }
      EXPECT_EQ(pixels, expected) << c.w << " x " << c.h << " levels " << c.levels;
    }
  });
}

}  // namespace
