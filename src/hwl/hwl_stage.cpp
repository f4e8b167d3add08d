// hwl_stage.cpp - the synthesis rules and the row-pair cursor of one stage.
#include "hwl_stage.h"

#include "hwl_dispatch.h"

#include <cstring>

namespace {

// Row `row` of a source from column `column`, n values: in place for doubles,
// else converted into `slot`.
const double* SourceRow(const StageSource& src, size_t row, size_t column, int n, double* slot) {
  // Double sources are returned in place and leave slot untouched; 16-bit sources are scaled by
  // the source's factor into slot.
  const size_t at = row * src.stride + column;
  if (src.real) return src.real + at;
  ScaleSourceRow(src, at, n, slot);
  return slot;
}

// Low-pass row j: the low-low quadrant's row j (left), the detail plane's
// row j from column hw (right).
void LowRow(StageRows* s, int j, const double** left, const double** right) {
  // A pair k reads low rows k - 2 to k + 2, which fall in distinct slots mod 5, so moving to pair
  // k + 1 replaces only row k - 3. The left half sits in the slot's first hw doubles and the right
  // half after it.
  const int slot = j % 5;
  double* ring = s->ring + size_t(slot) * 2 * s->hw;
  const bool fresh = s->held[slot] != j;
  s->held[slot] = j;
  *left = s->ll.real ? s->ll.real + size_t(j) * s->ll.stride
          : fresh    ? SourceRow(s->ll, j, 0, s->hw, ring)
                     : ring;
  *right = s->detail.real ? s->detail.real + size_t(j) * s->detail.stride + s->hw
           : fresh        ? SourceRow(s->detail, j, s->hw, s->hw, ring + s->hw)
                          : ring + s->hw;
}

// High-pass row j: the detail plane's row hh + j from column 0.
const double* HighRow(StageRows* s, int j) {
  // Slots 5 to 7 hold rows k - 1 to k + 1, 2 * hw doubles each: both bottom quadrants, which
  // StageRowsPair splits at hw.
  const int slot = 5 + j % 3;
  double* ring = s->ring + size_t(slot) * 2 * s->hw;
  if (s->detail.real) return s->detail.real + size_t(s->hh + j) * s->detail.stride;
  if (s->held[slot] != j) {
    SourceRow(s->detail, s->hh + j, 0, 2 * s->hw, ring);
    s->held[slot] = j;
  }
  return ring;
}

}  // namespace

void StageRowsInit(StageRows* s, const StageSource& ll, const StageSource& detail, int cw, int ch,
                   double* scratch) {
  s->ll = ll;
  s->detail = detail;
  s->cw = cw;
  s->ch = ch;
  s->hw = cw / 2;
  s->hh = ch / 2;
  s->ring = scratch;
  s->even = scratch + size_t(8) * 2 * s->hw;
  s->odd = s->even + 2 * s->hw;
  // Scratch holds eight ring slots of 2 * hw doubles, then even and odd; held starts at -1 so
  // every slot converts on first use.
  for (int& h : s->held) h = -1;
}

void StageRowsPair(StageRows* s, int k, double* out0, double* out1) {
  const int hw = s->hw, hh = s->hh;
  PairInput in;
  for (int j = 0; j < 5; ++j) {
    const int row = k + j - 2;
    in.loLeft[j] = in.loRight[j] = nullptr;
    if (row >= 0 && row < hh) LowRow(s, row, &in.loLeft[j], &in.loRight[j]);
  }
  for (int j = 0; j < 3; ++j) {
    const int row = k + j - 1;
    const double* high = row >= 0 && row < hh ? HighRow(s, row) : nullptr;
    in.hiLeft[j] = high;
    in.hiRight[j] = high ? high + hw : nullptr;
  }
  SynthesisePair(*s, in, k, out0, out1);
  // An odd cw leaves one column outside both halves; for cw = 7, hw = 3 and column 6 is set to 0.
  for (int x = 2 * hw; x < s->cw; ++x) out0[x] = out1[x] = 0;
}

StageSource SourceForBand(const HaarInput& in, int band) {
  return StageSource{in.real, in.integer, in.stride, in.bandFactor ? in.bandFactor[band] : 1.0};
}

StageSource CoarseStages(const HaarInput& in, int cw, int ch, int stages, double* out1,
                         double* spare, double* scratch) {
  StageSource ll = SourceForBand(in, stages + 1);
  for (int s = stages; s >= 1; --s) {
    int scw = cw >> s, sch = ch >> s;
    // Odd stages write out1 and even ones spare, so no stage overwrites the buffer it reads: with
    // stages = 3 the order is out1, spare, out1.
    double* out = s & 1 ? out1 : spare;
    StageRows rows;
    StageRowsInit(&rows, ll, SourceForBand(in, s), scw, sch, scratch);
    for (int k = 0; k < sch / 2; ++k)
      StageRowsPair(&rows, k, out + size_t(2 * k) * scw, out + size_t(2 * k + 1) * scw);
    // An odd sch leaves a last row that StageRowsPair never writes.
    if (sch & 1) memset(out + size_t(sch - 1) * scw, 0, sizeof(double) * scw);
    ll = StageSource{out, nullptr, size_t(scw), 1.0};
  }
  return ll;
}
