// dispatch.cpp - the opcode table, the checks that keep a program in bounds,
// and RunOperation, which turns a parameter record into a call.
#include <cstdio>

#include "ops.h"
#include "texgen.h"

namespace {

constexpr uint8_t L0 = 1, L01 = 3, L012 = 7;

constexpr int kOpcodeLimit = 52;
const TexOpInfo kOps[kOpcodeLimit] = {
    {"subPlasma", "iiiib", L0},
    {"sinePlasma", "ifff", L0},
    {"perlinNoise", "iiiiiib", L0},
    {"particle", "if", L0},
    {"colorLayer", "iiii", L0},
    {"checkerBoardLayer", "iiiiiiiii", L0},
    {"blobsLayer", "iiib", L0},
    {"mandelBrot", "iffff", L0},  // called with (slot 0, 1, 3-1, 2, 4-2, 16)
    {"cellMachine", "iii", L0},
    {},
    {"addLayers", "iiiff", L012},
    {"mulLayers", "iiiff", L012},
    {"randCombineLayers", "iiiff", L012},
    {"minCombineLayers", "iiiff", L012},
    {"maxCombineLayers", "iiiff", L012},
    {"xorLayers", "iiiff", L012},
    {"orLayers", "iiiff", L012},
    {"andLayers", "iiiff", L012},
    {},
    {},
    {"scaleLayerRGB", "iifff", L01},
    {"scaleLayerHSV", "iifff", L01},
    {"adjustLayerRGB", "iiiii", L01},
    {"adjustLayerHSV", "iifff", L01},
    {"sineLayerRGB", "iifff", L01},
    {"equalizeRGB", "ii", L01},
    {"stretchRGB", "ii", L01},
    {},
    {},
    {},
    {"invertLayer", "ii", L01},
    {"embossLayer", "ii", L01},
    {"woodLayer", "iii", L01},
    {"blurLayer", "ii", L01},
    {"sharpenLayer", "ii", L01},
    {"edgeHLayer", "ii", L01},
    {"edgeVLayer", "ii", L01},
    {"motionBlur", "iii", L01},
    {"makeTilable", "iii", L01},
    {"medianLayer", "ii", L01},
    {"sineDistort", "iiffff", L01},
    {"twirlLayer", "iiff", L01},
    {"mapDistort", "iiiff", L012},
    {"tileLayer", "ii", L01},
    {"noiseDistort", "iiii", L01},
    {"moveDistort", "iiii", L01},
    {"kaleidLayer", "iii", L01},
    {"tunnelDistort", "iif", L01},
    {"sculptureLayer", "ii", L01},
    {"logPolLayer", "ii", L01},
    {"erodeLayer", "ii", L01},
    {"dilateLayer", "ii", L01},
};

// Beyond layer indices, the slots whose values would loop forever, divide by
// zero, overflow a table or run away in cost (a radius of 1024 already costs
// 2049 reads a pixel, and a larger one overflows the 32-bit weight sum).
enum RuleKind { kIntRange, kFloatNonZero };
struct SlotRule {
  int32_t opcode;
  int slot;
  RuleKind kind;
  int32_t lo, hi;
  const char* need;
};
const SlotRule kRules[] = {
    {0, 1, kIntRange, 1, INT32_MAX, "a step must be 1 or more"},
    {2, 1, kIntRange, 1, INT32_MAX, "a step must be 1 or more"},
    {5, 1, kIntRange, 1, INT32_MAX, "a cell width must be 1 or more"},
    {5, 2, kIntRange, 1, INT32_MAX, "a cell height must be 1 or more"},
    {6, 2, kIntRange, INT32_MIN, 16, "at most 16 blobs"},
    {37, 2, kIntRange, 0, 1024, "a radius must be 0 to 1024"},
    {41, 3, kFloatNonZero, 0, 0, "a radius scale must not be 0"},
};

std::string FormatFloat(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

}  // namespace

const TexOpInfo* FindTexOp(int32_t opcode) {
  if (opcode < 0 || opcode >= kOpcodeLimit || kOps[opcode].name == nullptr) return nullptr;
  return &kOps[opcode];
}

int32_t FindTexOpcode(std::string_view name) {
  for (int32_t op = 0; op < kOpcodeLimit; ++op)
    if (kOps[op].name != nullptr && name == kOps[op].name) return op;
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
  for (const SlotRule& rule : kRules) {
    if (rule.opcode != opcode) continue;
    const float v = params.slot[rule.slot];
    if (rule.kind == kFloatNonZero) {
      if (v != 0.0f) continue;
      error = "slot " + std::to_string(rule.slot) + " is " + FormatFloat(v) + "; " + rule.need;
      return false;
    }
    const int32_t n = SlotInt(v);
    if (n < rule.lo || n > rule.hi) {
      error = "slot " + std::to_string(rule.slot) + " is " + std::to_string(n) + "; " + rule.need;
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
  const float* p = params.slot;
  auto I = [p](int k) { return SlotInt(p[k]); };
  auto B = [p](int k) { return SlotBool(p[k]); };
  switch (opcode) {
    case 0: subPlasma(I(0), I(1), I(2), I(3), B(4)); break;
    case 1: sinePlasma(I(0), p[1], p[2], p[3]); break;
    case 2: perlinNoise(I(0), I(1), I(2), I(3), I(4), I(5), B(6)); break;
    case 3: particle(I(0), p[1]); break;
    case 4: colorLayer(I(0), I(1), I(2), I(3)); break;
    case 5: checkerBoardLayer(I(0), I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8)); break;
    case 6: blobsLayer(I(0), I(1), I(2), B(3)); break;
    // The view's corners become origin and extent, subtracted in single precision.
    case 7: mandelBrot(I(0), p[1], p[3] - p[1], p[2], p[4] - p[2], 16.0f); break;
    case 8: cellMachine(I(0), I(1), I(2)); break;
    case 10: addLayers(I(0), I(1), I(2), p[3], p[4]); break;
    case 11: mulLayers(I(0), I(1), I(2), p[3], p[4]); break;
    case 12: randCombineLayers(I(0), I(1), I(2), p[3], p[4]); break;
    case 13: minCombineLayers(I(0), I(1), I(2), p[3], p[4]); break;
    case 14: maxCombineLayers(I(0), I(1), I(2), p[3], p[4]); break;
    case 15: xorLayers(I(0), I(1), I(2), p[3], p[4]); break;
    case 16: orLayers(I(0), I(1), I(2), p[3], p[4]); break;
    case 17: andLayers(I(0), I(1), I(2), p[3], p[4]); break;
    case 20: scaleLayerRGB(I(0), I(1), p[2], p[3], p[4]); break;
    case 21: scaleLayerHSV(I(0), I(1), p[2], p[3], p[4]); break;
    case 22: adjustLayerRGB(I(0), I(1), I(2), I(3), I(4)); break;
    case 23: adjustLayerHSV(I(0), I(1), p[2], p[3], p[4]); break;
    case 24: sineLayerRGB(I(0), I(1), p[2], p[3], p[4]); break;
    case 25: equalizeRGB(I(0), I(1)); break;
    case 26: stretchRGB(I(0), I(1)); break;
    case 30: invertLayer(I(0), I(1)); break;
    case 31: embossLayer(I(0), I(1)); break;
    case 32: woodLayer(I(0), I(1), I(2)); break;
    case 33: blurLayer(I(0), I(1)); break;
    case 34: sharpenLayer(I(0), I(1)); break;
    case 35: edgeHLayer(I(0), I(1)); break;
    case 36: edgeVLayer(I(0), I(1)); break;
    case 37: motionBlur(I(0), I(1), I(2)); break;
    case 38: makeTilable(I(0), I(1), I(2)); break;
    case 39: medianLayer(I(0), I(1)); break;
    case 40: sineDistort(I(0), I(1), p[2], p[3], p[4], p[5]); break;
    case 41: twirlLayer(I(0), I(1), p[2], p[3]); break;
    case 42: mapDistort(I(0), I(1), I(2), p[3], p[4]); break;
    case 43: tileLayer(I(0), I(1)); break;
    case 44: noiseDistort(I(0), I(1), I(2), I(3)); break;
    case 45: moveDistort(I(0), I(1), I(2), I(3)); break;
    case 46:
      // Quadrants are 1 to 4; anything else has no meaning and does nothing.
      if (I(2) >= 1 && I(2) <= 4) kaleidLayer(I(0), I(1), I(2));
      break;
    case 47: tunnelDistort(I(0), I(1), p[2]); break;
    case 48: sculptureLayer(I(0), I(1)); break;
    case 49: logPolLayer(I(0), I(1)); break;
    case 50: erodeLayer(I(0), I(1)); break;
    case 51: dilateLayer(I(0), I(1)); break;
    default: break;  // outside the table: skipped
  }
  return true;
}
