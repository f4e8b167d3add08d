// Feeds arbitrary text to the program compiler (`texgen compile`). A text it
// accepts and the checks pass must survive a round trip: export, compile again
// and the .tex bytes are the same.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "export.h"
#include "texgen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stacks = std::make_unique<OpStack[]>(kTexStackCount);
  auto again = std::make_unique<OpStack[]>(kTexStackCount);
  std::string error, text;
  std::string_view source(reinterpret_cast<const char*>(data), size);
  if (!CompileProgram(source, stacks.get(), error) || !ValidateProgram(stacks.get(), error) ||
      !ExportProgram(stacks.get(), text, error))
    return 0;
  if (!CompileProgram(text, again.get(), error)) std::abort();
  auto bytes = std::make_unique<uint8_t[]>(kTexFileBytes);
  auto bytesAgain = std::make_unique<uint8_t[]>(kTexFileBytes);
  StoreTexProgram(stacks.get(), bytes.get());
  StoreTexProgram(again.get(), bytesAgain.get());
  if (std::memcmp(bytes.get(), bytesAgain.get(), kTexFileBytes) != 0) std::abort();
  return 0;
}
