// hwl_inverse.cpp - dequantisation and the smoothing inverse Haar transform.
//
// The transform runs coarsest stage first. Each stage reads its low-low
// quadrant from the previous stage's output and its three detail quadrants
// from the source plane, and works one output row pair at a time: the
// vertical step fills two rows of a small buffer, the horizontal step turns
// them into two finished rows. Stage outputs ping-pong between two scratch
// planes; the finest stage writes the destination.
#include "hwl_internal.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double r = kHwlSynthesis;
constexpr double wNear = 0.8;
constexpr double wFar = 0.2;

// One inner pair k (1 <= k <= h-2). checkPrev2 is false when k = 1 and
// checkNext2 false when k = h-2: those tests are then taken as passed. When
// hi[k] = 0 the plain rule equals lo[k] * r, so "no smoothing" and "plain"
// share one expression.
inline void SmoothPair(double lm2, double lm1, double l0, double lp1, double lp2, double hm1,
                       double h0, double hp1, bool checkPrev2, bool checkNext2, double* even,
                       double* odd) {
  bool flat = h0 == 0;
  bool smoothEven = flat && hm1 == 0 && l0 != lp1 && (!checkNext2 || lp1 != lp2);
  bool smoothOdd = flat && hp1 == 0 && l0 != lm1 && (!checkPrev2 || lm1 != lm2);
  double plainEven = (l0 + h0) * r;
  double plainOdd = (l0 - h0) * r;
  double nearEven = (wNear * l0 + wFar * lm1) * r;
  double nearOdd = (wNear * l0 + wFar * lp1) * r;
  *even = smoothEven ? nearEven : plainEven;
  *odd = smoothOdd ? nearOdd : plainOdd;
}

// Vertical synthesis of pair k for n columns: lo[j] is row k+j-2 of the
// low-pass rows, hi[j] row k+j-1 of the high-pass rows (only the rows the
// pair's rule reads are dereferenced).
template <bool kCheckPrev2, bool kCheckNext2>
void SmoothColumns(const double* const lo[5], const double* const hi[3], int n, double* even,
                   double* odd) {
  const double *lm2 = lo[0], *lm1 = lo[1], *l0 = lo[2], *lp1 = lo[3], *lp2 = lo[4];
  const double *hm1 = hi[0], *h0 = hi[1], *hp1 = hi[2];
  for (int x = 0; x < n; ++x)
    SmoothPair(kCheckPrev2 ? lm2[x] : 0, lm1[x], l0[x], lp1[x], kCheckNext2 ? lp2[x] : 0,
               hm1[x], h0[x], hp1[x], kCheckPrev2, kCheckNext2, &even[x], &odd[x]);
}

void PlainColumns(const double* lo, const double* hi, int n, double* even, double* odd) {
  for (int x = 0; x < n; ++x) {
    even[x] = (lo[x] + hi[x]) * r;
    odd[x] = (lo[x] - hi[x]) * r;
  }
}

void SynthesiseColumns(const double* const lo[5], const double* const hi[3], int k, int h,
                       int n, double* even, double* odd) {
  if (k == 0 || k == h - 1)
    PlainColumns(lo[2], hi[1], n, even, odd);
  else if (k == 1 && k == h - 2)
    SmoothColumns<false, false>(lo, hi, n, even, odd);
  else if (k == 1)
    SmoothColumns<false, true>(lo, hi, n, even, odd);
  else if (k == h - 2)
    SmoothColumns<true, false>(lo, hi, n, even, odd);
  else
    SmoothColumns<true, true>(lo, hi, n, even, odd);
}

// Horizontal synthesis of one row: lo = in[0, h), hi = in[h, 2h), output
// columns 2k and 2k+1.
void SynthesiseRow(const double* in, int h, double* out) {
  const double* lo = in;
  const double* hi = in + h;
  if (h <= 0) return;
  out[0] = (lo[0] + hi[0]) * r;
  out[1] = (lo[0] - hi[0]) * r;
  if (h == 1) return;
  int last = h - 1;
  if (h >= 3) {
    SmoothPair(0, lo[0], lo[1], lo[2], h > 3 ? lo[3] : 0, hi[0], hi[1], hi[2], false, h > 3,
               &out[2], &out[3]);
  }
  for (int k = 2; k < h - 2; ++k)
    SmoothPair(lo[k - 2], lo[k - 1], lo[k], lo[k + 1], lo[k + 2], hi[k - 1], hi[k], hi[k + 1],
               true, true, &out[2 * k], &out[2 * k + 1]);
  if (h >= 4) {
    int k = h - 2;
    SmoothPair(lo[k - 2], lo[k - 1], lo[k], lo[k + 1], 0, hi[k - 1], hi[k], hi[k + 1], true,
               false, &out[2 * k], &out[2 * k + 1]);
  }
  out[2 * last] = (lo[last] + hi[last]) * r;
  out[2 * last + 1] = (lo[last] - hi[last]) * r;
}

