// texgen.h - TexGen: procedural textures from .tex programs. Pure C++ (no GL,
// no SDL); the same bytes on every machine and with every kernel set.
//
// What it does: runs a program of up to five stacks of operations (46
// operations: sources, combines, colour maps, filters, distortions; one row
// each in dispatch.cpp) over six RGB layers and packs layer 4 into 32-bit
// pixels; also reads, writes, edits and exports programs as text (export.h).
//
// Threads: one program at a time in the process (the generator is one global
// state); call it from any one thread. Larger operations share their rows
// with ParallelFor's helper thread (parallel.h); results do not depend on it.
//
// CPU: runs anywhere C++20 does. On x86-64 with AVX-512 F, BW, VL and VBMI it
// takes its wide kernels (kernels/kernels.h), which give the same bytes. The
// environment variable KESTREL_NO_SIMD=1 forces the plain kernels (and HWL's).
// Memory: six layers of width x height x 3 bytes, kept between programs.
//
// A .tex program is exactly 22020 bytes: five stacks of (int32 count,
// int32 opcodes[100], 100 x 10 float32 slots), little-endian, no header.
// All generator state is one global (`texGen`); the generator is not
// re-entrant. Layers are width x height x 3 bytes (R, G, B), rows from row 0;
// sizes are powers of two and every wrapped coordinate is ANDed with the masks.
//
// Limits: width and height are powers of two from 2 to kTexMaxSize. A stack
// holds at most 100 operations.
//
// Errors: .tex files are outside input. Nothing runs until the whole program
// has been checked: every function that can refuse returns false and puts one
// line into `error` (for a program: "stack S, operation K (name): slot I ...";
// LoadTex prefixes the file name). Nothing is allocated or changed on refusal.
// The show's texture loader hands that line to its run-time error path; the
// texgen tool prints it and exits non-zero. Opcodes outside the table are not
// errors: they are skipped, as are operations past a stack's count.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

constexpr int kTexLayerCount = 6;  // 0..4 working, 4 is the output, 5 scratch
constexpr int kTexStackCount = 5;
constexpr int kTexStackCapacity = 100;
constexpr int kTexSlotCount = 10;
constexpr int kTexScratchLayer = 5;
constexpr int kTexOutputLayer = 4;
constexpr size_t kTexStackBytes = 4 + 4 * kTexStackCapacity + 40 * kTexStackCapacity;  // 4404
constexpr size_t kTexFileBytes = kTexStackBytes * kTexStackCount;                      // 22020
constexpr int32_t kTexMaxSize = 4096;  // six layers of 4096 x 4096 are 288 MiB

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

// Operation table (dispatch.cpp), one row per operation. `slots` holds one
// kind letter per argument, in slot order: 'i' int (64-bit truncation, low 32
// bits), 'f' float, 'b' bool (== 1.0). A limit with a `need` refuses an int
// slot outside lo..hi, or with `nonZero` a float slot of 0, giving `need`.
struct TexSlotLimit {
  int slot;
  int32_t lo, hi;
  const char* need;
  bool nonZero;
};
struct TexOpInfo {
  int32_t opcode;
  const char* name;
  const char* about;  // one line, for people choosing an operation
  const char* args;   // argument names of the text form, comma-separated
  const char* slots;
  uint8_t layerSlots;  // bit k set: slot k is a layer index 0 to 5
  TexSlotLimit limits[2];
  void (*run)(const float* slots);
};
std::span<const TexOpInfo> TexOps();           // every row, in opcode order
const TexOpInfo* FindTexOp(int32_t opcode);    // nullptr outside the table
int32_t FindTexOpcode(std::string_view name);  // -1 for an unknown name

// Slot conversions used by the dispatcher and the export.
int64_t TexTrunc64(double v);  // toward zero; NaN and beyond +-2^63 give INT64_MIN
int32_t SlotInt(float slot);
bool SlotBool(float slot);

// Validation (see Errors above).
bool TexSizeValid(int32_t width, int32_t height, std::string& error);
// badSlot, when given, receives the refused slot.
bool ValidateOperation(int32_t opcode, const OpParams& params, std::string& error,
                       int* badSlot = nullptr);
