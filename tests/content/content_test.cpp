// The show's content: every file under data/ loads the way the show loads it
// (LoadHwl, LoadTex at 256, an MP3 stream), and each has the shape the scenes
// rely on. A broken or badly rebuilt asset fails here.
#include "hwl.h"
#include "texgen.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string DataFile(const char* name) { return std::string(KESTREL_DATA_DIR) + "/" + name; }

// What the scenes do with an image decides what it must look like.
enum class Use {
  kPicture,  // drawn whole (loading screen, closing picture)
  kSheet,    // four caption rows, each drawn on its own
  kSprite,   // added with repeat wrapping: black at every edge
  kRay,      // the burst's rays: lit from the apex at the top centre, else black at the edges
  kGrain,    // noise overlay: dim on average, never flat
};

struct ImageCase {
  const char* file;
  Use use;
};

const ImageCase kImages[] = {
    {"loading.hwl", Use::kPicture}, {"logo1.hwl", Use::kSheet},  {"logo2.hwl", Use::kSheet},
    {"logo3.hwl", Use::kPicture},   {"flare.hwl", Use::kSprite}, {"flare_big.hwl", Use::kSprite},
    {"glare.hwl", Use::kRay},       {"alpha1.hwl", Use::kGrain},
};

struct Decoded {
  int side = 0;
  std::vector<uint8_t> bgr0;  // blue, green, red, 0 per pixel
  int Max(int x, int y) const {
    const uint8_t* p = &bgr0[(static_cast<size_t>(y) * side + x) * 4];
    return std::max({p[0], p[1], p[2]});
  }
};

class ContentImage : public testing::TestWithParam<ImageCase> {};

TEST_P(ContentImage, DecodesAsASquareColourTextureShapedForItsUse) {
  const ImageCase& c = GetParam();
  std::vector<uint8_t> pixels;
  HwlHeader header{};
  ASSERT_EQ(LoadHwl(pixels, header, DataFile(c.file).c_str(), true), HwlStatus::kOk) << c.file;
  // The show uploads three components from blue, green, red, 0 pixels: only
  // 24-bit images give that layout; OpenGL 1.1 needs power-of-two sides.
  ASSERT_EQ(header.bitsPerPixel, 24);
  ASSERT_EQ(int{header.width}, int{header.height});
  ASSERT_GE(int{header.width}, 64);
  ASSERT_EQ(header.width & (header.width - 1), 0);
  ASSERT_EQ(header.width % (2 << header.levels), 0);
  Decoded image{header.width, pixels};
  const int n = image.side;
  for (size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 0);

  int brightest = 0;
  double sum = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      brightest = std::max(brightest, image.Max(x, y));
      sum += image.Max(x, y);
    }
  const double mean = sum / (static_cast<double>(n) * n);

  switch (c.use) {
    case Use::kPicture:
      EXPECT_GE(brightest, 200);
      EXPECT_LT(mean, 100);  // light on black
      break;
    case Use::kSheet:
      // Every row holds a light caption, and the lines at each row's top and
      // bottom stay dark so filtering never pulls in the neighbouring caption.
      for (int row = 0; row < 4; ++row) {
        int top = row * n / 4, bottom = (row + 1) * n / 4;
        int inside = 0, edge = 0;
        for (int y = top; y < bottom; ++y)
          for (int x = 0; x < n; ++x) {
            bool atEdge = y < top + n / 128 || y >= bottom - n / 128;
            (atEdge ? edge : inside) = std::max(atEdge ? edge : inside, image.Max(x, y));
          }
        EXPECT_GE(inside, 200) << "row " << row + 1;
        EXPECT_LE(edge, 16) << "row " << row + 1;
      }
      break;
    case Use::kSprite:
    case Use::kRay: {
      int border = 0;
      for (int k = 0; k < n; ++k)
        border = std::max({border, image.Max(k, n - 1), image.Max(0, k), image.Max(n - 1, k),
                           c.use == Use::kRay ? 0 : image.Max(k, 0)});
      EXPECT_LE(border, 8);
      EXPECT_GE(c.use == Use::kRay ? image.Max(n / 2, 0) : image.Max(n / 2, n / 2), 200);
      break;
    }
    case Use::kGrain:
      EXPECT_GT(mean, 4);
      EXPECT_LT(mean, 100);
      EXPECT_GE(brightest, 150);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Data, ContentImage, testing::ValuesIn(kImages),
                         [](const testing::TestParamInfo<ImageCase>& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                           return name;
                         });

