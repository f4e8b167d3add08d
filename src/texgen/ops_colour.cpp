// ops_colour.cpp - colour operations: each pixel's colour changes in place
// (RGB and HSV scaling and offsets, a sine transfer curve, two histogram maps).
//
// Every operation reads a pixel of the source and writes the pixel at the same
// position of the destination, so source and destination may be the same
// layer, layer 5 included; none of them touches any other layer. Layer
// arguments must be 0 to 5 (the dispatcher refuses others).
//
// Where a channel's result depends on that byte alone, a 256-entry table per
// channel holds the exact results and one pass maps the layer through it
// (kernels/kernels.h). The HSV operations change each colour once (a cache) or
// eight pixels at a time in double lanes (kernels/hsv_wide.cpp).
//
// Hues are wrapped by their exact remainder, which is what stepping by 360 in
// single precision gives for every hue below 2^27 (above it stepping is
// inexact and slow, and from 2^33 on it never ends); a hue that is NaN or
// infinite leaves the pixel grey at its value.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "hsv.h"
#include "kernels/byte_kernels.h"
#include "kernels/kernels.h"
#include "ops.h"
#include "texgen.h"

namespace {

using ChannelTables = uint8_t[3][256];

void MapChannels(int32_t source, int32_t dest, const ChannelTables& table) {
  texKernels->mapChannels(texGen.layers[source], texGen.layers[dest], TexLayerBytes(), table);
}

// table[c] := fill(value[c]); a channel whose value has the bits of an earlier
// one's copies that table (grey operations give three equal values).
template <class T, class Fill>
void FillChannelTables(const T (&value)[3], ChannelTables& table, Fill fill) {
  for (int c = 0; c < 3; ++c) {
    int same = 0;
    while (same < c && std::memcmp(&value[same], &value[c], sizeof(T)) != 0) ++same;
    if (same < c) std::memcpy(table[c], table[same], 256);
    else fill(value[c], table[c]);
  }
}

struct Hsv {
  float h, s, v;
};

// Lands in [0, 360) exactly where repeated single-precision steps of 360 would
// (adding while below 0, then subtracting while at or above 360); -0 may stand
// for 0, which no later step tells apart.
float WrapHue(float h) {
  if (h >= 0.0f && h < 360.0f) return h;
  float r = static_cast<float>(std::fmod(static_cast<double>(h), 360.0));
  if (r < 0.0f) r = static_cast<float>(static_cast<double>(r) + 360.0);
  if (r >= 360.0f) r = 0.0f;  // a tiny negative hue rounds up to 360
  return r;
}

Hsv RgbToHsv(int32_t r, int32_t g, int32_t b) {
  const int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
  Hsv out;
  out.v = static_cast<float>(max);
  out.s = max != 0 ? static_cast<float>(static_cast<double>(max - min) / max) : 0.0f;
  if (out.s == 0.0f) {
    out.h = -1.0f;
    return out;
  }
  const float delta = static_cast<float>(max - min);
  const float rc = static_cast<float>(max - r), gc = static_cast<float>(max - g),
              bc = static_cast<float>(max - b);
  float h;
  if (r == max) h = static_cast<float>((static_cast<double>(bc) - gc) / delta);
  else if (g == max) h = static_cast<float>(2.0 + (static_cast<double>(rc) - bc) / delta);
  else h = static_cast<float>(4.0 + (static_cast<double>(gc) - rc) / delta);
  out.h = WrapHue(static_cast<float>(static_cast<double>(h) * 60.0));
  return out;
}

// Truncation of a channel that is NaN or in [0, 255] (s in [0, 1] keeps every
// one of v, p, q, t within v), inline for the per-pixel loop; NaN gives 0.
uint8_t TruncChannel(float c) {
  return c >= 0.0f && c < 256.0f ? static_cast<uint8_t>(static_cast<int32_t>(c)) : 0;
}

// Returns the three channels truncated to bytes.
Rgb HsvToRgb(float h, float s, float v) {
  if (!std::isfinite(h) || s == 0.0f) {
    const uint8_t grey = TruncChannel(v);
    return {grey, grey, grey};
  }
  h = WrapHue(h);
  h = static_cast<float>(static_cast<double>(h) * 0.016666667);
  const int32_t i = static_cast<int32_t>(h);  // 0 to 5: no single below 360 reaches 6
  const double f = static_cast<float>(static_cast<double>(h) - i);
  const float p = static_cast<float>((1.0 - s) * v);
  const float q = static_cast<float>((1.0 - s * f) * v);
  const float t = static_cast<float>((1.0 - (1.0 - f) * s) * v);
  float r, g, b;
  switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  return {TruncChannel(r), TruncChannel(g), TruncChannel(b)};
}

}  // namespace

