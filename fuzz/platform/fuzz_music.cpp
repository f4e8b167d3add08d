// Feeds arbitrary bytes to the track loader through a file, with music off:
// open, format check and release, as the show does at clock start. SDL's
// dummy audio driver keeps any device the loader might open off the machine.
#include <cstdlib>

#include "../fuzz_file.h"
#include "music.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (PlayMusic(FuzzFile(data, size), false) == 0) StopMusic();
  return 0;
}
