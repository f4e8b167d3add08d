// Feeds arbitrary bytes to LoadTex as a program at the show's 256 x 256, then
// checks that a program the checks accept survives its text: export, compile
// and export again give the same text.
#include <cstdlib>
#include <memory>
#include <string>

#include "export.h"
#include "texgen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint32_t pixels[256 * 256];
  uint32_t* out = pixels;
  std::string error;
  texGen.texSeed = 0;
  LoadTexMemory(&out, data, size, 256, 256, false, error);

  auto stacks = std::make_unique<OpStack[]>(kTexStackCount);
  auto again = std::make_unique<OpStack[]>(kTexStackCount);
  std::string text, textAgain;
  if (!ParseTexProgram(data, size, stacks.get(), error) || !ValidateProgram(stacks.get(), error) ||
      !ExportProgram(stacks.get(), text, error))
    return 0;
  if (!CompileProgram(text, again.get(), error) || !ExportProgram(again.get(), textAgain, error) ||
      textAgain != text)
    std::abort();
  return 0;
}
