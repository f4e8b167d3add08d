// ops_combine.cpp - combine operations: two layers, each weighted by its own
// factor, merged channel by channel into a third.
//
// All but randCombineLayers read and write bytes at the same position only, so
// any of the three layers may be the same layer (layers are either the same
// buffer or disjoint). They run as flat byte loops (kernels/kernels.h): the
// rule's own arithmetic, or lookups in tables worked out per call with the
// exact rule. randCombineLayers builds its picture in layer 5 and
// copies it to the destination; afterwards layer 5 holds that picture.
//
// Layer arguments must be 0 to 5 (the dispatcher refuses others). Factors may
// be anything: NaN or infinite products give 0 where a byte is truncated and
// lose every comparison, and randCombineLayers runs at most about two cycles of
// its random positions whatever its factors (see CutToCycles): 0.2 s at
// 256 x 256, though tens of seconds at 4096 x 4096, where even a factor of 1
// scatters 100 million pixels.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "kernels/kernels.h"
#include "ops.h"
#include "texgen.h"

namespace {

// Low 8 bits of truncate(i x factor) for every byte i: TexTrunc written out
// so that the loop has no call (NaN and products beyond 2^63 give 0).
void TruncatedProducts(float factor, uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) {
    const double v = i * static_cast<double>(factor);
    table[i] = v >= -0x1p63 && v < 0x1p63 ? static_cast<uint8_t>(static_cast<int64_t>(v)) : 0;
  }
}

void CombineMapped(int32_t a, int32_t b, int32_t dest, float s1, float s2, ByteOp op) {
  uint8_t ta[256], tb[256];
  TruncatedProducts(s1, ta);
  TruncatedProducts(s2, tb);
  texKernels->combineMapped(texGen.layers[a], texGen.layers[b], texGen.layers[dest],
                            TexLayerBytes(), ta, tb, op);
}

// The scatter's pass count: round(pixels x factor), ties to even. Counts past
// 2^62 (and infinite ones) stand as 2^62, a whole number of cycles (below).
constexpr int64_t kMaxScatterRuns = int64_t{1} << 62;
int64_t ScatterRuns(double pixels, float factor) {
  const double runs = std::nearbyint(pixels * factor);
  if (!(runs > 0.0)) return 0;
  if (runs >= static_cast<double>(kMaxScatterRuns)) return kMaxScatterRuns;
  return static_cast<int64_t>(runs);
}

// The scatter's positions use bits 16 to b = 17 + log2(larger side) of texSeed
// only. From 45390954 = 2 x odd, with a multiplier of 5 mod 8, bits 0 to b of
// the state repeat every 2^(b - 2) draws, and so do the positions; the pixels
// copied are the same too. Every run after the first whole cycle rewrites what
// the cycle before it wrote, so a count is cut to one cycle plus its remainder
// with the same picture. This keeps absurd factors from running for hours.
int64_t CutToCycles(int64_t runs, int64_t cycle) {
  return runs < 2 * cycle ? runs : cycle + runs % cycle;
}

// texSeed after `draws` draws from `seed` (TexRandom's multiplier; its order
// modulo 2^32 is 2^30, so the 64-bit count may wrap).
uint32_t SeedAfterDraws(uint32_t seed, uint64_t draws) {
  uint32_t factor = 22695477u;
  for (; draws != 0; draws >>= 1) {
    if (draws & 1) seed *= factor;
    factor *= factor;
  }
  return seed;
}

// `from` may be layer 5 itself, which makes the copy a no-op.
void CopyPixel(int32_t from, int32_t x, int32_t y) {
  const uint8_t* s = TexPixel(from, x, y);
  uint8_t* d = TexPixel(kTexScratchLayer, x, y);
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// Two pixels of A: draws x, y, x, y.
void ScatterA(int32_t a) {
  const int32_t x0 = static_cast<int32_t>(TexRandom() >> 1) & texGen.xMask;
  const int32_t y0 = static_cast<int32_t>(TexRandom()) & texGen.yMask;
  CopyPixel(a, x0, y0);
  const int32_t x1 = static_cast<int32_t>(TexRandom()) & texGen.xMask;
  const int32_t y1 = static_cast<int32_t>(TexRandom() >> 2) & texGen.yMask;
  CopyPixel(a, x1, y1);
}

// Two pixels of B: draws y, x, y, x.
void ScatterB(int32_t b) {
  const int32_t y0 = static_cast<int32_t>(TexRandom() >> 1) & texGen.yMask;
  const int32_t x0 = static_cast<int32_t>(TexRandom()) & texGen.xMask;
  CopyPixel(b, x0, y0);
  const int32_t y1 = static_cast<int32_t>(TexRandom()) & texGen.yMask;
  const int32_t x1 = static_cast<int32_t>(TexRandom() >> 2) & texGen.xMask;
  CopyPixel(b, x1, y1);
}

}  // namespace

void addLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {
  texKernels->addWeighted(texGen.layers[a], texGen.layers[b], texGen.layers[dest], TexLayerBytes(),
                          s1, s2);
}

void mulLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {
  const float k = static_cast<float>(static_cast<double>(s1) * s2 * 0.00392156862745);
  // x * y and k are exact singles and a single product is correctly rounded,
  // so this equals rounding the double product (exact: 16 by 24 bits) to single.
  texKernels->mulScaled(texGen.layers[a], texGen.layers[b], texGen.layers[dest], TexLayerBytes(),
                        k);
}

void randCombineLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {
  std::memset(texGen.layers[kTexScratchLayer], 127, TexLayerBytes());
  const float fa = static_cast<float>(static_cast<double>(s1) * 1.5);
  const float fb = static_cast<float>(static_cast<double>(s2) * 1.5);
  const uint32_t seed = 45390954u;
  texGen.texSeed = seed;
  const double pixels = static_cast<double>(texGen.width) * texGen.height;
  const int64_t runsA = ScatterRuns(pixels, fa), runsB = ScatterRuns(pixels, fb);
  // Both place pixels for the shorter count, then the longer one goes on alone.
  const int64_t together = std::min(runsA, runsB);
  const int64_t alone = std::max(runsA, runsB) - together;

  const int sideBits =
      std::countr_zero(static_cast<uint32_t>(std::max(texGen.width, texGen.height)));
  const int64_t cycleDraws = int64_t{1} << (std::min(31, 17 + sideBits) - 2);
  const int64_t runTogether = CutToCycles(together, cycleDraws / 8);
  const int64_t runAlone = CutToCycles(alone, cycleDraws / 4);
  for (int64_t k = 0; k < runTogether; ++k) {
    ScatterA(a);
    ScatterB(b);
  }
  for (int64_t k = 0; k < runAlone; ++k) {
    if (runsA > runsB) ScatterA(a);
    else ScatterB(b);
  }
  texGen.texSeed =
      SeedAfterDraws(seed, 8 * static_cast<uint64_t>(together) + 4 * static_cast<uint64_t>(alone));
  CopyLayer(kTexScratchLayer, dest);
}

void minCombineLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {
  texKernels->pick(texGen.layers[a], texGen.layers[b], texGen.layers[dest], TexLayerBytes(), s1, s2,
                   false);
}

void maxCombineLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {
  texKernels->pick(texGen.layers[a], texGen.layers[b], texGen.layers[dest], TexLayerBytes(), s1, s2,
                   true);
}

void xorLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {
  CombineMapped(a, b, dest, s1, s2, ByteOp::kXor);
}

void orLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {
  CombineMapped(a, b, dest, s1, s2, ByteOp::kOr);
}

void andLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {
  CombineMapped(a, b, dest, s1, s2, ByteOp::kAnd);
}
