// program.cpp - the .tex format, LoadTex and the editing operations.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ops.h"
#include "texgen.h"

namespace {

// Assembles a little-endian word regardless of host byte order: the bytes 01 02 03 04 give
// 0x04030201.
uint32_t ReadLe32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool StackValid(int32_t stack, std::string& error) {
  if (stack >= 0 && stack < kTexStackCount) return true;
  error = "stack " + std::to_string(stack) + " outside 0 to 4";
  return false;
}

bool PositionValid(int32_t position, std::string& error) {
  if (position >= 0 && position < kTexStackCapacity) return true;
  error = "position " + std::to_string(position) + " outside 0 to 99";
  return false;
}

// Runs operations 0 to count - 1 of one stack (nothing for a count of 0 or less).
bool RunStack(int32_t s, std::string& error) {
  const OpStack& stack = texGen.stacks[s];
  // The capacity bound stops a count read from a file above the capacity from indexing past the
  // arrays, and a negative count runs nothing.
  for (int32_t k = 0; k < stack.count && k < kTexStackCapacity; ++k) {
    std::string why;
    if (!RunOperation(stack.opcodes[k], stack.params[k], why)) {
      error = "stack " + std::to_string(s) + ", operation " + std::to_string(k) + " (" +
              FindTexOp(stack.opcodes[k])->name + "): " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

// Stack s starts at byte kTexStackBytes * s with its count word. One opcode word per position
// follows from offset 4, then each position's slots from offset 404, 40 bytes per position and 4
// per slot. Bytes past kTexFileBytes are ignored, and counts and opcodes are stored as read,
// unchecked.
bool ParseTexProgram(const uint8_t* bytes, size_t size, OpStack stacks[kTexStackCount],
                     std::string& error) {
  if (size < kTexFileBytes) {
    error = "program is " + std::to_string(size) + " bytes, shorter than 22020";
    return false;
  }
  for (int s = 0; s < kTexStackCount; ++s) {
    const uint8_t* p = bytes + kTexStackBytes * s;
    OpStack& stack = stacks[s];
    stack.count = static_cast<int32_t>(ReadLe32(p));
    for (int k = 0; k < kTexStackCapacity; ++k) {
      stack.opcodes[k] = static_cast<int32_t>(ReadLe32(p + 4 + 4 * k));
      for (int i = 0; i < kTexSlotCount; ++i) {
        const uint32_t bits = ReadLe32(p + 404 + 40 * k + 4 * i);
        // Copies the raw 32 bits into the slot, so each slot's bit pattern survives a parse and
        // StoreTexProgram round trip unchanged.
        std::memcpy(&stack.params[k].slot[i], &bits, 4);
      }
    }
  }
  return true;
}

// Writes the exact layout ParseTexProgram reads, filling all kTexFileBytes bytes of out, unused
// positions included.
void StoreTexProgram(const OpStack stacks[kTexStackCount], uint8_t out[kTexFileBytes]) {
  for (int s = 0; s < kTexStackCount; ++s) {
    uint8_t* p = out + kTexStackBytes * s;
    const OpStack& stack = stacks[s];
    WriteLe32(p, static_cast<uint32_t>(stack.count));
    for (int k = 0; k < kTexStackCapacity; ++k) {
      WriteLe32(p + 4 + 4 * k, static_cast<uint32_t>(stack.opcodes[k]));
      for (int i = 0; i < kTexSlotCount; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &stack.params[k].slot[i], 4);
        WriteLe32(p + 404 + 40 * k + 4 * i, bits);
      }
    }
  }
}

bool ReadTexFile(const char* fileName, OpStack stacks[kTexStackCount], std::string& error) {
  // The name is cut to at most 255 characters, both for opening and for error messages.
  const std::string name(fileName, strnlen(fileName, 255));
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    error = name + ": cannot open: " + std::strerror(errno);
    return false;
  }
  auto bytes = std::make_unique<uint8_t[]>(kTexFileBytes);
  // A short file is not an error here: fewer bytes are read and ParseTexProgram's size check
  // rejects them.
  const size_t size = std::fread(bytes.get(), 1, kTexFileBytes, file);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    error = name + ": read error";
    return false;
  }
  if (!ParseTexProgram(bytes.get(), size, stacks, error)) {
    error = name + ": " + error;
    return false;
  }
  return true;
}

bool RunTexProgram(uint32_t** pixels, const OpStack stacks[kTexStackCount], int32_t width,
                   int32_t height, bool allocate, std::string& error) {
  // Both checks come before any allocation or layer change, so on failure *pixels and texGen are
  // untouched.
  if (!TexSizeValid(width, height, error) || !ValidateProgram(stacks, error)) return false;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // With allocate false, *pixels must already hold width * height words. Pixels allocated here are
  // released with UnloadTexPixels.
  if (allocate) *pixels = new uint32_t[count];
  InitLayers(width, height);
  // RunStack reads the program from texGen, so the copy must precede the loop.
  std::memcpy(texGen.stacks, stacks, sizeof texGen.stacks);
  // The result of RunStack is dropped because ValidateProgram already passed the same stacks.
  for (int s = 0; s < kTexStackCount; ++s) RunStack(s, error);  // validated: cannot refuse
  const uint8_t* rgb = texGen.layers[kTexOutputLayer];
  uint32_t* out = *pixels;
  // Each pixel packs its layer bytes as 0x00RRGGBB, so 0x12, 0x34, 0x56 gives 0x00123456.
  for (size_t i = 0; i < count; ++i, rgb += 3)
    out[i] = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
  return true;
}

bool LoadTexMemory(uint32_t** pixels, const uint8_t* bytes, size_t size, int32_t width,
                   int32_t height, bool allocate, std::string& error) {
  auto program = std::make_unique<OpStack[]>(kTexStackCount);
  // The program is run only when parsing succeeded.
  return ParseTexProgram(bytes, size, program.get(), error) &&
         RunTexProgram(pixels, program.get(), width, height, allocate, error);
}

bool LoadTex(uint32_t** pixels, const char* fileName, int32_t width, int32_t height, bool allocate,
             std::string& error) {
  auto program = std::make_unique<OpStack[]>(kTexStackCount);
  if (!ReadTexFile(fileName, program.get(), error)) return false;
  if (!RunTexProgram(pixels, program.get(), width, height, allocate, error)) {
    // Only run failures get the name prefix here, because ReadTexFile already prefixes its own
    // errors.
    error = std::string(fileName, strnlen(fileName, 255)) + ": " + error;
    return false;
  }
  return true;
}

void UnloadTexPixels(uint32_t* pixels) { delete[] pixels; }

bool AddOperation(int32_t stack, bool runNow, int32_t opcode, const OpParams& params,
                  int32_t position, std::string& error) {
  if (!StackValid(stack, error) || !ValidateOperation(opcode, params, error)) return false;
  OpStack& st = texGen.stacks[stack];
  // With a position given, the slot is overwritten in place: the count is unchanged and runNow is
  // ignored.
  if (position >= 0) {
    if (!PositionValid(position, error)) return false;
    st.opcodes[position] = opcode;
    st.params[position] = params;
    return true;
  }
  if (opcode < 10) st.count = 0;  // a source starts its stack anew
  // A negative count, possible after loading a file, is treated as an empty stack.
  if (st.count < 0) st.count = 0;
  if (st.count >= kTexStackCapacity) {
    error = "stack " + std::to_string(stack) + " is full (100 operations)";
    return false;
  }
  st.opcodes[st.count] = opcode;
  st.params[st.count] = params;
  ++st.count;
  // With runNow false this is true. If the run fails, the operation stays appended.
  return !runNow || RunOperation(opcode, params, error);
}

bool RemoveLastOperation(int32_t stack, bool rerun, std::string& error) {
  if (!StackValid(stack, error)) return false;
  OpStack& st = texGen.stacks[stack];
  // Removing from an empty stack is not an error.
  if (st.count > 0) --st.count;
  if (!rerun) return true;
  // Rerunning replays the whole stack from its first operation.
  if (st.count > 0) return RunStack(stack, error);
  // With nothing left to run, colorLayer is called with the stack index and zero colour.
  colorLayer(stack, 0, 0, 0);
  return true;
}

bool SetOperation(int32_t stack, int32_t position, int32_t opcode, const OpParams& params,
                  std::string& error) {
  if (!StackValid(stack, error) || !PositionValid(position, error) ||
      !ValidateOperation(opcode, params, error))
    return false;
  // Unlike appending, this leaves the count as it is and runs nothing.
  texGen.stacks[stack].opcodes[position] = opcode;
  texGen.stacks[stack].params[position] = params;
  return true;
}
