// dispatch.cpp - the operation table, one row per operation, from which the
// checks that keep a program in bounds, the text export and RunOperation all read.
#include <array>
#include <cstdio>
#include <iterator>

#include "ops.h"
#include "texgen.h"

namespace {

constexpr uint8_t L0 = 1, L01 = 3, L012 = 7;
constexpr int32_t kAny = INT32_MAX;

int32_t I(const float* p, int k) { return SlotInt(p[k]); }
bool B(const float* p, int k) { return SlotBool(p[k]); }

// One row per operation: opcode, name, argument kinds, layer slots, the
// limits beyond layer indices, and the call. The limits are the slots whose
// values would loop forever, divide by zero, overflow a table or run away in
// cost (a radius of 1024 already costs 2049 reads a pixel, and a larger one
// overflows the 32-bit weight sum).
constexpr TexOpInfo kOps[] = {
    // Sources: overwrite their whole target layer.
    {0,
     "subPlasma",
     "iiiib",
     L0,
     {{1, 1, kAny, "a step must be 1 or more", false}},
     [](const float* p) { subPlasma(I(p, 0), I(p, 1), I(p, 2), I(p, 3), B(p, 4)); }},
    {1,
     "sinePlasma",
     "ifff",
     L0,
     {},
     [](const float* p) { sinePlasma(I(p, 0), p[1], p[2], p[3]); }},
    {2,
     "perlinNoise",
     "iiiiiib",
     L0,
     {{1, 1, kAny, "a step must be 1 or more", false}},
     [](const float* p) {
       perlinNoise(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4), I(p, 5), B(p, 6));
     }},
    {3, "particle", "if", L0, {}, [](const float* p) { particle(I(p, 0), p[1]); }},
    {4,
     "colorLayer",
     "iiii",
     L0,
     {},
     [](const float* p) { colorLayer(I(p, 0), I(p, 1), I(p, 2), I(p, 3)); }},
    {5,
     "checkerBoardLayer",
     "iiiiiiiii",
     L0,
     {{1, 1, kAny, "a cell width must be 1 or more", false},
      {2, 1, kAny, "a cell height must be 1 or more", false}},
     [](const float* p) {
       checkerBoardLayer(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4), I(p, 5), I(p, 6), I(p, 7),
                         I(p, 8));
     }},
    {6,
     "blobsLayer",
     "iiib",
     L0,
     {{2, INT32_MIN, 16, "at most 16 blobs", false}},
     [](const float* p) { blobsLayer(I(p, 0), I(p, 1), I(p, 2), B(p, 3)); }},
    // The slots hold the view's corners; the call takes origin and extent,
    // subtracted in single precision.
    {7,
     "mandelBrot",
     "iffff",
     L0,
     {},
     [](const float* p) { mandelBrot(I(p, 0), p[1], p[3] - p[1], p[2], p[4] - p[2], 16.0f); }},
    {8,
     "cellMachine",
     "iii",
     L0,
     {},
     [](const float* p) { cellMachine(I(p, 0), I(p, 1), I(p, 2)); }},
    // Combine
    {10,
     "addLayers",
     "iiiff",
     L012,
     {},
     [](const float* p) { addLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {11,
     "mulLayers",
     "iiiff",
     L012,
     {},
     [](const float* p) { mulLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {12,
     "randCombineLayers",
     "iiiff",
     L012,
     {},
     [](const float* p) { randCombineLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {13,
     "minCombineLayers",
     "iiiff",
     L012,
     {},
     [](const float* p) { minCombineLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {14,
     "maxCombineLayers",
     "iiiff",
     L012,
     {},
     [](const float* p) { maxCombineLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {15,
     "xorLayers",
     "iiiff",
     L012,
     {},
     [](const float* p) { xorLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {16,
     "orLayers",
     "iiiff",
     L012,
     {},
     [](const float* p) { orLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {17,
     "andLayers",
     "iiiff",
     L012,
     {},
     [](const float* p) { andLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    // Colour
    {20,
     "scaleLayerRGB",
     "iifff",
     L01,
     {},
     [](const float* p) { scaleLayerRGB(I(p, 0), I(p, 1), p[2], p[3], p[4]); }},
    {21,
     "scaleLayerHSV",
     "iifff",
     L01,
     {},
     [](const float* p) { scaleLayerHSV(I(p, 0), I(p, 1), p[2], p[3], p[4]); }},
    {22,
     "adjustLayerRGB",
     "iiiii",
     L01,
     {},
     [](const float* p) { adjustLayerRGB(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4)); }},
    {23,
     "adjustLayerHSV",
     "iifff",
     L01,
     {},
     [](const float* p) { adjustLayerHSV(I(p, 0), I(p, 1), p[2], p[3], p[4]); }},
    {24,
     "sineLayerRGB",
     "iifff",
     L01,
     {},
     [](const float* p) { sineLayerRGB(I(p, 0), I(p, 1), p[2], p[3], p[4]); }},
    {25, "equalizeRGB", "ii", L01, {}, [](const float* p) { equalizeRGB(I(p, 0), I(p, 1)); }},
    {26, "stretchRGB", "ii", L01, {}, [](const float* p) { stretchRGB(I(p, 0), I(p, 1)); }},
    // Filters
    {30, "invertLayer", "ii", L01, {}, [](const float* p) { invertLayer(I(p, 0), I(p, 1)); }},
    {31, "embossLayer", "ii", L01, {}, [](const float* p) { embossLayer(I(p, 0), I(p, 1)); }},
    {32, "woodLayer", "iii", L01, {}, [](const float* p) { woodLayer(I(p, 0), I(p, 1), I(p, 2)); }},
    {33, "blurLayer", "ii", L01, {}, [](const float* p) { blurLayer(I(p, 0), I(p, 1)); }},
    {34, "sharpenLayer", "ii", L01, {}, [](const float* p) { sharpenLayer(I(p, 0), I(p, 1)); }},
    {35, "edgeHLayer", "ii", L01, {}, [](const float* p) { edgeHLayer(I(p, 0), I(p, 1)); }},
    {36, "edgeVLayer", "ii", L01, {}, [](const float* p) { edgeVLayer(I(p, 0), I(p, 1)); }},
    {37,
     "motionBlur",
     "iii",
     L01,
     {{2, 0, 1024, "a radius must be 0 to 1024", false}},
     [](const float* p) { motionBlur(I(p, 0), I(p, 1), I(p, 2)); }},
    {38,
     "makeTilable",
     "iii",
     L01,
     {},
     [](const float* p) { makeTilable(I(p, 0), I(p, 1), I(p, 2)); }},
    {39, "medianLayer", "ii", L01, {}, [](const float* p) { medianLayer(I(p, 0), I(p, 1)); }},
    // Distortions
    {40,
     "sineDistort",
     "iiffff",
     L01,
     {},
     [](const float* p) { sineDistort(I(p, 0), I(p, 1), p[2], p[3], p[4], p[5]); }},
    {41,
     "twirlLayer",
     "iiff",
     L01,
     {{3, 0, 0, "a radius scale must not be 0", true}},
     [](const float* p) { twirlLayer(I(p, 0), I(p, 1), p[2], p[3]); }},
    {42,
     "mapDistort",
     "iiiff",
     L012,
     {},
     [](const float* p) { mapDistort(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {43, "tileLayer", "ii", L01, {}, [](const float* p) { tileLayer(I(p, 0), I(p, 1)); }},
    {44,
     "noiseDistort",
     "iiii",
     L01,
     {},
     [](const float* p) { noiseDistort(I(p, 0), I(p, 1), I(p, 2), I(p, 3)); }},
    {45,
     "moveDistort",
     "iiii",
     L01,
     {},
     [](const float* p) { moveDistort(I(p, 0), I(p, 1), I(p, 2), I(p, 3)); }},
    // Quadrants are 1 to 4; anything else has no meaning and does nothing.
    {46,
     "kaleidLayer",
     "iii",
     L01,
     {},
     [](const float* p) {
       if (I(p, 2) >= 1 && I(p, 2) <= 4) kaleidLayer(I(p, 0), I(p, 1), I(p, 2));
     }},
    {47,
     "tunnelDistort",
     "iif",
     L01,
     {},
     [](const float* p) { tunnelDistort(I(p, 0), I(p, 1), p[2]); }},
    {48, "sculptureLayer", "ii", L01, {}, [](const float* p) { sculptureLayer(I(p, 0), I(p, 1)); }},
    {49, "logPolLayer", "ii", L01, {}, [](const float* p) { logPolLayer(I(p, 0), I(p, 1)); }},
    {50, "erodeLayer", "ii", L01, {}, [](const float* p) { erodeLayer(I(p, 0), I(p, 1)); }},
    {51, "dilateLayer", "ii", L01, {}, [](const float* p) { dilateLayer(I(p, 0), I(p, 1)); }},
};

constexpr int kOpcodeLimit = 52;

// Row of each opcode, -1 where there is none.
constexpr auto kRowOf = [] {
  std::array<int8_t, kOpcodeLimit> rows{};
  rows.fill(-1);
  for (int i = 0; i < static_cast<int>(std::size(kOps)); ++i)
    rows[kOps[i].opcode] = static_cast<int8_t>(i);
  return rows;
}();

std::string FormatFloat(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

}  // namespace

const TexOpInfo* FindTexOp(int32_t opcode) {
  if (opcode < 0 || opcode >= kOpcodeLimit || kRowOf[opcode] < 0) return nullptr;
  return &kOps[kRowOf[opcode]];
}

int32_t FindTexOpcode(std::string_view name) {
  for (const TexOpInfo& op : kOps)
    if (name == op.name) return op.opcode;
  return -1;
}

bool ValidateOperation(int32_t opcode, const OpParams& params, std::string& error) {
  const TexOpInfo* info = FindTexOp(opcode);
  if (info == nullptr) return true;  // skipped when run
  for (int slot = 0; slot < kTexSlotCount; ++slot) {
    if ((info->layerSlots >> slot & 1) == 0) continue;
    const int32_t layer = SlotInt(params.slot[slot]);
    if (layer < 0 || layer >= kTexLayerCount) {
      error = "slot " + std::to_string(slot) + " is layer " + std::to_string(layer) +
              "; a layer must be 0 to 5";
      return false;
    }
  }
  for (const TexSlotLimit& limit : info->limits) {
    if (limit.need == nullptr) continue;
    const float v = params.slot[limit.slot];
    if (limit.nonZero) {
      if (v != 0.0f) continue;
      error = "slot " + std::to_string(limit.slot) + " is " + FormatFloat(v) + "; " + limit.need;
      return false;
    }
    const int32_t n = SlotInt(v);
    if (n < limit.lo || n > limit.hi) {
      error = "slot " + std::to_string(limit.slot) + " is " + std::to_string(n) + "; " + limit.need;
      return false;
    }
  }
  return true;
}

bool CheckStackCount(int s, const OpStack& stack, std::string& error) {
  if (stack.count <= kTexStackCapacity) return true;
  error = "stack " + std::to_string(s) + ": count " + std::to_string(stack.count) + " is above 100";
  return false;
}

bool ValidateProgram(const OpStack stacks[kTexStackCount], std::string& error) {
  for (int s = 0; s < kTexStackCount; ++s) {
    const OpStack& stack = stacks[s];
    if (!CheckStackCount(s, stack, error)) return false;
    for (int k = 0; k < stack.count; ++k) {
      std::string why;
      if (!ValidateOperation(stack.opcodes[k], stack.params[k], why)) {
        error = "stack " + std::to_string(s) + ", operation " + std::to_string(k) + " (" +
                FindTexOp(stack.opcodes[k])->name + "): " + why;
        return false;
      }
    }
  }
  return true;
}

bool RunOperation(int32_t opcode, const OpParams& params, std::string& error) {
  if (!ValidateOperation(opcode, params, error)) return false;
  if (const TexOpInfo* info = FindTexOp(opcode)) info->run(params.slot);
  return true;  // outside the table: skipped
}
