// select.cpp - the two tables of kernels and the one choice between them.
#include <cstdlib>
#include <cstring>

#include "kernel_sets.h"

const TexKernels kPlainTexKernels = {
    "plain",          false,
    MapChannelsPlain, CombineMappedPlain,
    PickPlain,        AddWeightedPlain,
    MulScaledPlain,   SineChainsPlain,
    nullptr,          BlendRunPlain,
};

#if defined(__x86_64__)
const TexKernels kWideTexKernels = {
    "wide",          true,          MapChannelsWide, CombineMappedWide, PickWide,
    AddWeightedWide, MulScaledWide, SineChainsWide,  ChangeHsvLanes,    BlendRunWide,
};
#endif

namespace {

const TexKernels* Chosen() {
  const char* noSimd = std::getenv("KESTREL_NO_SIMD");
  if (noSimd != nullptr && *noSimd != '\0' && std::strcmp(noSimd, "0") != 0)
    return &kPlainTexKernels;
#if defined(__x86_64__)
  __builtin_cpu_init();  // static initialisers may run before the library's own
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi"))
    return &kWideTexKernels;
#endif
  return &kPlainTexKernels;
}

}  // namespace

const TexKernels* texKernels = Chosen();
