// tempo.cpp - beat-to-time map through the show's scene changes.
//
// Each anchor pins a beat to a millisecond of the show; between anchors the
// time follows a monotone cubic (Fritsch-Carlson), so the tempo glides
// instead of jumping. Past the last anchor the tempo is 120 BPM.
#include <cstddef>

#include "score.h"

namespace {

struct Anchor {
  double beat, ms;
};

const Anchor kAnchors[] = {
    {0, 0},          {14, 7090},      {28, 14151},     {42, 21189},     {72, 35831},
    {100, 49490},    {138, 68511},    {170, 84410},    {198, 98883},    {240, 120008},
    {242, 121008},   {244, 122008},   {246, 123008},   {256, 128008},   {268, 134008},
    {280, 140008},   {320, 160008},
};
constexpr size_t kCount = sizeof(kAnchors) / sizeof(kAnchors[0]);

double Secant(size_t k) {
  return (kAnchors[k + 1].ms - kAnchors[k].ms) / (kAnchors[k + 1].beat - kAnchors[k].beat);
}

double Slope(size_t k) {
  if (k == 0) return Secant(0);
  if (k == kCount - 1) return Secant(kCount - 2);
  double d0 = Secant(k - 1), d1 = Secant(k);
  double h0 = kAnchors[k].beat - kAnchors[k - 1].beat, h1 = kAnchors[k + 1].beat - kAnchors[k].beat;
  double w1 = 2.0 * h1 + h0, w2 = h1 + 2.0 * h0;
  return (w1 + w2) / (w1 / d0 + w2 / d1);
}

}  // namespace

double BeatTime(double beat) {
  if (beat <= kAnchors[0].beat) return (kAnchors[0].ms + (beat - kAnchors[0].beat) * Slope(0)) / 1000.0;
  for (size_t k = 0; k + 1 < kCount; ++k) {
    const Anchor& a = kAnchors[k];
    const Anchor& b = kAnchors[k + 1];
    if (beat > b.beat) continue;
    double h = b.beat - a.beat;
    double u = (beat - a.beat) / h;
    double u2 = u * u, u3 = u2 * u;
    double ms = (2 * u3 - 3 * u2 + 1) * a.ms + (u3 - 2 * u2 + u) * h * Slope(k) +
                (-2 * u3 + 3 * u2) * b.ms + (u3 - u2) * h * Slope(k + 1);
    return ms / 1000.0;
  }
  const Anchor& last = kAnchors[kCount - 1];
  return (last.ms + (beat - last.beat) * 500.0) / 1000.0;
}
