// Quantisation, thresholding, the writers and whole-image round trips.
#include "hwl_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The forward transform as its steps read: zeroed region-sized scratch planes
// for both passes, copied back, then the next stage in place.
void ReferenceForward(const double* src, double* dst, int cw, int ch, int w, int d) {
  // The same factor scales both the sum and the difference.
  const double r = kR;
  // For an odd size the last column or row is never paired. t and u start at zero, so those
  // samples come back as 0. For example, with cw=13, hw=6: columns 0..11 are paired and column 12
  // is written as 0.
  const int hw = cw / 2, hh = ch / 2;
  std::vector<double> t(size_t(cw) * ch), u(size_t(cw) * ch);
  for (int y = 0; y < ch; ++y)
    for (int s = 0; s < hw; ++s) {
      t[y * cw + s] = (src[y * w + 2 * s] + src[y * w + 2 * s + 1]) * r;
      t[y * cw + hw + s] = (src[y * w + 2 * s] - src[y * w + 2 * s + 1]) * r;
    }
  for (int k = 0; k < hh; ++k)
    for (int x = 0; x < cw; ++x) {
      u[k * cw + x] = (t[2 * k * cw + x] + t[(2 * k + 1) * cw + x]) * r;
      u[(hh + k) * cw + x] = (t[2 * k * cw + x] - t[(2 * k + 1) * cw + x]) * r;
    }
  // Only the cw x ch region is copied back; samples outside it keep their values.
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) dst[y * w + x] = u[y * cw + x];
  // The next stage runs in place on the top-left hw x hh quarter with the same row stride w. d
  // counts extra stages: d=0 is one stage, d=2 three.
  if (d > 0) ReferenceForward(dst, dst, hw, hh, w, d - 1);
}

// Regions smaller than the plane, odd sizes and in-place runs; samples
// outside the region must keep their values.
TEST(HwlEncoder, ForwardTransformMatchesTheStepByStepRule) {
  // {12,10,15,11} puts a region inside a larger plane. With {1,1,1,1,0}, hw=hh=0, so the lone
  // sample becomes 0. With {2,9,4,9,3}, the stages shrink the region below one sample.
  const struct {
    int cw, ch, w, h, levels;
  } cases[] = {{8, 8, 8, 8, 2}, {16, 12, 16, 12, 1}, {13, 7, 13, 7, 1}, {1, 1, 1, 1, 0},
               {5, 3, 5, 3, 2}, {12, 10, 15, 11, 1}, {2, 9, 4, 9, 3},   {64, 32, 64, 32, 4}};
  std::mt19937 rng(13);
  for (const auto& c : cases) {
    const size_t n = size_t(c.w) * c.h;
    // The -7 fill marks samples outside the region, which must stay -7.
    std::vector<double> source(n), reference(n, -7), fast(n, -7);
    // Multiples of 0.5 from -100 to 155.5. EXPECT_EQ on doubles needs exact equality, so
    // ForwardHaar must do the same arithmetic in the same order.
    for (double& v : source) v = static_cast<double>(rng() % 512) / 2 - 100;
    ReferenceForward(source.data(), reference.data(), c.cw, c.ch, c.w, c.levels);
    ForwardHaar(source.data(), fast.data(), c.cw, c.ch, c.w, c.h, c.levels);
    EXPECT_EQ(fast, reference) << c.cw << " x " << c.ch;
    // Source and destination alias here.
    std::vector<double> inPlace = source, referenceInPlace = source;
    ReferenceForward(referenceInPlace.data(), referenceInPlace.data(), c.cw, c.ch, c.w, c.levels);
    ForwardHaar(inPlace.data(), inPlace.data(), c.cw, c.ch, c.w, c.h, c.levels);
    EXPECT_EQ(inPlace, referenceInPlace) << "in place " << c.cw << " x " << c.ch;

    std::vector<double> rgb[3], yuv[3], expected[3];
    for (int p = 0; p < 3; ++p) {
      rgb[p].resize(n);
      for (double& v : rgb[p]) v = rng() % 256;
      yuv[p].assign(n, -7);
      expected[p].assign(n, -7);
    }
    ForwardTransformColour(rgb[0].data(), rgb[1].data(), rgb[2].data(), yuv[0].data(),
                           yuv[1].data(), yuv[2].data(), c.cw, c.ch, c.w, c.h, c.levels);
    std::vector<double> ys(n), us(n), vs(n);
    // The expected planes apply these weights per sample, then the step-by-step transform to each
    // plane.
    for (size_t i = 0; i < n; ++i) {
      ys[i] = 0.3 * rgb[0][i] + 0.59 * rgb[1][i] + 0.11 * rgb[2][i];
      us[i] = (rgb[2][i] - ys[i]) * 0.493;
      vs[i] = (rgb[0][i] - ys[i]) * 0.877;
    }
    ReferenceForward(ys.data(), expected[0].data(), c.cw, c.ch, c.w, c.levels);
    ReferenceForward(us.data(), expected[1].data(), c.cw, c.ch, c.w, c.levels);
    ReferenceForward(vs.data(), expected[2].data(), c.cw, c.ch, c.w, c.levels);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(yuv[p], expected[p]) << "colour plane " << p;
  }
}

