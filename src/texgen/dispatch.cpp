// dispatch.cpp - the operation table, one row per operation, from which the
// checks that keep a program in bounds, the text export and RunOperation all read.
#include <array>
#include <cstdio>
#include <iterator>

#include "ops.h"
#include "texgen.h"

namespace {

// Each bit marks an argument slot that holds a layer index: bit k set means slot k must name a
// layer, which ValidateOperation checks; L01 = 3 marks slots 0 and 1 (source, dest), and L012 = 7
// adds slot 2.
constexpr uint8_t L0 = 1, L01 = 3, L012 = 7;
// An upper limit of kAny leaves a slot bounded below only: any int32 a slot can yield is at most
// INT32_MAX, so `n > limit.hi` never holds for it.
constexpr int32_t kAny = INT32_MAX;

// Reads slot k as an int through SlotInt, which truncates toward zero: 3.7 gives 3 and -2.9 gives
// -2, while NaN and values past the int64 range come out as 0.
int32_t I(const float* p, int k) { return SlotInt(p[k]); }
// A bool slot is true only when it holds exactly 1.0f, so 2.0 and 0.999 both read as false.
bool B(const float* p, int k) { return SlotBool(p[k]); }

// One row per operation: opcode, name, what it does, the names of its
// arguments in the text form, argument kinds, layer slots, the
// limits beyond layer indices, and the call. The limits are the slots whose
// values would loop forever, divide by zero, overflow a table or run away in
// cost (a radius of 1024 already costs 2049 reads a pixel, and a larger one
// overflows the 32-bit weight sum).
constexpr TexOpInfo kOps[] = {
    // Sources: overwrite their whole target layer.
    {0,
     "subPlasma",
     "plasma clouds by midpoint subdivision from a grid of random points step apart",
     "layer,step,seed,amplitude,colour",
     "iiiib",
     L0,
     {{1, 1, kAny, "a step must be 1 or more", false}},
     [](const float* p) { subPlasma(I(p, 0), I(p, 1), I(p, 2), I(p, 3), B(p, 4)); }},
    {1,
     "sinePlasma",
     "smooth swell: the sum of a sine across and a sine down",
     "layer,xFrequency,yFrequency,amplitude",
     "ifff",
     L0,
     {},
     [](const float* p) { sinePlasma(I(p, 0), p[1], p[2], p[3]); }},
    {2,
     "perlinNoise",
     "fractal noise: octaves of smoothed random grids, each finer one weighted by persistence",
     "layer,step,seed,amplitude,persistence,octaves,colour",
     "iiiiiib",
     L0,
     {{1, 1, kAny, "a step must be 1 or more", false}},
     [](const float* p) {
       // Slots follow the names string one to one (0 layer, 1 step, 2 seed, 3 amplitude, 4
       // persistence, 5 octaves, 6 colour), and step is the only one the table limits.
       perlinNoise(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4), I(p, 5), B(p, 6));
     }},
    {3,
     "particle",
     "one soft round spot in the middle, bright at its centre",
     "layer,size",
     "if",
     L0,
     {},
     [](const float* p) { particle(I(p, 0), p[1]); }},
    {4,
     "colorLayer",
     "fills the layer with one colour",
     "layer,red,green,blue",
     "iiii",
     L0,
     {},
     [](const float* p) { colorLayer(I(p, 0), I(p, 1), I(p, 2), I(p, 3)); }},
    {5,
     "checkerBoardLayer",
     "checker board of two colours in cells of the given size",
     "layer,cellWidth,cellHeight,r1,g1,b1,r2,g2,b2",
     "iiiiiiiii",
     L0,
     {{1, 1, kAny, "a cell width must be 1 or more", false},
      {2, 1, kAny, "a cell height must be 1 or more", false}},
     [](const float* p) {
       // Only the two cell sizes carry limits; the six colour slots reach the call as plain
       // truncated ints.
       checkerBoardLayer(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4), I(p, 5), I(p, 6), I(p, 7),
                         I(p, 8));
     }},
    {6,
     "blobsLayer",
     "soft overlapping blobs at random places",
     "layer,seed,count,colour",
     "iiib",
     L0,
     {{2, INT32_MIN, 16, "at most 16 blobs", false}},
     [](const float* p) { blobsLayer(I(p, 0), I(p, 1), I(p, 2), B(p, 3)); }},
    // The slots hold the view's corners; the call takes origin and extent,
    // subtracted in single precision.
    {7,
     "mandelBrot",
     "the Mandelbrot set over a view of the complex plane (bailout is always 16)",
     "layer,left,width,top,height,bailout",
     "iffff",
     L0,
     {},
     [](const float* p) { mandelBrot(I(p, 0), p[1], p[3] - p[1], p[2], p[4] - p[2], 16.0f); }},
    {8,
     "cellMachine",
     "pattern of a cellular automaton grown from a random row",
     "layer,seed,rule",
     "iii",
     L0,
     {},
     [](const float* p) { cellMachine(I(p, 0), I(p, 1), I(p, 2)); }},
    // Combine
    {10,
     "addLayers",
     "dest = a x s1 + b x s2, channel by channel",
     "a,b,dest,s1,s2",
     "iiiff",
     L012,
     {},
     [](const float* p) { addLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {11,
     "mulLayers",
     "dest = a x s1 times b x s2, channel by channel",
     "a,b,dest,s1,s2",
     "iiiff",
     L012,
     {},
     [](const float* p) { mulLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {12,
     "randCombineLayers",
     "dest takes each pixel from a or b at random",
     "a,b,dest,s1,s2",
     "iiiff",
     L012,
     {},
     [](const float* p) { randCombineLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {13,
     "minCombineLayers",
     "dest = the darker of a x s1 and b x s2",
     "a,b,dest,s1,s2",
     "iiiff",
     L012,
     {},
     [](const float* p) { minCombineLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {14,
     "maxCombineLayers",
     "dest = the brighter of a x s1 and b x s2",
     "a,b,dest,s1,s2",
     "iiiff",
     L012,
     {},
     [](const float* p) { maxCombineLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {15,
     "xorLayers",
     "dest = a x s1 XOR b x s2, bit by bit",
     "a,b,dest,s1,s2",
     "iiiff",
     L012,
     {},
     [](const float* p) { xorLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {16,
     "orLayers",
     "dest = a x s1 OR b x s2, bit by bit",
     "a,b,dest,s1,s2",
     "iiiff",
     L012,
     {},
     [](const float* p) { orLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {17,
     "andLayers",
     "dest = a x s1 AND b x s2, bit by bit",
     "a,b,dest,s1,s2",
     "iiiff",
     L012,
     {},
     [](const float* p) { andLayers(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    // Colour
    {20,
     "scaleLayerRGB",
     "multiplies each channel by its factor, saturating",
     "source,dest,r,g,b",
     "iifff",
     L01,
     {},
     [](const float* p) { scaleLayerRGB(I(p, 0), I(p, 1), p[2], p[3], p[4]); }},
    {21,
     "scaleLayerHSV",
     "multiplies hue, saturation and value by their factors",
     "source,dest,h,s,v",
     "iifff",
     L01,
     {},
     [](const float* p) { scaleLayerHSV(I(p, 0), I(p, 1), p[2], p[3], p[4]); }},
    {22,
     "adjustLayerRGB",
     "adds an amount to each channel, saturating",
     "source,dest,r,g,b",
     "iiiii",
     L01,
     {},
     [](const float* p) { adjustLayerRGB(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4)); }},
    {23,
     "adjustLayerHSV",
     "adds an amount to hue, saturation and value",
     "source,dest,h,s,v",
     "iifff",
     L01,
     {},
     [](const float* p) { adjustLayerHSV(I(p, 0), I(p, 1), p[2], p[3], p[4]); }},
    {24,
     "sineLayerRGB",
     "maps each channel through a sine of the given frequency",
     "source,dest,r,g,b",
     "iifff",
     L01,
     {},
     [](const float* p) { sineLayerRGB(I(p, 0), I(p, 1), p[2], p[3], p[4]); }},
    {25,
     "equalizeRGB",
     "spreads each channel's histogram evenly over 0 to 255",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { equalizeRGB(I(p, 0), I(p, 1)); }},
    {26,
     "stretchRGB",
     "stretches each channel's range to 0 to 255",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { stretchRGB(I(p, 0), I(p, 1)); }},
    // Filters
    {30,
     "invertLayer",
     "255 minus each channel",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { invertLayer(I(p, 0), I(p, 1)); }},
    {31,
     "embossLayer",
     "embossed relief of the source",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { embossLayer(I(p, 0), I(p, 1)); }},
    {32,
     "woodLayer",
     "wood grain: the bits of every byte rotated by shift",
     "source,dest,shift",
     "iii",
     L01,
     {},
     [](const float* p) { woodLayer(I(p, 0), I(p, 1), I(p, 2)); }},
    {33,
     "blurLayer",
     "3 x 3 blur, wrapping at the edges",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { blurLayer(I(p, 0), I(p, 1)); }},
    {34,
     "sharpenLayer",
     "3 x 3 sharpen, wrapping at the edges",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { sharpenLayer(I(p, 0), I(p, 1)); }},
    {35,
     "edgeHLayer",
     "horizontal edges of the source",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { edgeHLayer(I(p, 0), I(p, 1)); }},
    {36,
     "edgeVLayer",
     "vertical edges of the source",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { edgeVLayer(I(p, 0), I(p, 1)); }},
    {37,
     "motionBlur",
     "blur along rows over radius pixels each side",
     "source,dest,radius",
     "iii",
     L01,
     {{2, 0, 1024, "a radius must be 0 to 1024", false}},
     [](const float* p) { motionBlur(I(p, 0), I(p, 1), I(p, 2)); }},
    {38,
     "makeTilable",
     "blends a border of that width across the edges so the layer tiles",
     "source,dest,border",
     "iii",
     L01,
     {},
     [](const float* p) { makeTilable(I(p, 0), I(p, 1), I(p, 2)); }},
    {39,
     "medianLayer",
     "3 x 3 median of each channel",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { medianLayer(I(p, 0), I(p, 1)); }},
    // Distortions
    {40,
     "sineDistort",
     "shifts rows and columns along sine waves",
     "source,dest,rowFrequency,xAmplitude,columnFrequency,yAmplitude",
     "iiffff",
     L01,
     {},
     [](const float* p) { sineDistort(I(p, 0), I(p, 1), p[2], p[3], p[4], p[5]); }},
    {41,
     "twirlLayer",
     "twirls the layer around its centre",
     "source,dest,strength,radiusScale",
     "iiff",
     L01,
     {{3, 0, 0, "a radius scale must not be 0", true}},
     [](const float* p) { twirlLayer(I(p, 0), I(p, 1), p[2], p[3]); }},
    {42,
     "mapDistort",
     "moves each pixel by the map layer's brightness times the factors",
     "source,map,dest,xFactor,yFactor",
     "iiiff",
     L012,
     {},
     [](const float* p) { mapDistort(I(p, 0), I(p, 1), I(p, 2), p[3], p[4]); }},
    {43,
     "tileLayer",
     "four half-size copies of the source, 2 x 2",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { tileLayer(I(p, 0), I(p, 1)); }},
    {44,
     "noiseDistort",
     "moves each pixel by a random offset of up to amount",
     "source,dest,seed,amount",
     "iiii",
     L01,
     {},
     [](const float* p) { noiseDistort(I(p, 0), I(p, 1), I(p, 2), I(p, 3)); }},
    {45,
     "moveDistort",
     "shifts the layer by dx, dy, wrapping",
     "source,dest,dx,dy",
     "iiii",
     L01,
     {},
     [](const float* p) { moveDistort(I(p, 0), I(p, 1), I(p, 2), I(p, 3)); }},
    // Quadrants are 1 to 4; anything else has no meaning and does nothing.
    {46,
     "kaleidLayer",
     "mirrors one quadrant (1 to 4) into the other three; any other does nothing",
     "source,dest,quadrant",
     "iii",
     L01,
     {},
     [](const float* p) {
       // Validation has already checked both layer slots, so a quadrant of 0 or 5 passes the
       // compiler, reaches here and leaves dest as it was.
       if (I(p, 2) >= 1 && I(p, 2) <= 4) kaleidLayer(I(p, 0), I(p, 1), I(p, 2));
     }},
    {47,
     "tunnelDistort",
     "the layer seen down a tunnel of that depth",
     "source,dest,depth",
     "iif",
     L01,
     {},
     [](const float* p) { tunnelDistort(I(p, 0), I(p, 1), p[2]); }},
    {48,
     "sculptureLayer",
     "sculpted relief of the source",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { sculptureLayer(I(p, 0), I(p, 1)); }},
    {49,
     "logPolLayer",
     "log-polar mapping of the source",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { logPolLayer(I(p, 0), I(p, 1)); }},
    {50,
     "erodeLayer",
     "3 x 3 minimum: dark areas grow",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { erodeLayer(I(p, 0), I(p, 1)); }},
    {51,
     "dilateLayer",
     "3 x 3 maximum: bright areas grow",
     "source,dest",
     "ii",
     L01,
     {},
     [](const float* p) { dilateLayer(I(p, 0), I(p, 1)); }},
};

// One past the highest opcode in the table (51). kRowOf has one entry per opcode below it, so an
// opcode at or above 52 needs this raised. Opcodes 9, 18, 19 and 27 to 29 have no row.
constexpr int kOpcodeLimit = 52;

// Row of each opcode, -1 where there is none.
constexpr auto kRowOf = [] {
  // int8_t holds row indices up to 127, and the table has 46 rows.
  std::array<int8_t, kOpcodeLimit> rows{};
  // Starts every entry at -1, so opcodes that appear in no row read as missing instead of pointing
  // at row 0.
  rows.fill(-1);
  // Runs at compile time. If two rows shared an opcode, the later row would overwrite the earlier
  // one's entry.
  for (int i = 0; i < static_cast<int>(std::size(kOps)); ++i)
    rows[kOps[i].opcode] = static_cast<int8_t>(i);
  return rows;
}();

// Nine significant digits are enough for any float to read back as the same value. Here it prints
// the refused value of a nonZero slot, which is 0 or -0.
std::string FormatFloat(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

}  // namespace

// The whole table in its row order, which is rising opcode order, for callers that list or search
// every operation.
std::span<const TexOpInfo> TexOps() { return kOps; }

// The range test comes before indexing kRowOf, so negative or large opcodes never read outside it.
// For example, 9 falls in a gap and gives nullptr, and 46 gives kaleidLayer's row.
const TexOpInfo* FindTexOp(int32_t opcode) {
  if (opcode < 0 || opcode >= kOpcodeLimit || kRowOf[opcode] < 0) return nullptr;
  return &kOps[kRowOf[opcode]];
}

// Linear, case-sensitive search over the 46 rows on the exact name; -1 when no row matches.
int32_t FindTexOpcode(std::string_view name) {
  for (const TexOpInfo& op : kOps)
    if (name == op.name) return op.opcode;
  return -1;
}

// Checks in two passes, layer slots first and then the row's limits, and stops at the first
// refusal. It fills `error` and, when badSlot is given, the index of the offending slot.
bool ValidateOperation(int32_t opcode, const OpParams& params, std::string& error, int* badSlot) {
  const TexOpInfo* info = FindTexOp(opcode);
  // This lets programs keep opcodes outside the table, such as the 9 that the compiler stores for
  // a line holding a single space.
  if (info == nullptr) return true;  // skipped when run
  for (int slot = 0; slot < kTexSlotCount; ++slot) {
    // Tests the slot's bit in the row's mask; with L01 only slots 0 and 1 go on to the range
    // check.
    if ((info->layerSlots >> slot & 1) == 0) continue;
    // Reads the layer the same way the call will, by truncation: 2.9 is layer 2, and -0.5 becomes
    // layer 0 and passes.
    const int32_t layer = SlotInt(params.slot[slot]);
    if (layer < 0 || layer >= kTexLayerCount) {
      if (badSlot != nullptr) *badSlot = slot;
      error = "slot " + std::to_string(slot) + " is layer " + std::to_string(layer) +
              "; a layer must be 0 to 5";
      return false;
    }
  }
  // Limits are checked in row order, and the first one refused is the one reported.
  for (const TexSlotLimit& limit : info->limits) {
    // An entry with no words is treated as unused and passes without a check.
    if (limit.need == nullptr) continue;
    const float v = params.slot[limit.slot];
    // Refuses only +0 and -0, which compare equal to 0.0f; lo and hi are not consulted. NaN
    // compares unequal to 0 and passes.
    if (limit.nonZero) {
      if (v != 0.0f) continue;
      if (badSlot != nullptr) *badSlot = limit.slot;
      error = "slot " + std::to_string(limit.slot) + " is " + FormatFloat(v) + "; " + limit.need;
      return false;
    }
    // Compares the truncated value, as the call will see it. For motionBlur's radius, 1024.9
    // becomes 1024 and passes, 1025 is refused, and -0.5 becomes 0 and passes.
    const int32_t n = SlotInt(v);
    if (n < limit.lo || n > limit.hi) {
      if (badSlot != nullptr) *badSlot = limit.slot;
      error = "slot " + std::to_string(limit.slot) + " is " + std::to_string(n) + "; " + limit.need;
      return false;
    }
  }
  return true;
}

// Only an upper bound is checked; a negative count passes here, and the loops that read the stack
// then treat it as empty.
bool CheckStackCount(int s, const OpStack& stack, std::string& error) {
  if (stack.count <= kTexStackCapacity) return true;
  error = "stack " + std::to_string(s) + ": count " + std::to_string(stack.count) + " is above 100";
  return false;
}

// Walks the stacks in order and reports the first stack that is too long or the first operation
// refused, naming its stack and position. Opcodes outside the table pass.
bool ValidateProgram(const OpStack stacks[kTexStackCount], std::string& error) {
  for (int s = 0; s < kTexStackCount; ++s) {
    const OpStack& stack = stacks[s];
    if (!CheckStackCount(s, stack, error)) return false;
    for (int k = 0; k < stack.count; ++k) {
      std::string why;
      if (!ValidateOperation(stack.opcodes[k], stack.params[k], why)) {
        // FindTexOp cannot be null here, because ValidateOperation refuses only opcodes that have
        // a row.
        error = "stack " + std::to_string(s) + ", operation " + std::to_string(k) + " (" +
                FindTexOp(stack.opcodes[k])->name + "): " + why;
        return false;
      }
    }
  }
  return true;
}

// Validates again before every call, so an operation reached without CompileProgram still never
// runs with a layer index out of range or a refused limit value.
bool RunOperation(int32_t opcode, const OpParams& params, std::string& error) {
  if (!ValidateOperation(opcode, params, error)) return false;
  // An opcode with no row runs nothing, and the operation still counts as done.
  if (const TexOpInfo* info = FindTexOp(opcode)) info->run(params.slot);
  return true;  // outside the table: skipped
}
