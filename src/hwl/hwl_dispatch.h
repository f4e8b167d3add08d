// hwl_dispatch.h - the reconstruction inner loops, each in the widest form
// the processor runs (all forms give identical results).
#pragma once

#include "hwl_stage.h"

// The input rows around pair k: low-pass rows k-2 .. k+2 and high-pass rows
// k-1 .. k+1, each split into its left half (columns 0 .. hw-1, from the
// low-low and lower-left quadrants) and right half (the two right quadrants).
// Rows outside the stage are null.
struct PairInput {
  const double* loLeft[5];
  const double* loRight[5];
  const double* hiLeft[3];
  const double* hiRight[3];
};

// Vertical then horizontal synthesis of pair k of a stage into two rows.
void SynthesisePair(const StageRows& s, const PairInput& in, int k, double* out0, double* out1);

// out[x] = source value at + x, times the source's factor, for n values.
void ScaleSourceRow(const StageSource& src, size_t at, int n, double* out);

// Builds of the inner loops and the symbol decoder, narrowest first. The
// AVX-512 build needs the F, BW, VL, DQ and VBMI2 subsets, BMI1 and BMI2.
enum class HwlKernels { kPlain, kAvx2, kAvx512 };

// Chooses the widest build up to `widest` that UsableCpuFeatures allows
// (cpu_features.h: none under KESTREL_NO_SIMD) and returns it. The widest
// allowed is in use from the start; tests run each in turn.
HwlKernels UseKernels(HwlKernels widest);

#if defined(__x86_64__)
#define HWL_TARGET_AVX2 __attribute__((target("avx2")))
#define HWL_TARGET_AVX512 \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi2")))
#endif

// Colour conversion and packing of n pixels (blue, green, red, 0).
void PackBgrRows(const double* y, const double* u, const double* v, int n, uint8_t* out);
void PackGreyRows(const double* in, int n, uint8_t* out);