// scale = (2^bits - 1) / largest magnitude in the band, and products round half to even. Worked:
// 15 / 2 = 7.5; 0.5 gives 3.75, rounded to 4, and 1 gives 7.5, rounded to 8. With scale 0.5, 1
// goes to 0.5 then 0, 3 to 1.5 then 2, and 5 to 2.5 then 2. An all-zero band gets scale 0. 0.125 x
// 1020 = 127.5, rounded to 128.
TEST(HwlEncoder, QuantisesPerBand) {
  const struct {
    const char* name;
    int bits;
    std::vector<double> band;  // the first values of detail band 0; the rest 0
    double scale;
    std::vector<int32_t> expected;
  } cases[] = {
      {"worked example", 4, {-2.0, 0.5, 1.0}, 7.5, {-15, 4, 8}},
      {"halves go to even", 2, {6, 1, 3, 5, -1}, 0.5, {3, 0, 2, 2, 0}},
      {"all zero", 8, {0, 0}, 0, {0, 0}},
      {"largest magnitude hits the top", 8, {-0.25, 0.125}, 1020, {-255, 128}},
  };
  for (const auto& c : cases) {
    // 4 x 4, L = 0: rows 2 and 3 lie wholly in detail band 0; the 2 x 2
    // approximation band holds 9s.
    std::vector<double> plane(16, 0);
    for (int i : {0, 1, 4, 5}) plane[i] = 9;
    for (size_t i = 0; i < c.band.size(); ++i) plane[8 + i] = c.band[i];
    std::vector<int32_t> q(16, 99);
    BandScales scales{};
    // L = 0 gives two scales: scale[0] for the detail of the single stage and scale[1] for the
    // approximation. The 9s there give top / 9 and q[0] = top.
    QuantisePlane(plane.data(), q.data(), 4, 4, 0, c.bits, &scales);
    EXPECT_EQ(scales.scale[0], c.scale) << c.name;
    EXPECT_EQ(scales.scale[1], ((1 << c.bits) - 1) / 9.0) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(q[8 + i], c.expected[i]) << c.name;
    EXPECT_EQ(q[0], (1 << c.bits) - 1) << c.name;
  }
}

// Each plane uses its own width: -1 is the largest magnitude, so it maps to -(2^b - 1): -1, -15,
// -255.
TEST(HwlEncoder, ThreePlaneQuantiseUsesEachPlanesWidth) {
  std::vector<double> a(4, 0), b(4, 0), c(4, 0);
  a[3] = b[3] = c[3] = -1;
  const double* planes[3] = {a.data(), b.data(), c.data()};
  std::vector<int32_t> qa(4), qb(4), qc(4);
  int32_t* q[3] = {qa.data(), qb.data(), qc.data()};
  const int bits[3] = {1, 4, 8};
  BandScales scales[3];
  QuantisePlane(planes, q, 2, 2, 0, bits, scales);
  EXPECT_EQ(qa[3], -1);
  EXPECT_EQ(qb[3], -15);
  EXPECT_EQ(qc[3], -255);
}