bool ValidateProgram(const OpStack stacks[kTexStackCount], std::string& error);
// False, with the reason, when stack s holds more operations than it can.
bool CheckStackCount(int s, const OpStack& stack, std::string& error);

// The .tex format. ParseTexProgram reads the first 22020 bytes (more are
// ignored, fewer are an error); it does not validate the operations.
// StoreTexProgram gives a file's bytes; the caller chooses where they go (the
// texgen tool: output_file.h).
bool ParseTexProgram(const uint8_t* bytes, size_t size, OpStack stacks[kTexStackCount],
                     std::string& error);
void StoreTexProgram(const OpStack stacks[kTexStackCount], uint8_t out[kTexFileBytes]);
bool ReadTexFile(const char* fileName, OpStack stacks[kTexStackCount], std::string& error);

// Core. InitLayers needs a size accepted by TexSizeValid; it zeroes the
// layers, keeping the previous ones while they are large enough. RunTexProgram
// leaves them for the next program; FreeLayers releases them.
void InitLayers(int32_t width, int32_t height);
void FreeLayers();
// Runs one operation; false (nothing runs) when ValidateOperation refuses it.
bool RunOperation(int32_t opcode, const OpParams& params, std::string& error);

// Runs a program at width x height and packs layer 4 into `pixels` as
// 0x00RRGGBB words (blue, green, red, 0 in memory). With `allocate`, *pixels
// receives a new buffer of width x height words, released by UnloadTexPixels;
// otherwise *pixels must point to one. The file name is cut to 255 characters.
// texSeed is not reset: a second program in one process continues its sequence.
bool RunTexProgram(uint32_t** pixels, const OpStack stacks[kTexStackCount], int32_t width,
                   int32_t height, bool allocate, std::string& error);
bool LoadTex(uint32_t** pixels, const char* fileName, int32_t width, int32_t height, bool allocate,
             std::string& error);
bool LoadTexMemory(uint32_t** pixels, const uint8_t* bytes, size_t size, int32_t width,
                   int32_t height, bool allocate, std::string& error);
void UnloadTexPixels(uint32_t* pixels);

// Editing (layers from InitLayers). Refused: a stack outside 0 to 4, a position
// outside 0 to 99, appending to a full stack, an operation ValidateOperation refuses.
bool AddOperation(int32_t stack, bool runNow, int32_t opcode, const OpParams& params,
                  int32_t position, std::string& error);
bool RemoveLastOperation(int32_t stack, bool rerun, std::string& error);
bool SetOperation(int32_t stack, int32_t position, int32_t opcode, const OpParams& params,
                  std::string& error);

// Shared routines of the operation families
constexpr float kTexPi = 3.1415927f;

// Truncation toward zero through a 64-bit integer, keeping the low 32 bits
// (3e9 gives -1294967296). NaN and values beyond +-2^63 give 0, the low half
// of the x86 "integer indefinite", so no input is undefined behaviour. Use it
// for every float-to-integer conversion; a byte stores its low 8 bits.
int32_t TexTrunc(double v);

// Bytes of one layer (width x height x 3).
size_t TexLayerBytes();
void CopyLayer(int from, int to);

uint32_t TexRandom();
uint8_t ClampByte(double v);
uint8_t ClampByte(int32_t v);
Rgb CosineBlend(Rgb p00, Rgb p10, Rgb p01, Rgb p11, float fx, float fy);
// CosineBlend in two halves, for loops that reuse the weights of a fraction:
// CosineBlend(..., fx, fy) == BlendRgb(..., CosineRamp(fx), CosineRamp(fy)).
float CosineRamp(float f);
// CosineRamp as its formula says, with the C library's cos and without its
// memo, for fractions that seldom repeat.
inline float RampOf(float f) {
  return static_cast<float>((1.0 - std::cos(static_cast<double>(f) * kTexPi)) * 0.5);
}
Rgb BlendRgb(Rgb p00, Rgb p10, Rgb p01, Rgb p11, float wx, float wy);
Rgb SampleLayer(int layer, double x, double y);
uint32_t ApproxIntSqrt(uint32_t n);
float FastSqrt(float v);
