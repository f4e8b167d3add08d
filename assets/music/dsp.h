// dsp.h - building blocks of the music renderer: oscillators, filters, noise.
//
// Everything is plain double arithmetic on per-note state, so a note renders
// the same samples whatever else is playing. Noise comes from a seeded
// generator; there is no other randomness.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kRate = 44100;
constexpr double kDt = 1.0 / kRate;
constexpr double kPi = 3.14159265358979323846;

inline double MidiHz(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }
inline double DbGain(double db) { return std::pow(10.0, db / 20.0); }

// Equal-power pan, p from -1 (left) to +1 (right).
inline double PanL(double p) { return std::cos((p + 1.0) * kPi / 4.0); }
inline double PanR(double p) { return std::sin((p + 1.0) * kPi / 4.0); }

// xorshift64*; uniform in [-1, 1).
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
    if (s == 0) s = 1;
  }
  double Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    uint64_t v = s * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(v >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
  double Unit() { return 0.5 * (Next() + 1.0); }  // [0, 1)
};

// Band-limited step correction; t is the phase in [0, 1), dt the phase step.
inline double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

struct Osc {
  double phase = 0.0;  // [0, 1)

  double Step(double hz) {
    double dt = hz * kDt;
    phase += dt;
    phase -= std::floor(phase);
    return dt;
  }
  double Saw(double hz) {
    double dt = Step(hz);
    return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
  }
  double Square(double hz) {
    double dt = Step(hz);
    double v = phase < 0.5 ? 1.0 : -1.0;
    double t2 = phase + 0.5;
    t2 -= std::floor(t2);
    return v + PolyBlep(phase, dt) - PolyBlep(t2, dt);
  }
  double Sine(double hz) {
    Step(hz);
    return std::sin(2.0 * kPi * phase);
  }
};

// Topology-preserving state-variable filter (trapezoidal integration); stays
// stable under fast cutoff sweeps.
struct Svf {
  double ic1 = 0.0, ic2 = 0.0;
  double lp = 0.0, bp = 0.0, hp = 0.0;

  void Run(double x, double hz, double q) {
    if (hz > 0.45 * kRate) hz = 0.45 * kRate;
    if (hz < 10.0) hz = 10.0;
    double g = std::tan(kPi * hz / kRate);
    double k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = x - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    lp = v2;
    bp = v1;
    hp = x - k * v1 - v2;
  }
  double Lp(double x, double hz, double q) { Run(x, hz, q); return lp; }
  double Bp(double x, double hz, double q) { Run(x, hz, q); return bp; }
  double Hp(double x, double hz, double q) { Run(x, hz, q); return hp; }
};

// One-pole low-pass, coefficient from a cutoff in Hz.
struct OnePole {
  double z = 0.0;
  double a = 0.0;
  void SetHz(double hz) { a = std::exp(-2.0 * kPi * hz / kRate); }
  double Lp(double x) { z = x + a * (z - x); return z; }
  double Hp(double x) { return x - Lp(x); }
};

// Attack-decay-sustain-release level at time t of a note held for `hold` seconds.
inline double Adsr(double t, double hold, double a, double d, double s, double r) {
  double held;
  if (t < a) {
    held = t / a;
  } else {
    held = s + (1.0 - s) * std::exp(-(t - a) / d);
  }
  if (t < hold) return held;
  double atRelease = hold < a ? hold / a : s + (1.0 - s) * std::exp(-(hold - a) / d);
  double x = (t - hold) / r;
  if (x >= 1.0) return 0.0;
  return atRelease * (1.0 - x) * (1.0 - x);
}