TEST(HwlEncoder, ZeroSmallCoefficientsSparesTheApproximation) {
  // 4 x 4, L = 0: the approximation band is the top-left 2 x 2.
  std::vector<double> plane = {0.5, -0.5, 0.5,  3,     //
                               0.1, 0.2,  -0.7, 0.75,  //
                               0,   1,    -1,   0.76,  //
                               2,   0.3,  0,    -0.75};
  std::vector<double> expected = {0.5, -0.5, 0,  3,     //
                                  0.1, 0.2,  0,  0,     //
                                  0,   1,    -1, 0.76,  //
                                  2,   0,    0,  0};
  // With threshold 0.75, detail magnitudes up to and including 0.75 become 0 while 0.76 stays. The
  // approximation's 0.5, -0.5, 0.1, 0.2 are untouched. The count is 5: only 0.5, -0.7, 0.75, 0.3
  // and -0.75 change, and the zeros already present are not counted.
  EXPECT_EQ(ZeroSmallCoefficients(plane.data(), 0.75, 4, 4, 0), 5);
  EXPECT_EQ(plane, expected);
  std::vector<int32_t> q = {0, 1, 0, -2, 0};
  EXPECT_EQ(CountZeros(q.data(), 5, 1), 3);
}

TEST(HwlEncoder, FlatGreyRoundTrip) {
  std::vector<std::vector<double>> grey = {std::vector<double>(64 * 64, 128)};
  std::vector<double> t(64 * 64);
  // levels 3 means four stages, so the approximation band is 64 / 16 = 4 x 4.
  ForwardHaar(grey[0].data(), t.data(), 64, 64, 64, 64, 3);
  std::vector<int32_t> q(64 * 64);
  BandScales scales{};
  QuantisePlane(t.data(), q.data(), 64, 64, 3, 8, &scales);
  // A flat image leaves every detail band zero, so the four detail scales are 0 and scale[4] is
  // the approximation's.
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(scales.scale[i], 0) << i;
  EXPECT_EQ(scales.scale[4], 255 / t[0]);
  EXPECT_EQ(q[0], 255);
  // Only the 16 approximation coefficients are nonzero.
  EXPECT_EQ(CountZeros(q.data(), 64, 64), 64 * 64 - 16);

  std::vector<uint8_t> pixels;
  HwlHeader header;
  ASSERT_EQ(LoadString(EncodeImage(grey, 64, 64, 3, 8), pixels, header), HwlStatus::kOk);
  EXPECT_EQ(header.bitsPerPixel, 8);
  EXPECT_EQ(pixels, std::vector<uint8_t>(64 * 64, 128));
}

// Pixels are four bytes each, blue, green, red, zero, so channel c (R = 0) is at byte 2 - c. The
// mean squared error is taken over 3n samples, and the result is 10 log10(255^2 / MSE).
double Psnr(const std::vector<std::vector<double>>& rgb, const std::vector<uint8_t>& bgr0) {
  double sum = 0;
  size_t n = rgb[0].size();
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      double d = rgb[c][i] - bgr0[4 * i + 2 - c];
      sum += d * d;
    }
  return 10 * std::log10(255.0 * 255.0 / (sum / (3 * n)));
}

TEST(HwlEncoder, ColourRoundTripKeepsDetail) {
  const int w = 64, h = 48;
  std::vector<std::vector<double>> rgb(3, std::vector<double>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int i = y * w + x;
      // A disc of squared radius under 150 around (30, 20) adds sharp edges to the smooth ramps.
      bool disc = (x - 30) * (x - 30) + (y - 20) * (y - 20) < 150;
      rgb[0][i] = disc ? 230 : 4 * x;
      rgb[1][i] = disc ? 40 : 5 * y;
      rgb[2][i] = std::fmod(x * 7 + y * 13, 256);
    }
  std::vector<uint8_t> pixels;
  HwlHeader header;
  std::string file = EncodeImage(rgb, w, h, 2, 8);
  ASSERT_EQ(LoadString(file, pixels, header), HwlStatus::kOk);
  ASSERT_EQ(pixels.size(), size_t(4 * w * h));
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(pixels[4 * i + 3], 0);
  EXPECT_GT(Psnr(rgb, pixels), 38);

  // Header counts of all three planes, and fewer bits cost quality.
  for (int p = 0; p < 3; ++p) {
    EXPECT_GT(uint32_t{header.symbolCount[p]}, 0u);
    EXPECT_GT(uint32_t{header.valueCount[p]}, 0u);
  }
  std::vector<uint8_t> coarse;
  ASSERT_EQ(LoadString(EncodeImage(rgb, w, h, 2, 4), coarse, header), HwlStatus::kOk);
  // Dropping to 4-bit values must cost more than 6 dB.
  EXPECT_LT(Psnr(rgb, coarse), Psnr(rgb, pixels) - 6);
}

