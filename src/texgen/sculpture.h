// sculpture.h - sculptureLayer's byte for a gradient, without an atan per byte.
//
// With A := float(atan(q)) of the quotient q := gy / gx, the value before the
// byte is taken, trunc(A s + 127.5) for gx > 0 and trunc(A s) for gx < 0,
// never falls as q rises (the library's atan does not fall, and roundings
// keep order). So each of the two is a staircase over q: the
// least q of every step is found once, with the library's atan, and a
// pixel's value is the step its q lies on, found from a table of the first
// step in each 1/256 of a binade. Gradients are at most 1020 in magnitude,
// so quotients other than 0 lie in [2^-10, 2^10) in magnitude; gy = 0 and
// gx = 0 are answered without a quotient. Tests compare this with the
// formula for every possible gradient.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "texgen.h"

constexpr float kSculptureScale = 40.5845108f;  // 255 / (2 pi)

class SculptureSteps {
 public:
  // offset: 127.5 or 0.
  explicit SculptureSteps(double offset) : offset_(offset) {
    lowest_ = Value(-kMaxQuotient);
    steps_ = Value(kMaxQuotient) - lowest_;
    least_[0] = -HUGE_VAL;
    least_[steps_ + 1] = HUGE_VAL;
    for (int j = 1; j <= steps_; ++j) least_[j] = LeastReaching(lowest_ + j);
    for (int bucket = 0; bucket < kBuckets; ++bucket) {
      // The last step whose least q is at most the bucket's least.
      const double* after = std::upper_bound(least_ + 1, least_ + steps_ + 1, BucketStart(bucket));
      firstStep_[bucket] = static_cast<uint8_t>(after - least_ - 1);
    }
  }

  // A bucket is 1/256 of a binade, under 0.4% of q, and a step at least
  // 4.9% (at q = 1, where (1 + q^2) / q is least): a bucket meets at most
  // two steps.
  int Of(double q) const {
    const int j = firstStep_[Bucket(q)];
    return lowest_ + j + (q >= least_[j + 1]);
  }

 private:
  static constexpr double kMaxQuotient = 1020;
  static constexpr int kLowestBinade = -10, kBinades = 20;
  static constexpr int kBuckets = 2 * kBinades * 256;

  // The least q in [-kMaxQuotient, kMaxQuotient] whose value reaches
  // `target` (which the least q there does not): from a guess, gallop until
  // it is bracketed, then bisect, in the order of doubles.
  double LeastReaching(int target) const {
    // The least single angle that reaches the target, the double halfway
    // below it (where atan(q) starts to round to it) and tan of that.
    // trunc(x) >= target means x >= target for target >= 1, x > target - 1 below.
    float angle =
        static_cast<float>(((target >= 1 ? target : target - 1) - offset_) / kSculptureScale);
    while (ValueOfAngle(angle) >= target) angle = std::nextafter(angle, -HUGE_VALF);
    while (ValueOfAngle(angle) < target) angle = std::nextafter(angle, HUGE_VALF);
    const double halfway = (static_cast<double>(angle) + std::nextafter(angle, -HUGE_VALF)) / 2;
    const int64_t first = Order(-kMaxQuotient), last = Order(kMaxQuotient);
    const int64_t guess = std::clamp(Order(std::tan(halfway)), first, last);
    int64_t below = guess, reached = guess;
    for (uint64_t reach = 1; Value(FromOrder(reached)) < target; reach *= 2)
      reached = Step(guess, reach, last);
    for (uint64_t reach = 1; below != first && Value(FromOrder(below)) >= target; reach *= 2)
      below = Step(guess, -reach, first);
    while (static_cast<uint64_t>(reached) - static_cast<uint64_t>(below) > 1) {
      const int64_t mid =
          Step(below, (static_cast<uint64_t>(reached) - static_cast<uint64_t>(below)) / 2, last);
      (Value(FromOrder(mid)) >= target ? reached : below) = mid;
    }
    return FromOrder(reached);
  }

  // order + reach (two's complement, so a negative reach goes down), kept at `limit`.
  static int64_t Step(int64_t order, uint64_t reach, int64_t limit) {
    const int64_t to = static_cast<int64_t>(static_cast<uint64_t>(order) + reach);
    const bool past =
        static_cast<int64_t>(reach) >= 0 ? (to > limit || to < order) : (to < limit || to > order);
    return past ? limit : to;
  }

  int ValueOfAngle(float angle) const {
    return TexTrunc(static_cast<double>(angle) * kSculptureScale + offset_);
  }

  int Value(double q) const { return ValueOfAngle(static_cast<float>(std::atan(q))); }

  // Doubles in the order of their values, as integers.
  static int64_t Order(double v) {
    int64_t bits;
    std::memcpy(&bits, &v, 8);
    return bits < 0 ? INT64_MIN - bits : bits;
  }
  static double FromOrder(int64_t order) {
    const int64_t bits = order < 0 ? INT64_MIN - order : order;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }

  // Sign, binade and top 8 fraction bits.
  static int Bucket(double q) {
    uint64_t bits;
    std::memcpy(&bits, &q, 8);
    const int binade = static_cast<int>((bits >> 52) & 0x7FF) - 1023 - kLowestBinade;
    return static_cast<int>(bits >> 63) * kBinades * 256 + binade * 256 +
           static_cast<int>((bits >> 44) & 0xFF);
  }
  // The least double in a bucket: the largest magnitude for a negative one.
  static double BucketStart(int bucket) {
    const uint64_t negative = static_cast<uint64_t>(bucket / (kBinades * 256));
    const uint64_t binade = static_cast<uint64_t>(bucket / 256 % kBinades + kLowestBinade + 1023);
    const uint64_t top = static_cast<uint64_t>(bucket % 256);
    const uint64_t rest = negative ? (uint64_t{1} << 44) - 1 : 0;
    const uint64_t bits = negative << 63 | binade << 52 | top << 44 | rest;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }

  double offset_;
  int lowest_ = 0, steps_ = 0;
  // least_[j]: least q of step j, with sentinels at both ends. A value is at
  // most 63.75 from its offset (|A| < pi / 2), so there are at most 128 steps.
  double least_[130] = {};
  uint8_t firstStep_[kBuckets] = {};
};

struct Sculpture {
  SculptureSteps right{127.5}, left{0.0};

  // The byte for the gradient (gx, gy); q is gy / gx. Written to compile
  // without branches on the signs, which noise makes unpredictable.
  uint8_t Byte(int gx, int gy, double q) const {
    const bool axis = gx == 0 || gy == 0;
    const int value = (gx > 0 ? right : left).Of(axis ? 1.0 : q);
    // atan(+-0) is +-0, which gives 127 and 0.
    const int onAxis = gx == 0 ? (gy > 0 ? 196 : gy == 0 ? 128 : 64) : (gx > 0 ? 127 : 0);
    return static_cast<uint8_t>(axis ? onAxis : value);
  }
};

// Built on first use (about a thousand atan calls).
inline const Sculpture& SculptureTables() {
  static const Sculpture tables;
  return tables;
}
