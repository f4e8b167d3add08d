// Feeds arbitrary bytes to the image reader through a file. Built twice, as
// fuzz_png and fuzz_pnm: the same reader, each seeded with its own format.
#include "../fuzz_file.h"
#include "image_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image image;
  ReadImageFile(FuzzFile(data, size), &image);
  return 0;
}
