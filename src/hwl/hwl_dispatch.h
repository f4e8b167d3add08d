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
void SynthesisePair(const StageRows& s, const PairInput& in, int k, double* out0,
                    double* out1);

// out[x] = source value at + x, times the source's factor, for n values.
void ScaleSourceRow(const StageSource& src, size_t at, int n, double* out);

// Chooses the AVX2 forms (when the processor has AVX2) or the plain ones;
// returns whether AVX2 is now in use. Set once at start; tests run both.
bool UseWideKernels(bool wide);
// The symbol decoder follows the same choice.
bool WideKernelsInUse();

// Colour conversion and packing of n pixels (blue, green, red, 0).
void PackBgrRows(const double* y, const double* u, const double* v, int n, uint8_t* out);
void PackGreyRows(const double* in, int n, uint8_t* out);
