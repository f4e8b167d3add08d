// sample_plain.cpp - the blendRun kernel one pixel at a time, with LayerSampler::Blend.
#include "kernel_sets.h"
#include "sampler.h"

void BlendRunPlain(const LayerSampler& sampler, uint8_t* out, const int32_t* points,
                   const float* ramps, int n) {
  for (int i = 0; i < n; ++i)
    sampler.Blend(out + 3 * i, points[2 * i], points[2 * i + 1], ramps[2 * i], ramps[2 * i + 1]);
}
