// hwl_stage.cpp - the synthesis rules and the row-pair cursor of one stage.
#include "hwl_stage.h"

#include <cstring>

namespace {

constexpr double r = kHwlSynthesis;
constexpr double wNear = 0.8;
constexpr double wFar = 0.2;

// GCC/clang vector extensions: two doubles per operation, lane by lane the
// same IEEE operations in the same order as the scalar rule.
constexpr int kLanes = 2;
typedef double V4 __attribute__((vector_size(8 * kLanes)));
typedef long long M4 __attribute__((vector_size(8 * kLanes)));

inline V4 Load4(const double* p) {
  V4 v;
  memcpy(&v, p, sizeof v);
  return v;
}

inline void Store4(double* p, V4 v) { memcpy(p, &v, sizeof v); }

inline V4 Select4(M4 mask, V4 yes, V4 no) {
  return reinterpret_cast<V4>((reinterpret_cast<M4>(yes) & mask) |
                              (reinterpret_cast<M4>(no) & ~mask));
}

// Inner pair k (1 <= k <= h-2). checkPrev2 is false when k = 1 and
// checkNext2 false when k = h-2: those tests then count as passed. When
// hi[k] = 0 the plain rule equals lo[k] * r, so "not smoothed" and "plain"
// share one expression.
inline void SmoothPair(double lm2, double lm1, double l0, double lp1, double lp2, double hm1,
                       double h0, double hp1, bool checkPrev2, bool checkNext2, double* even,
                       double* odd) {
  bool flat = h0 == 0;
  bool smoothEven = flat && hm1 == 0 && l0 != lp1 && (!checkNext2 || lp1 != lp2);
  bool smoothOdd = flat && hp1 == 0 && l0 != lm1 && (!checkPrev2 || lm1 != lm2);
  *even = smoothEven ? (wNear * l0 + wFar * lm1) * r : (l0 + h0) * r;
  *odd = smoothOdd ? (wNear * l0 + wFar * lp1) * r : (l0 - h0) * r;
}

// Pairs k0 .. k0+n-1, all inner, of one line: lo[j] points at low-pass value
// k0 + j - 2, hi[j] at high-pass value k0 + j - 1, each advancing by one per
// pair; lines whose rule does not read them may be null.
template <bool kCheckPrev2, bool kCheckNext2>
void SmoothRun(const double* const lo[5], const double* const hi[3], int n, double* even,
               double* odd) {
  const double *lm2 = lo[0], *lm1 = lo[1], *l0 = lo[2], *lp1 = lo[3], *lp2 = lo[4];
  const double *hm1 = hi[0], *h0 = hi[1], *hp1 = hi[2];
  const V4 zero = {};
  int x = 0;
  for (; x + kLanes <= n; x += kLanes) {
    const V4 vl0 = Load4(l0 + x), vlm1 = Load4(lm1 + x), vlp1 = Load4(lp1 + x);
    const V4 vh0 = Load4(h0 + x);
    M4 smoothEven = (vh0 == zero) & (Load4(hm1 + x) == zero) & (vl0 != vlp1);
    M4 smoothOdd = (vh0 == zero) & (Load4(hp1 + x) == zero) & (vl0 != vlm1);
    if (kCheckNext2) smoothEven &= vlp1 != Load4(lp2 + x);
    if (kCheckPrev2) smoothOdd &= vlm1 != Load4(lm2 + x);
    const V4 nearEven = (wNear * vl0 + wFar * vlm1) * r;
    const V4 nearOdd = (wNear * vl0 + wFar * vlp1) * r;
    Store4(even + x, Select4(smoothEven, nearEven, (vl0 + vh0) * r));
    Store4(odd + x, Select4(smoothOdd, nearOdd, (vl0 - vh0) * r));
  }
  for (; x < n; ++x)
    SmoothPair(kCheckPrev2 ? lm2[x] : 0, lm1[x], l0[x], lp1[x], kCheckNext2 ? lp2[x] : 0,
               hm1[x], h0[x], hp1[x], kCheckPrev2, kCheckNext2, &even[x], &odd[x]);
}

void PlainRun(const double* lo, const double* hi, int n, double* even, double* odd) {
  for (int x = 0; x < n; ++x) {
    even[x] = (lo[x] + hi[x]) * r;
    odd[x] = (lo[x] - hi[x]) * r;
  }
}

// Vertical synthesis of pair k of h across n columns (lo/hi as in SmoothRun).
void SynthesiseColumns(const double* const lo[5], const double* const hi[3], int k, int h,
                       int n, double* even, double* odd) {
  if (k == 0 || k == h - 1)
    PlainRun(lo[2], hi[1], n, even, odd);
  else if (k == 1 && k == h - 2)
    SmoothRun<false, false>(lo, hi, n, even, odd);
  else if (k == 1)
    SmoothRun<false, true>(lo, hi, n, even, odd);
  else if (k == h - 2)
    SmoothRun<true, false>(lo, hi, n, even, odd);
  else
    SmoothRun<true, true>(lo, hi, n, even, odd);
}

// Horizontal synthesis of one row: lo = in[0, h), hi = in[h, 2h). The pairs
// go to even[] and odd[] (h each), then interleave into out[2k], out[2k+1].
void SynthesiseRow(const double* in, int h, double* even, double* odd, double* out) {
  const double* lo = in;
  const double* hi = in + h;
  if (h <= 0) return;
  PlainRun(lo, hi, 1, even, odd);
  if (h >= 3) {
    const double* l[5] = {nullptr, lo, lo + 1, lo + 2, lo + 3};
    const double* m[3] = {hi, hi + 1, hi + 2};
    if (h == 3)
      SmoothRun<false, false>(l, m, 1, even + 1, odd + 1);
    else
      SmoothRun<false, true>(l, m, 1, even + 1, odd + 1);
  }
  if (h >= 5) {
    const double* l[5] = {lo, lo + 1, lo + 2, lo + 3, lo + 4};
    const double* m[3] = {hi + 1, hi + 2, hi + 3};
    SmoothRun<true, true>(l, m, h - 4, even + 2, odd + 2);
  }
  if (h >= 4) {
    int k = h - 2;
    const double* l[5] = {lo + k - 2, lo + k - 1, lo + k, lo + k + 1, nullptr};
    const double* m[3] = {hi + k - 1, hi + k, hi + k + 1};
    SmoothRun<true, false>(l, m, 1, even + k, odd + k);
  }
  if (h >= 2) PlainRun(lo + h - 1, hi + h - 1, 1, even + h - 1, odd + h - 1);
  for (int k = 0; k < h; ++k) {
    out[2 * k] = even[k];
    out[2 * k + 1] = odd[k];
  }
}

void LoadRow(const StageSource& src, size_t row, size_t column, int n, double* out) {
  size_t at = row * src.stride + column;
  if (src.real) {
    const double* in = src.real + at;
    for (int x = 0; x < n; ++x) out[x] = in[x] * src.factor;
  } else {
    const int32_t* in = src.integer + at;
    for (int x = 0; x < n; ++x) out[x] = in[x] * src.factor;
  }
}

// Low-pass row j: low-low quadrant row j, then the detail plane's row j from
// column hw. High-pass row j: the detail plane's row hh + j from column 0.
const double* LowRow(StageRows* s, int j) {
  int slot = j % 5;
  double* row = s->ring + size_t(slot) * 2 * s->hw;
  if (s->held[slot] != j) {
    LoadRow(s->ll, j, 0, s->hw, row);
    LoadRow(s->detail, j, s->hw, s->hw, row + s->hw);
    s->held[slot] = j;
  }
  return row;
}

const double* HighRow(StageRows* s, int j) {
  int slot = 5 + j % 3;
  double* row = s->ring + size_t(slot) * 2 * s->hw;
  if (s->held[slot] != j) {
    LoadRow(s->detail, s->hh + j, 0, 2 * s->hw, row);
    s->held[slot] = j;
  }
  return row;
}

}  // namespace

