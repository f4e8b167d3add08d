// hwl_forward.cpp - the encoder's colour conversion, forward Haar transform
// and per-band quantisation.
#include "hwl_internal.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// One stage into `destination` (which may be the source), then the coarser
// ones in place. The horizontal pass goes to `scratch` (cw x ch) first, so the
// vertical pass can write the destination directly; an odd last column or
// row comes out 0.
void ForwardStages(const double* source, double* destination, int cw, int ch, int width, int stages,
                   double* scratch) {
  const double r = kHwlSynthesis;
  // Both halves round down. With cw = 5, hw = 2: columns 0 to 3 form two pairs and column 4 is
  // left unpaired.
  const int hw = cw / 2, hh = ch / 2;
  // Only 2 * hh rows are paired here, and an odd last row is zeroed after the vertical pass.
  for (int y = 0; y < 2 * hh; ++y) {
    const double* in = source + size_t(y) * width;
    double* row = scratch + size_t(y) * cw;
    // Sums fill row[0 .. hw) and differences fill row[hw .. 2hw).
    for (int s = 0; s < hw; ++s) {
      row[s] = (in[2 * s] + in[2 * s + 1]) * r;
      row[hw + s] = (in[2 * s] - in[2 * s + 1]) * r;
    }
    if (cw & 1) row[cw - 1] = 0;
  }
  // Scratch rows 2k and 2k + 1 become low row k and high row hh + k. Because the horizontal pass
  // already copied every needed value into scratch, the destination may alias the source.
  for (int k = 0; k < hh; ++k) {
    const double* a = scratch + size_t(2 * k) * cw;
    const double* b = a + cw;
    double* low = destination + size_t(k) * width;
    double* high = destination + size_t(hh + k) * width;
    // The loop runs over the full cw, so a zeroed odd column stays 0 in both the low and high
    // rows.
    for (int x = 0; x < cw; ++x) {
      low[x] = (a[x] + b[x]) * r;
      high[x] = (a[x] - b[x]) * r;
    }
  }
  if (ch & 1) memset(destination + size_t(ch - 1) * width, 0, sizeof(double) * cw);
  // Stage count is stages + 1 in total, since stages = 0 still runs this one. The coarser stage
  // works in place on the hw x hh top-left quadrant and reuses scratch, which is already large
  // enough.
  if (stages > 0) ForwardStages(destination, destination, hw, hh, width, stages - 1, scratch);
}

}  // namespace

// Scratch is sized for the first and largest stage, and height is not used.
void ForwardHaar(const double* source, double* destination, int cw, int ch, int width,
                 int /*height*/, int stages) {
  std::unique_ptr<double[]> scratch(new double[size_t(cw) * ch]);
  ForwardStages(source, destination, cw, ch, width, stages, scratch.get());
}

void ForwardTransformColour(const double* r, const double* g, const double* b, double* y, double* u,
                            double* v, int cw, int ch, int width, int height, int levels) {
  // Only the cw x ch region is read back.
  const size_t n = size_t(width) * height;
  std::unique_ptr<double[]> planes(new double[3 * n]);
  double* ys = planes.get();
  double* us = ys + n;
  double* vs = us + n;
  for (int row = 0; row < ch; ++row) {
    for (int x = 0; x < cw; ++x) {
      size_t i = size_t(row) * width + x;
      // These luma weights match the ones PackBgrRow subtracts when it recovers green.
      ys[i] = 0.3 * r[i] + 0.59 * g[i] + 0.11 * b[i];
      us[i] = (b[i] - ys[i]) * 0.493;
      vs[i] = (r[i] - ys[i]) * 0.877;
    }
  }
  // Each plane gets levels + 1 stages, which gives detail bands 0 to levels plus the approximation
  // band that ForBandRows walks.
  ForwardHaar(ys, y, cw, ch, width, height, levels);
  ForwardHaar(us, u, cw, ch, width, height, levels);
  ForwardHaar(vs, v, cw, ch, width, height, levels);
}

int64_t ZeroSmallCoefficients(double* plane, double threshold, int width, int height, int levels) {
  int64_t zeroed = 0;
  for (int y = 0; y < height; ++y) {
    // The approximation band is left untouched. With width = height = 64 and levels = 2, rows 0 to
    // 7 start at column 8.
    int x0 = y < (height >> (levels + 1)) ? width >> (levels + 1) : 0;
    double* row = plane + size_t(y) * width;
    for (int x = x0; x < width; ++x) {
      // Only values that were non-zero are counted, so repeated calls report only newly zeroed
      // coefficients.
      if (row[x] != 0 && std::fabs(row[x]) <= threshold) {
        row[x] = 0;
        ++zeroed;
      }
    }
  }
  return zeroed;
}

// Each band is scaled so its largest magnitude maps to top. For example, with valueBits = 8 and a
// band peak of 10, scale is 25.5, so -4 becomes nearbyint(-102) = -102.
void QuantisePlane(const double* plane, int32_t* coefficients, int width, int height, int levels,
                   int valueBits, BandScales* scales) {
  const double top = double((1 << valueBits) - 1);
  for (int band = 0; band <= levels + 1; ++band) {
    double mn = 100000000, mx = -100000000;
    ForBandRows(width, height, levels, band, [&](int y, int x0, int x1) {
      const double* row = plane + size_t(y) * width;
      for (int x = x0; x < x1; ++x) {
        if (row[x] < mn) mn = row[x];
        if (row[x] > mx) mx = row[x];
      }
    });
    // An all-zero band gets scale 0, which quantises every value to 0 instead of dividing by zero.
    double scale = mn == 0 && mx == 0 ? 0 : top / std::fmax(std::fabs(mn), std::fabs(mx));
    ForBandRows(width, height, levels, band, [&](int y, int x0, int x1) {
      const double* row = plane + size_t(y) * width;
      int32_t* out = coefficients + size_t(y) * width;
      for (int x = x0; x < x1; ++x) out[x] = static_cast<int32_t>(std::nearbyint(row[x] * scale));
    });
    // Per-band scales are kept so the decoder can rebuild factors from them.
    scales->scale[band] = scale;
  }
}

// Each of the three planes is quantised with its own value width and its own scale table.
void QuantisePlane(const double* const planes[3], int32_t* const coefficients[3], int width,
                   int height, int levels, const int valueBits[3], BandScales scales[3]) {
  for (int p = 0; p < 3; ++p)
    QuantisePlane(planes[p], coefficients[p], width, height, levels, valueBits[p], &scales[p]);
}

// Zeros are counted over the whole width x height plane, across every band.
int64_t CountZeros(const int32_t* coefficients, int width, int height) {
  int64_t zeros = 0;
  for (size_t i = 0, n = size_t(width) * height; i < n; ++i) zeros += coefficients[i] == 0;
  return zeros;
}
