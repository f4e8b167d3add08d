// hwl_inverse.cpp - dequantisation, the inverse transform of whole planes,
// colour conversion and packing.
//
// The transform runs coarsest stage first; each stage reads its low-low
// quadrant from the previous stage's output and its detail quadrants from the
// source, so the source is never written and no stage needs a full-size copy.
#include "hwl_dispatch.h"
#include "hwl_pixels.h"

#include <cstring>
#include <memory>

void DequantisePlane(const int32_t* coefficients, double* plane, int width, int height, int levels,
                     const BandScales& scales) {
  for (int band = 0; band <= levels + 1; ++band) {
    const double factor = BandFactor(scales.scale[band]);
    ForBandRows(width, height, levels, band, [&](int y, int x0, int x1) {
      const int32_t* in = coefficients + size_t(y) * width;
      double* out = plane + size_t(y) * width;
      for (int x = x0; x < x1; ++x) out[x] = in[x] * factor;
    });
  }
}

void InverseHaar(const double* source, double* destination, int cw, int ch, int width,
                 int /*height*/, int stages) {
  const size_t quarter = size_t(cw / 2) * (ch / 2);
  const size_t region = source == destination ? size_t(cw) * ch : 0;
  std::unique_ptr<double[]> buffer(
      new double[quarter + quarter / 4 + 1 + StageScratchSize(cw) + region]);
  double* out1 = buffer.get();
  double* spare = out1 + quarter;
  double* scratch = spare + quarter / 4 + 1;
  double* finest = scratch + StageScratchSize(cw);

  const HaarInput in{source, nullptr, size_t(width), nullptr};
  StageSource ll = CoarseStages(in, cw, ch, stages, out1, spare, scratch);
  // Writing in place would overwrite detail rows later pairs still read.
  double* out = region ? finest : destination;
  const size_t stride = region ? cw : width;
  StageRows rows;
  StageRowsInit(&rows, ll, SourceForBand(in, 0), cw, ch, scratch);
  for (int k = 0; k < ch / 2; ++k)
    StageRowsPair(&rows, k, out + size_t(2 * k) * stride, out + size_t(2 * k + 1) * stride);
  if (ch & 1) memset(out + size_t(ch - 1) * stride, 0, sizeof(double) * cw);
  if (region)
    for (int y = 0; y < ch; ++y)
      memcpy(destination + size_t(y) * width, finest + size_t(y) * cw, sizeof(double) * cw);
}

void InverseTransformColour(const double* y, const double* u, const double* v, double* r, double* g,
                            double* b, int width, int height, int levels) {
  const size_t n = size_t(width) * height;
  std::unique_ptr<double[]> planes(new double[3 * n]);
  double* ys = planes.get();
  double* us = ys + n;
  double* vs = us + n;
  InverseHaar(y, ys, width, height, width, height, levels);
  InverseHaar(u, us, width, height, width, height, levels);
  InverseHaar(v, vs, width, height, width, height, levels);
  for (size_t i = 0; i < n; ++i) YuvToRgb(ys[i], us[i], vs[i], &r[i], &g[i], &b[i]);
}

uint8_t PackSample(double v) { return PackByte(v); }

void PackGrey(const double* plane, uint8_t* pixels, int width, int height) {
  for (int y = 0; y < height; ++y)
    PackGreyRows(plane + size_t(y) * width, width, pixels + size_t(y) * width);
}

void PackBgr(const double* r, const double* g, const double* b, uint8_t* pixels, int width,
             int height) {
  const size_t n = size_t(width) * height;
  for (size_t i = 0; i < n; ++i) {
    pixels[4 * i] = PackByte(b[i]);
    pixels[4 * i + 1] = PackByte(g[i]);
    pixels[4 * i + 2] = PackByte(r[i]);
    pixels[4 * i + 3] = 0;
  }
}