void StageRowsInit(StageRows* s, const StageSource& ll, const StageSource& detail, int cw,
                   int ch, double* scratch) {
  s->ll = ll;
  s->detail = detail;
  s->cw = cw;
  s->ch = ch;
  s->hw = cw / 2;
  s->hh = ch / 2;
  s->ring = scratch;
  s->even = scratch + size_t(8) * 2 * s->hw;
  s->odd = s->even + 2 * s->hw;
  for (int& h : s->held) h = -1;
}

void StageRowsPair(StageRows* s, int k, double* out0, double* out1) {
  const int hw = s->hw, hh = s->hh;
  const double* lo[5];
  const double* hi[3];
  for (int j = 0; j < 5; ++j) {
    int row = k + j - 2;
    lo[j] = row >= 0 && row < hh ? LowRow(s, row) : nullptr;
  }
  for (int j = 0; j < 3; ++j) {
    int row = k + j - 1;
    hi[j] = row >= 0 && row < hh ? HighRow(s, row) : nullptr;
  }
  SynthesiseColumns(lo, hi, k, hh, 2 * hw, s->even, s->odd);
  double* rowEven = s->odd + 2 * hw;
  double* rowOdd = rowEven + hw;
  SynthesiseRow(s->even, hw, rowEven, rowOdd, out0);
  SynthesiseRow(s->odd, hw, rowEven, rowOdd, out1);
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
    double* out = s & 1 ? out1 : spare;
    StageRows rows;
    StageRowsInit(&rows, ll, SourceForBand(in, s), scw, sch, scratch);
    for (int k = 0; k < sch / 2; ++k)
      StageRowsPair(&rows, k, out + size_t(2 * k) * scw, out + size_t(2 * k + 1) * scw);
    if (sch & 1) memset(out + size_t(sch - 1) * scw, 0, sizeof(double) * scw);
    ll = StageSource{out, nullptr, size_t(scw), 1.0};
  }
  return ll;
}