Rgb ChangeHsv(Rgb in, const HsvChange& change) {
  Hsv c = RgbToHsv(in.r, in.g, in.b);
  if (change.scale) {
    c.h = static_cast<float>(static_cast<double>(c.h) * change.h);
    c.s = static_cast<float>(static_cast<double>(c.s) * change.s);
    c.v = static_cast<float>(static_cast<double>(c.v) * change.v);
  } else {
    c.h = static_cast<float>(static_cast<double>(c.h) + change.h);
    c.s = static_cast<float>(static_cast<double>(c.s) + change.s);
    c.v = static_cast<float>(static_cast<double>(c.v) + change.v);
  }
  if (c.s > 1.0f) c.s = 1.0f;
  else if (c.s < 0.0f) c.s = 0.0f;
  if (c.v > 255.0f) c.v = 255.0f;
  else if (c.v < 0.0f) c.v = 0.0f;
  return HsvToRgb(c.h, c.s, c.v);
}

namespace {

// ChangeHsv over a layer. The result is a function of the colour alone, and
// generated pictures repeat colours a lot (a grey one has at most 256), so
// results are kept in a small direct-mapped cache keyed by the colour. Where
// the first kProbe pixels show many colours, the wide build, when in use,
// does the rest.
void MapHsv(int32_t source, int32_t dest, const HsvChange& change) {
  constexpr int kCacheBits = 12;
  constexpr size_t kProbe = 1024;
  struct Entry {
    uint32_t colour;  // 0x00RRGGBB + 1; 0 is empty
    Rgb result;
  };
  std::vector<Entry> cache(size_t{1} << kCacheBits);
  const uint8_t* s = texGen.layers[source];
  uint8_t* d = texGen.layers[dest];
  const size_t n = TexLayerBytes();
  size_t misses = 0;
  for (size_t i = 0; i < n; i += 3) {
    if (i == 3 * kProbe && misses > kProbe / 4 && texKernels->changeHsvLanes != nullptr) {
      texKernels->changeHsvLanes(s + i, d + i, (n - i) / 3, change);
      return;
    }
    const uint32_t colour = (uint32_t{s[i]} << 16 | uint32_t{s[i + 1]} << 8 | s[i + 2]) + 1;
    Entry& entry = cache[(colour * 2654435761u) >> (32 - kCacheBits)];
    if (entry.colour != colour) {
      entry = {colour, ChangeHsv({s[i], s[i + 1], s[i + 2]}, change)};
      ++misses;
    }
    d[i] = entry.result.r;
    d[i + 1] = entry.result.g;
    d[i + 2] = entry.result.b;
  }
}

void CountChannels(int32_t source, uint32_t histogram[3][256]) {
  std::fill(&histogram[0][0], &histogram[0][0] + 3 * 256, 0u);
  const uint8_t* s = texGen.layers[source];
  const size_t n = TexLayerBytes();
  for (size_t i = 0; i < n; i += 3) {
    ++histogram[0][s[i]];
    ++histogram[1][s[i + 1]];
    ++histogram[2][s[i + 2]];
  }
}

// Cumulative histogram from `start`, each step `count` x k, rounded ties to even.
void FillEqualised(const uint32_t count[256], float start, float k, uint8_t table[256]) {
  float acc = start;
  for (int i = 0; i < 256; ++i) {
    acc = static_cast<float>(acc + count[i] * static_cast<double>(k));
    table[i] = static_cast<uint8_t>(TexTrunc(std::nearbyint(static_cast<double>(acc))));
  }
}

double PixelCount() { return static_cast<double>(texGen.width) * texGen.height; }

// The sine curve's byte for i: truncate((sin(i x f) + 1) x 127.5), 0 to 255,
// and 0 for NaN.
uint8_t SineByte(int i, double f) {
  const double v = (std::sin(i * f) + 1.0) * 127.5;
  return static_cast<uint8_t>(v >= 0.0 ? static_cast<int32_t>(v) : 0);
}

// SineByte for i = 0 to 255 with 4 library calls instead of 256: sin(i f)
// for i = j + 8k comes from rotating (sin 0, cos 0) j times by the angle f,
// then k times by 8f (j f, f and 8f are exact doubles, so the library's
// values are of the same arguments). Each rotation adds less than 1e-15 to
// the error and none takes more than 38, so the approximate v lies within
// 1e-11 of the rule's; where v +- 1e-9 straddles a whole number (sines near
// +-1, a rare near-tie), the byte comes from the library call itself. Either
// way the byte is the rule's.
void FillSineTable(float frequency, uint8_t table[256]) {
  const double f = frequency;
  if (!std::isfinite(256.0 * f)) {
    for (int i = 0; i < 256; ++i) table[i] = SineByte(i, f);
    return;
  }
  double s[8] = {0.0}, c[8] = {1.0};
  const double sinF = std::sin(f), cosF = std::cos(f);
  for (int j = 1; j < 8; ++j) {
    s[j] = s[j - 1], c[j] = c[j - 1];
    RotateSine(s[j], c[j], sinF, cosF);
  }
  uint64_t nearWhole[4];
  texKernels->sineChains(s, c, std::sin(8 * f), std::cos(8 * f), table, nearWhole);
  for (int word = 0; word < 4; ++word)
    for (uint64_t bits = nearWhole[word]; bits != 0; bits &= bits - 1) {
      const int i = 64 * word + std::countr_zero(bits);
      table[i] = SineByte(i, f);
    }
}

}  // namespace