TEST(ContentTexture, WaveSheetIsABlackAndWhiteTileAt256) {
  constexpr int kSide = 256;
  uint32_t* pixels = nullptr;
  std::string error;
  ASSERT_TRUE(LoadTex(&pixels, DataFile("bw_one.tex").c_str(), kSide, kSide, true, error)) << error;
  std::vector<int> grey(kSide * kSide);
  int bright = 0;
  for (int i = 0; i < kSide * kSide; ++i) {
    uint32_t p = pixels[i];
    int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    ASSERT_EQ(p >> 24, 0u);
    ASSERT_TRUE(r == g && g == b) << "pixel " << i << " is not grey";
    grey[i] = r;
    bright += r >= 128;
  }
  UnloadTexPixels(pixels);
  // Lines on black: a clear share of bright pixels, most of the sheet dark.
  EXPECT_GT(bright, kSide * kSide / 20);
  EXPECT_LT(bright, kSide * kSide / 2);
  // Tiles: across the wrap seam the picture changes no more than between
  // neighbouring columns (or rows) inside it.
  auto step = [&](int a, int b, bool columns) {
    double d = 0;
    for (int k = 0; k < kSide; ++k)
      d += columns ? std::abs(grey[k * kSide + a] - grey[k * kSide + b])
                   : std::abs(grey[a * kSide + k] - grey[b * kSide + k]);
    return d / kSide;
  };
  for (bool columns : {true, false}) {
    double inner = 0;
    for (int k = 0; k + 1 < kSide; ++k) inner += step(k, k + 1, columns);
    inner /= kSide - 1;
    EXPECT_LT(step(kSide - 1, 0, columns), 2 * inner) << (columns ? "columns" : "rows");
  }
}

TEST(ContentMusic, TrackIsLongStereo44100WithHeadroomAndSilentAtTheEnd) {
  mpg123_init();
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  ASSERT_NE(mh, nullptr) << mpg123_plain_strerror(err);
  ASSERT_EQ(mpg123_open(mh, DataFile("diravuder.mp3").c_str()), MPG123_OK) << mpg123_strerror(mh);
  long rate = 0;
  int channels = 0, encoding = 0;
  ASSERT_EQ(mpg123_getformat(mh, &rate, &channels, &encoding), MPG123_OK);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 2);
  ASSERT_EQ(encoding, MPG123_ENC_SIGNED_16);
  ASSERT_EQ(mpg123_scan(mh), MPG123_OK);
  const off_t frames = mpg123_length(mh);
  EXPECT_GE(frames, static_cast<off_t>(145.5 * 44100)) << "the show runs to 145.4 s";

  // Peaks at or below -1 dBFS; nothing audible after the fade (145.4 s).
  const int64_t silentFrom = static_cast<int64_t>(145.4 * 44100) * 2;
  int64_t sample = 0;
  int peak = 0, tail = 0;
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    size_t done = 0;
    int r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
    const int16_t* s = reinterpret_cast<const int16_t*>(buffer.data());
    for (size_t i = 0; i < done / 2; ++i, ++sample) {
      int v = std::abs(static_cast<int>(s[i]));
      peak = std::max(peak, v);
      if (sample >= silentFrom) tail = std::max(tail, v);
    }
    if (r == MPG123_DONE) break;
    ASSERT_TRUE(r == MPG123_OK || r == MPG123_NEW_FORMAT) << mpg123_strerror(mh);
  }
  EXPECT_EQ(sample / 2, frames);
  EXPECT_LE(peak, 29204);  // 32768 x 10^(-1/20)
  EXPECT_LE(tail, 33);     // below -60 dBFS
  mpg123_close(mh);
  mpg123_delete(mh);
}

}  // namespace