// One stage on a cw x ch region. The low-low quadrant comes from `ll`
// (row stride llStride), the detail quadrants from `src` (stride srcStride);
// the result goes to `out` (stride outStride). rows: scratch of 2 * cw.
void InverseStage(const double* ll, int llStride, const double* src, int srcStride, int cw,
                  int ch, double* out, int outStride, double* rows) {
  const int hw = cw / 2, hh = ch / 2;
  double* evenRow = rows;
  double* oddRow = rows + cw;
  for (int k = 0; k < hh; ++k) {
    // Left half: low-pass rows from ll, high-pass rows from src's lower-left.
    // Right half: both from src, columns hw onwards.
    const double* lo[5];
    const double* hi[3];
    for (int part = 0; part < 2; ++part) {
      for (int j = 0; j < 5; ++j) {
        int row = k + j - 2;
        if (row < 0 || row >= hh) {
          lo[j] = nullptr;
        } else {
          lo[j] = part == 0 ? ll + size_t(row) * llStride
                            : src + size_t(row) * srcStride + hw;
        }
      }
      for (int j = 0; j < 3; ++j) {
        int row = k + j - 1;
        hi[j] = row < 0 || row >= hh ? nullptr : src + size_t(hh + row) * srcStride + part * hw;
      }
      SynthesiseColumns(lo, hi, k, hh, hw, evenRow + part * hw, oddRow + part * hw);
    }
    double* out0 = out + size_t(2 * k) * outStride;
    double* out1 = out0 + outStride;
    SynthesiseRow(evenRow, hw, out0);
    SynthesiseRow(oddRow, hw, out1);
    if (cw & 1) out0[cw - 1] = out1[cw - 1] = 0;
  }
  if (ch & 1) memset(out + size_t(ch - 1) * outStride, 0, sizeof(double) * cw);
  if (hh == 0 || hw == 0)
    for (int y = 0; y < ch; ++y) memset(out + size_t(y) * outStride, 0, sizeof(double) * cw);
}

}  // namespace

void DequantisePlane(const int32_t* coefficients, double* plane, int width, int height,
                     int levels, const BandScales& scales) {
  for (int band = 0; band <= levels + 1; ++band) {
    double scale = scales.scale[band];
    double factor = scale != 0 ? 1 / scale : 0;
    ForBandRows(width, height, levels, band, [&](int y, int x0, int x1) {
      const int32_t* in = coefficients + size_t(y) * width;
      double* out = plane + size_t(y) * width;
      for (int x = x0; x < x1; ++x) out[x] = in[x] * factor;
    });
  }
}

void InverseHaar(const double* source, double* destination, int cw, int ch, int width,
                 int /*height*/, int stages) {
  // Stage s works on (cw >> s) x (ch >> s); its output is the next finer
  // stage's low-low quadrant. Two scratch planes of the first coarser size
  // hold the alternating outputs; a third takes the finest stage when the
  // destination is the source itself.
  size_t quarter = size_t(cw / 2) * (ch / 2);
  std::unique_ptr<double[]> scratch(new double[2 * quarter + 2 * size_t(cw) + 1]);
  double* stageOut[2] = {scratch.get(), scratch.get() + quarter};
  double* rows = scratch.get() + 2 * quarter;

  const double* ll = source;
  int llStride = width;
  for (int s = stages; s >= 1; --s) {
    int scw = cw >> s, sch = ch >> s;
    double* out = stageOut[s & 1];
    InverseStage(ll, llStride, source, width, scw, sch, out, scw, rows);
    ll = out;
    llStride = scw;
  }
  if (source != destination) {
    InverseStage(ll, llStride, source, width, cw, ch, destination, width, rows);
    return;
  }
  std::vector<double> finest(size_t(cw) * ch);
  InverseStage(ll, llStride, source, width, cw, ch, finest.data(), cw, rows);
  for (int y = 0; y < ch; ++y)
    memcpy(destination + size_t(y) * width, finest.data() + size_t(y) * cw,
           sizeof(double) * cw);
}

void InverseTransformColour(const double* y, const double* u, const double* v, double* r,
                            double* g, double* b, int width, int height, int levels) {
  const double kRV = 1.140251, kBU = 2.028398, kG = 1.694915;
  size_t n = size_t(width) * height;
  std::vector<double> ys(n), us(n), vs(n);
  InverseHaar(y, ys.data(), width, height, width, height, levels);
  InverseHaar(u, us.data(), width, height, width, height, levels);
  InverseHaar(v, vs.data(), width, height, width, height, levels);
  for (size_t i = 0; i < n; ++i) {
    r[i] = ys[i] + kRV * vs[i];
    b[i] = ys[i] + kBU * us[i];
    g[i] = (ys[i] - 0.3 * r[i] - 0.11 * b[i]) * kG;
  }
}

uint8_t PackSample(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(std::nearbyint(v));
}

void PackGrey(const double* plane, uint8_t* pixels, int width, int height) {
  size_t n = size_t(width) * height;
  for (size_t i = 0; i < n; ++i) pixels[i] = PackSample(plane[i]);
}

void PackBgr(const double* r, const double* g, const double* b, uint8_t* pixels, int width,
             int height) {
  size_t n = size_t(width) * height;
  for (size_t i = 0; i < n; ++i) {
    pixels[4 * i] = PackSample(b[i]);
    pixels[4 * i + 1] = PackSample(g[i]);
    pixels[4 * i + 2] = PackSample(r[i]);
    pixels[4 * i + 3] = 0;
  }
}
