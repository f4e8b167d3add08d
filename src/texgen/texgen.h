// texgen.h - TexGen core: six RGB layers, five operation stacks, the .tex format.
//
// A .tex program is exactly 22020 bytes: five stacks of (int32 count,
// int32 opcodes[100], 100 x 10 float32 slots), little-endian, no header.
// All generator state is one global (`texGen`); the generator is not
// re-entrant. Layers are width x height x 3 bytes (R, G, B), rows from row 0;
// sizes are powers of two and every wrapped coordinate is ANDed with the masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kTexLayerCount = 6;      // 0..4 working, 4 is the output, 5 scratch
constexpr int kTexStackCount = 5;
constexpr int kTexStackCapacity = 100;
constexpr int kTexSlotCount = 10;
constexpr int kTexScratchLayer = 5;
constexpr int kTexOutputLayer = 4;
constexpr size_t kTexStackBytes = 4 + 4 * kTexStackCapacity + 40 * kTexStackCapacity;  // 4404
constexpr size_t kTexFileBytes = kTexStackBytes * kTexStackCount;                      // 22020

struct OpParams {
  float slot[kTexSlotCount];
};

struct OpStack {
  int32_t count;
  int32_t opcodes[kTexStackCapacity];
  OpParams params[kTexStackCapacity];
};

struct Rgb {
  uint8_t r, g, b;
};

struct TexGenState {
  int32_t width, height;
  int32_t xMask, yMask;
  uint8_t* layers[kTexLayerCount];
  OpStack stacks[kTexStackCount];
  uint32_t texSeed;
};

extern TexGenState texGen;

// Pixel (x, y) of a layer; coordinates must already be wrapped.
inline uint8_t* TexPixel(int layer, int x, int y) {
  return texGen.layers[layer] + (static_cast<size_t>(y) * texGen.width + x) * 3;
}

// Core
void InitLayers(int32_t width, int32_t height);
void FreeLayers();
void RunOperation(int32_t opcode, const OpParams& params);
void AddOperation(int32_t stack, bool runNow, int32_t opcode, const OpParams& params,
                  int32_t position);
void RemoveLastOperation(int32_t stack, bool rerun);
void SetOperation(int32_t stack, int32_t position, int32_t opcode, const OpParams& params);

// Shared routines of the operation families
constexpr float kTexPi = 3.1415927f;

// Truncation toward zero through a 64-bit integer, keeping the low 32 bits
// (3e9 gives -1294967296). NaN and values beyond +-2^63 give 0, the low half
// of the x86 "integer indefinite", so no input is undefined behaviour.
int32_t TexTrunc(double v);

// Bytes of one layer (width x height x 3).
size_t TexLayerBytes();
void CopyLayer(int from, int to);

uint32_t TexRandom();
uint8_t ClampByte(double v);
uint8_t ClampByte(int32_t v);
Rgb CosineBlend(Rgb p00, Rgb p10, Rgb p01, Rgb p11, float fx, float fy);
Rgb SampleLayer(int layer, double x, double y);
uint32_t ApproxIntSqrt(uint32_t n);
float FastSqrt(float v);
