// select.cpp - the two tables of kernels and the one choice between them.
#include "cpu_features.h"
#include "kernel_sets.h"

// Fallback table, used whenever the AVX-512 check fails; its changeHsvLanes is null, so callers
// test it first, and MapHsv then stays on its colour cache to the end.
const TexKernels kPlainTexKernels = {
    .name = "plain",
    .wideLoops = false,
    .mapChannels = MapChannelsPlain,
    .combineMapped = CombineMappedPlain,
    .pick = PickPlain,
    .addWeighted = AddWeightedPlain,
    .mulScaled = MulScaledPlain,
    .sineChains = SineChainsPlain,
    .changeHsvLanes = nullptr,
    .blendRun = BlendRunPlain,
    .sharpenRows = SharpenRowsPlain,
    .embossRows = EmbossRowsPlain,
    .medianRows = MedianRowsPlain,
    .embossLevels = EmbossLevelsPlain,
    .mandelRow = MandelRowPlain,
};

#if defined(__x86_64__)
// Built only for x86-64; its kernels use AVX-512 instructions, so Chosen hands it out only after
// the feature check.
const TexKernels kWideTexKernels = {
    .name = "wide",
    .wideLoops = true,
    .mapChannels = MapChannelsWide,
    .combineMapped = CombineMappedWide,
    .pick = PickWide,
    .addWeighted = AddWeightedWide,
    .mulScaled = MulScaledWide,
    .sineChains = SineChainsWide,
    .changeHsvLanes = ChangeHsvLanes,
    .blendRun = BlendRunWide,
    .sharpenRows = SharpenRowsWide,
    .embossRows = EmbossRowsWide,
    .medianRows = MedianRowsWide,
    .embossLevels = EmbossLevelsWide,
    .mandelRow = MandelRowWide,
};
#endif

namespace {

const TexKernels* Chosen() {
#if defined(__x86_64__)
  const CpuFeatures& cpu = UsableCpuFeatures();
  // All four features are needed, the same four named in wide.h's target attribute.
  if (cpu.avx512f && cpu.avx512bw && cpu.avx512vl && cpu.avx512vbmi) return &kWideTexKernels;
#endif
  return &kPlainTexKernels;
}

}  // namespace

// Chosen once during static initialisation; a static initialiser in another file that reads
// texKernels may run first and find it still null.
const TexKernels* texKernels = Chosen();