void scaleLayerRGB(int32_t source, int32_t dest, float r, float g, float b) {
  ChannelTables table;
  FillChannelTables({r, g, b}, table, [](float factor, uint8_t* t) {
    for (int i = 0; i < 256; ++i)
      t[i] = ClampSingle(static_cast<float>(i * static_cast<double>(factor)));
  });
  MapChannels(source, dest, table);
}

void scaleLayerHSV(int32_t source, int32_t dest, float h, float s, float v) {
  MapHsv(source, dest, {true, h, s, v});
}

void adjustLayerRGB(int32_t source, int32_t dest, int32_t r, int32_t g, int32_t b) {
  ChannelTables table;
  // 32-bit pixel arithmetic: a sum past the int32 range wraps, as the format's integers do.
  FillChannelTables({r, g, b}, table, [](int32_t offset, uint8_t* t) {
    for (int i = 0; i < 256; ++i) {
      const int32_t sum =
          static_cast<int32_t>(static_cast<uint32_t>(i) + static_cast<uint32_t>(offset));
      t[i] = static_cast<uint8_t>(std::clamp(sum, 0, 255));
    }
  });
  MapChannels(source, dest, table);
}

void adjustLayerHSV(int32_t source, int32_t dest, float h, float s, float v) {
  MapHsv(source, dest, {false, h, s, v});
}

void sineLayerRGB(int32_t source, int32_t dest, float r, float g, float b) {
  ChannelTables table;
  FillChannelTables({r, g, b}, table, [](float frequency, uint8_t* t) {
    FillSineTable(static_cast<float>(static_cast<double>(frequency) * kTexPi), t);
  });
  MapChannels(source, dest, table);
}

void equalizeRGB(int32_t source, int32_t dest) {
  uint32_t histogram[3][256];
  CountChannels(source, histogram);
  const float k = static_cast<float>(255.0 / PixelCount());
  ChannelTables table;
  for (int c = 0; c < 3; ++c) FillEqualised(histogram[c], 0.0f, k, table[c]);
  MapChannels(source, dest, table);
}

void stretchRGB(int32_t source, int32_t dest) {
  uint32_t histogram[3][256];
  CountChannels(source, histogram);
  ChannelTables table;
  for (int c = 0; c < 3; ++c) {
    int lo = 0, hi = 255;
    while (lo < 255 && histogram[c][lo] == 0) ++lo;
    while (hi > 0 && histogram[c][hi] == 0) --hi;
    const float k = static_cast<float>((hi - lo) / PixelCount());
    FillEqualised(histogram[c], static_cast<float>(lo), k, table[c]);
  }
  MapChannels(source, dest, table);
}
