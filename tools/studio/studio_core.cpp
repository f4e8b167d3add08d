// studio_core.cpp - the texgen library as the studio page's worker calls it:
// compile text, render it layer by layer with each operation timed, read a
// .tex back as text and write one. The same code as the texgen tool, so the
// page's layer 4 is the tool's picture byte for byte.
#include <emscripten/emscripten.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalog.h"
#include "export.h"
#include "texgen.h"

namespace {

struct Studio {
  OpStack program[kTexStackCount];  // the last program that compiled
  std::string error, text, timings, catalog;
  TexSourceSpot spot;
  std::vector<uint8_t> input;
  uint8_t tex[kTexFileBytes];
};
Studio* studio = new Studio();

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* studio_catalog() {
  if (studio->catalog.empty()) studio->catalog = TexOpCatalogJson();
  return studio->catalog.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* studio_error() { return studio->error.c_str(); }
EMSCRIPTEN_KEEPALIVE int studio_error_line() { return studio->spot.line; }
EMSCRIPTEN_KEEPALIVE int studio_error_column() { return studio->spot.column; }
EMSCRIPTEN_KEEPALIVE const char* studio_text() { return studio->text.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* studio_timings() { return studio->timings.c_str(); }

// Keeps the last good program when the text does not compile.
EMSCRIPTEN_KEEPALIVE int studio_compile(const char* text) {
  auto stacks = std::make_unique<OpStack[]>(kTexStackCount);
  studio->spot = {0, 0};
  if (!CompileProgram(text, stacks.get(), studio->error, &studio->spot)) return 0;
  std::memcpy(studio->program, stacks.get(), sizeof studio->program);
  return 1;
}

// As the texgen tool runs a program in a process of its own: the random
// sequence starts afresh, every stack in order, each operation timed.
EMSCRIPTEN_KEEPALIVE int studio_render(int size) {
  studio->spot = {0, 0};
  if (!TexSizeValid(size, size, studio->error) || !ValidateProgram(studio->program, studio->error))
    return 0;
  InitLayers(size, size);
  std::memcpy(texGen.stacks, studio->program, sizeof texGen.stacks);
  texGen.texSeed = 0;
  std::string timings = "[";
  for (int s = 0; s < kTexStackCount; ++s) {
    const OpStack& stack = texGen.stacks[s];
    for (int k = 0; k < stack.count && k < kTexStackCapacity; ++k) {
      const double start = emscripten_get_now();
      RunOperation(stack.opcodes[k], stack.params[k], studio->error);  // validated above
      const double ms = emscripten_get_now() - start;
      const TexOpInfo* op = FindTexOp(stack.opcodes[k]);
      if (timings.size() > 1) timings += ",";
      timings += "{\"stack\":" + std::to_string(s) + ",\"index\":" + std::to_string(k) +
                 ",\"name\":" + JsonQuoted(op != nullptr ? op->name : "(skipped)") +
                 ",\"ms\":" + std::to_string(ms) + "}";
    }
  }
  studio->timings = timings + "]";
  return 1;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* studio_layer(int k) {
  return k >= 0 && k < kTexLayerCount ? texGen.layers[k] : nullptr;
}

// A buffer the page fills with a file's bytes before studio_export.
EMSCRIPTEN_KEEPALIVE uint8_t* studio_input(int bytes) {
  if (bytes < 0) return nullptr;
  studio->input.assign(static_cast<size_t>(bytes), 0);
  return studio->input.data();
}

// The .tex in the input buffer as text, as `texgen export` writes it.
EMSCRIPTEN_KEEPALIVE int studio_export() {
  auto stacks = std::make_unique<OpStack[]>(kTexStackCount);
  studio->spot = {0, 0};
  return ParseTexProgram(studio->input.data(), studio->input.size(), stacks.get(), studio->error) &&
         ExportProgram(stacks.get(), studio->text, studio->error);
}

// The last good program as a .tex file's 22020 bytes.
EMSCRIPTEN_KEEPALIVE const uint8_t* studio_tex() {
  StoreTexProgram(studio->program, studio->tex);
  return studio->tex;
}
}
