// effects.cpp - side-chain ducking, ping-pong delay and reverb on the buses.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp.h"
#include "mix.h"

// Pulls a bus down after every kick and lets it swell back: the pumping that
// keeps bass and pads out of the kick's way.
void ApplySidechain(int bus, double depth, double time) {
  std::vector<float> gain(mix.frames, 1.0f);
  for (double t : mix.kicks) {
    int64_t i0 = static_cast<int64_t>(std::llround(t * kRate));
    int64_t len = static_cast<int64_t>(time * 4.0 * kRate);
    for (int64_t n = 0; n < len && i0 + n < mix.frames; ++n) {
      double tau = n * kDt;
      double duck = depth * std::min(1.0, tau / 0.004) * std::exp(-tau / time);
      float g = static_cast<float>(1.0 - duck);
      if (i0 + n >= 0) gain[i0 + n] = std::min(gain[i0 + n], g);
    }
  }
  Bus& b = mix.bus[bus];
  for (int64_t i = 0; i < mix.frames; ++i) {
    b.l[i] *= gain[i];
    b.r[i] *= gain[i];
  }
}

// Ping-pong: the left line feeds the right one and back, each pass darker.
void RunDelay(double leftSec, double rightSec, double feedback, double toReverb) {
  Bus& in = mix.bus[kBusDelay];
  Bus& rev = mix.bus[kBusReverb];
  size_t nl = static_cast<size_t>(leftSec * kRate), nr = static_cast<size_t>(rightSec * kRate);
  std::vector<double> lineL(nl, 0.0), lineR(nr, 0.0);
  size_t pl = 0, pr = 0;
  OnePole darkL, darkR, lowL, lowR;
  darkL.SetHz(3500.0);
  darkR.SetHz(3500.0);
  lowL.SetHz(250.0);
  lowR.SetHz(250.0);
  for (int64_t i = 0; i < mix.frames; ++i) {
    double outL = lineL[pl], outR = lineR[pr];
    double x = 0.5 * (in.l[i] + in.r[i]);
    lineL[pl] = x + lowL.Hp(darkL.Lp(outR * feedback));
    lineR[pr] = lowR.Hp(darkR.Lp(outL * feedback));
    pl = (pl + 1) % nl;
    pr = (pr + 1) % nr;
    in.l[i] = static_cast<float>(outL);
    in.r[i] = static_cast<float>(outR);
    rev.l[i] += static_cast<float>(outL * toReverb);
    rev.r[i] += static_cast<float>(outR * toReverb);
  }
}

namespace {

struct Comb {
  std::vector<double> buf;
  size_t pos = 0;
  double store = 0.0;
  double Run(double x, double feedback, double damp) {
    double out = buf[pos];
    store = out * (1.0 - damp) + store * damp;
    buf[pos] = x + store * feedback;
    pos = (pos + 1) % buf.size();
    return out;
  }
};

struct Allpass {
  std::vector<double> buf;
  size_t pos = 0;
  double Run(double x) {
    double held = buf[pos];
    double out = held - x;
    buf[pos] = x + held * 0.5;
    pos = (pos + 1) % buf.size();
    return out;
  }
};

}  // namespace

// Eight parallel combs into four series all-passes per side (the classic
// Schroeder-Moorer layout), the right side tuned slightly longer for width.
void RunReverb(double preDelaySec, double room, double damp) {
  static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const int kPasses[4] = {556, 441, 341, 225};
  const int spread = 23;
  Comb cl[8], cr[8];
  Allpass al[4], ar[4];
  for (int k = 0; k < 8; ++k) {
    cl[k].buf.assign(kCombs[k], 0.0);
    cr[k].buf.assign(kCombs[k] + spread, 0.0);
  }
  for (int k = 0; k < 4; ++k) {
    al[k].buf.assign(kPasses[k], 0.0);
    ar[k].buf.assign(kPasses[k] + spread, 0.0);
  }
  Bus& b = mix.bus[kBusReverb];
  size_t pre = static_cast<size_t>(preDelaySec * kRate);
  std::vector<double> preLine(pre + 1, 0.0);
  size_t pp = 0;
  OnePole lowCut;
  lowCut.SetHz(180.0);
  for (int64_t i = 0; i < mix.frames; ++i) {
    preLine[pp] = lowCut.Hp(0.5 * (b.l[i] + b.r[i]));
    pp = (pp + 1) % preLine.size();
    double x = preLine[pp] * 0.03;
    double l = 0.0, r = 0.0;
    for (int k = 0; k < 8; ++k) {
      l += cl[k].Run(x, room, damp);
      r += cr[k].Run(x, room, damp);
    }
    for (int k = 0; k < 4; ++k) {
      l = al[k].Run(l);
      r = ar[k].Run(r);
    }
    b.l[i] = static_cast<float>(l);
    b.r[i] = static_cast<float>(r);
  }
}
