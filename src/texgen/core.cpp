// core.cpp - TexGen state, shared arithmetic routines and the layers.
#include "texgen.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

TexGenState texGen;

namespace {
constexpr size_t kLayerAlign = 64;
size_t layerCapacity = 0;  // bytes each layer holds; kept while large enough
}  // namespace

int64_t TexTrunc64(double v) {
  // +-2^63 are exact in a double; NaN and everything outside gets the x86 answer.
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(v);
}

int32_t TexTrunc(double v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(TexTrunc64(v))));
}

int32_t SlotInt(float slot) { return TexTrunc(slot); }

bool SlotBool(float slot) { return slot == 1.0f; }

size_t TexLayerBytes() {
  return static_cast<size_t>(texGen.width) * static_cast<size_t>(texGen.height) * 3;
}

void CopyLayer(int from, int to) {
  if (from != to) std::memcpy(texGen.layers[to], texGen.layers[from], TexLayerBytes());
}

uint32_t TexRandom() {
  texGen.texSeed *= 22695477u;
  return texGen.texSeed >> 16;
}

uint8_t ClampByte(double v) {
  if (!(v > 0.0)) return 0;  // NaN too
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v);
}

uint8_t ClampByte(int32_t v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<uint8_t>(v);
}

// Distortions sample at fractions that repeat along rows and columns, and cos
// dominates their cost: a direct-mapped memo of exact results. All zeros is a
// valid start, since the ramp of +0 is +0.
namespace {
struct RampEntry {
  uint32_t bits;
  float ramp;
};
RampEntry rampMemo[4096];
}  // namespace

float CosineRamp(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  RampEntry& entry = rampMemo[(bits * 2654435761u) >> 20];
  if (entry.bits != bits) {
    entry.bits = bits;
    entry.ramp = RampOf(f);
  }
  return entry.ramp;
}

Rgb BlendRgb(Rgb p00, Rgb p10, Rgb p01, Rgb p11, float wx, float wy) {
  const double w00 = static_cast<float>((1.0 - wx) * (1.0 - wy));
  const double w10 = static_cast<float>(static_cast<double>(wx) * (1.0 - wy));
  const double w01 = static_cast<float>((1.0 - wx) * static_cast<double>(wy));
  const double w11 = static_cast<float>(static_cast<double>(wx) * wy);
  auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return static_cast<uint8_t>(TexTrunc(a * w00 + b * w10 + c * w01 + d * w11));
  };
  return {mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
          mix(p00.b, p10.b, p01.b, p11.b)};
}

Rgb CosineBlend(Rgb p00, Rgb p10, Rgb p01, Rgb p11, float fx, float fy) {
  return BlendRgb(p00, p10, p01, p11, CosineRamp(fx), CosineRamp(fy));
}

static Rgb ReadRgb(int layer, int x, int y) {
  const uint8_t* p = TexPixel(layer, x, y);
  return {p[0], p[1], p[2]};
}

Rgb SampleLayer(int layer, double x, double y) {
  const int32_t ix = TexTrunc(x), iy = TexTrunc(y);
  const int32_t x0 = ix & texGen.xMask, y0 = iy & texGen.yMask;
  // Unsigned so that ix + 1 cannot overflow; the mask keeps the same bits.
  const int32_t x1 = static_cast<int32_t>(static_cast<uint32_t>(ix) + 1u) & texGen.xMask;
  const int32_t y1 = static_cast<int32_t>(static_cast<uint32_t>(iy) + 1u) & texGen.yMask;
  const float fx = static_cast<float>(x - ix), fy = static_cast<float>(y - iy);
  return CosineBlend(ReadRgb(layer, x0, y0), ReadRgb(layer, x1, y0), ReadRgb(layer, x0, y1),
                     ReadRgb(layer, x1, y1), fx, fy);
}

uint32_t ApproxIntSqrt(uint32_t n) {
  if (n == 0) return 0;
  uint32_t e = n, previous = 0;
  for (;;) {
    // 64-bit sum: n div e + e would wrap for n above 2^31.
    const uint32_t next = static_cast<uint32_t>((static_cast<uint64_t>(n / e) + e) >> 1);
    if (previous - next <= 1u) return next;
    previous = next;
    e = next;
  }
}

float FastSqrt(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  const int32_t d = static_cast<int32_t>(b - 0x3F800000u);  // wrapping, never UB
  const uint32_t r = static_cast<uint32_t>(d >> 1) + 0x3F800000u;
  float out;
  std::memcpy(&out, &r, 4);
  return out;
}

void FreeLayers() {
  for (uint8_t*& layer : texGen.layers) {
    std::free(layer);
    layer = nullptr;
  }
  layerCapacity = 0;
}

void InitLayers(int32_t width, int32_t height) {
  texGen.width = width;
  texGen.height = height;
  texGen.xMask = width - 1;
  texGen.yMask = height - 1;
  // One byte more than the pixels: the distortions read each pixel as a
  // 4-byte word (sampler.h). Cache-line aligned, so the wide byte kernels'
  // loads of the same offset in two layers never split a line. The layers
  // stay between programs (fresh pages cost more than zeroing warm ones);
  // layer 5 is zeroed too, so a program that reads it early is still
  // deterministic.
  const size_t bytes = (TexLayerBytes() + 1 + kLayerAlign - 1) / kLayerAlign * kLayerAlign;
  if (bytes > layerCapacity) {
    FreeLayers();
    for (uint8_t*& layer : texGen.layers) {
      layer = static_cast<uint8_t*>(std::aligned_alloc(kLayerAlign, bytes));
      if (layer == nullptr) {
        FreeLayers();
        throw std::bad_alloc();
      }
    }
    layerCapacity = bytes;
  }
  for (uint8_t* layer : texGen.layers) std::memset(layer, 0, bytes);
  for (OpStack& stack : texGen.stacks) stack.count = 0;
}

bool TexSizeValid(int32_t width, int32_t height, std::string& error) {
  for (int32_t n : {width, height}) {
    if (n < 2 || n > kTexMaxSize || (n & (n - 1)) != 0) {
      error = "size " + std::to_string(width) + " x " + std::to_string(height) +
              ": each side must be a power of two from 2 to " + std::to_string(kTexMaxSize);
      return false;
    }
  }
  return true;
}
