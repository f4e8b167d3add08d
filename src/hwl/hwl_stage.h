// hwl_stage.h - one stage of the inverse transform, produced one output row
// pair at a time, so callers can finish rows while they are still in cache.
//
// A stage on a cw x ch region reads its low-low quadrant from one source and
// its three detail quadrants from another. A source is a plane of doubles or
// of 16-bit coefficients scaled by their band's factor as they are read; a
// double source uses factor 1, which leaves every value as it is.
#pragma once

#include "hwl_internal.h"

struct StageSource {
  const double* real;  // exactly one of real / integer is set
  const int16_t* integer;
  size_t stride;
  double factor;
};

// Per-stage cursor. Rows of a double source are read in place; rows of a
// 16-bit source are converted into a small ring (five low-pass rows, three
// high-pass rows), each once however many pairs use it.
struct StageRows {
  StageSource ll, detail;
  int cw, ch, hw, hh;
  double* ring;  // 8 rows of 2 * hw
  double* even;  // vertical outputs of the current pair, 2 * hw each
  double* odd;
  int held[8];  // which input row each ring slot holds (-1: none)
};

// Doubles of scratch a cursor on a region cw wide needs.
inline size_t StageScratchSize(int cw) { return size_t(10) * (cw / 2) * 2 + 1; }

void StageRowsInit(StageRows* s, const StageSource& ll, const StageSource& detail, int cw, int ch,
                   double* scratch);

// Output rows 2k and 2k + 1 (cw doubles each) for 0 <= k < hh. Rows 2hh and
// beyond, when ch is odd, are 0 and are left to the caller.
void StageRowsPair(StageRows* s, int k, double* out0, double* out1);

// A plane as the whole transform reads it: doubles, or 16-bit coefficients
// with one dequantisation factor per band (entry L+1 is the approximation).
struct HaarInput {
  const double* real;
  const int16_t* integer;
  size_t stride;
  const double* bandFactor;  // null for doubles
};

StageSource SourceForBand(const HaarInput& in, int band);

// Runs stages `stages` down to 1 of a cw x ch region. Stage 1's output goes
// to `out1` ((cw/2) x (ch/2)), the others alternate with `spare`
// ((cw/4) x (ch/4)). Returns the low-low source of stage 0.
StageSource CoarseStages(const HaarInput& in, int cw, int ch, int stages, double* out1,
                         double* spare, double* scratch);