TEST(HwlEncoder, ColourHeaderCountsMatchTheCoder) {
  // Plane 0 codes as 2, 0, 0, 0 (three zeros are too few for a run) with one value. Plane 1 is
  // four zero symbols with no values. Plane 2 is 3, 2, 0, 2 with values 3, 2, 1.
  std::vector<std::vector<int32_t>> planes = {{1, 0, 0, 0}, {0, 0, 0, 0}, {-3, 2, 0, 1}};
  const int bits[3] = {2, 3, 4};
  BandScales scales[3] = {{{1, 1}}, {{1, 1}}, {{1, 1}}};
  std::string file = WriteToString(planes, 2, 2, 0, bits, scales);
  ASSERT_FALSE(file.empty());
  HwlHeader header;
  ParseHwlHeader(reinterpret_cast<const uint8_t*>(file.data()), &header);
  // WriteToString picks 24 bits per pixel for three planes.
  EXPECT_EQ(header.bitsPerPixel, 24);
  // Value bytes: plane 0 has one 2-bit value, so 1 byte; plane 1 has none; plane 2 has three 4-bit
  // values, 12 bits, so 2 bytes.
  const uint32_t symbols[3] = {4, 4, 4}, values[3] = {1, 0, 3};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(uint32_t{header.symbolCount[p]}, symbols[p]) << p;
    EXPECT_EQ(uint32_t{header.valueCount[p]}, values[p]) << p;
    EXPECT_EQ(header.valueBits[p], bits[p]) << p;
  }
  // 36 + three tables + per plane one symbol byte and the value bytes.
  EXPECT_EQ(file.size(), 36u + 3 * 16 + 1 + 1 + 1 + 0 + 1 + 2);
}

// 16 needs 5 bits; 4 bits reach only 15. "fits" is 36 + two doubles + one symbol byte + two 5-bit
// values in 2 bytes. 24 bits per pixel is refused because planes 1 and 2 are null. 16 bits per
// pixel returns kOk and writes nothing.
TEST(HwlEncoder, WriterRefusesWhatTheFormatCannotHold) {
  const std::vector<int32_t> plane = {1, 0, 0, 16};
  const int32_t* planes[3] = {plane.data(), nullptr, nullptr};
  BandScales scale{{1, 1}};
  const BandScales* scales[3] = {&scale, nullptr, nullptr};
  const struct {
    const char* name;
    int width, bitsPerPixel, levels, bits;
    HwlStatus expected;
    size_t bytes;
  } cases[] = {
      {"fits", 2, 8, 0, 5, HwlStatus::kOk, 36 + 16 + 1 + 2},
      {"magnitude too large", 2, 8, 0, 4, HwlStatus::kBadArgument, 0},
      {"value bits 9", 2, 8, 0, 9, HwlStatus::kBadArgument, 0},
      {"levels 17", 2, 8, 17, 8, HwlStatus::kBadArgument, 0},
      {"width 0", 0, 8, 0, 8, HwlStatus::kBadArgument, 0},
      {"colour without planes 1 and 2", 2, 24, 0, 8, HwlStatus::kBadArgument, 0},
      {"16 bits per pixel writes nothing", 2, 16, 0, 8, HwlStatus::kOk, 0},
  };
  for (const auto& c : cases) {
    const int bits[3] = {c.bits, c.bits, c.bits};
    std::stringstream out;
    EXPECT_EQ(WriteHwlStream(out, planes, c.width, 2, c.bitsPerPixel, c.levels, scales, bits),
              c.expected)
        << c.name;
    EXPECT_EQ(out.str().size(), c.bytes) << c.name;
  }
}

}  // namespace
