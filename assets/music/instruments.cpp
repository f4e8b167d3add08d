// instruments.cpp - the drum kit, effects sounds and synthesiser voices.
#include <algorithm>
#include <cmath>

#include "dsp.h"
#include "mix.h"

// As a global it starts with zero frames, so Emit drops every sample until InitMix has sized the
// buses; every instrument and effect reads and writes this one object.
Mix mix;

// Rounds the length up so a fractional last frame still gets a slot, e.g. 147 s gives 6,482,700
// frames; clearing kicks keeps a second render from ducking at the previous render's kick times.
void InitMix(double seconds) {
  mix.frames = static_cast<int64_t>(std::ceil(seconds * kRate));
  for (Bus& b : mix.bus) {
    b.l.assign(mix.frames, 0.0f);
    b.r.assign(mix.frames, 0.0f);
  }
  mix.kicks.clear();
}

// Rounds to the nearest frame, e.g. t = 0.5 s gives frame 22050; a time before zero gives a
// negative frame, which Emit skips.
static int64_t Frame(double t) { return static_cast<int64_t>(std::llround(t * kRate)); }

// A note's noise depends only on where it starts and what it is.
static uint64_t Seed(double t, double key, uint64_t kind) {
  // Start frame, key and kind are combined so two sounds starting on the same frame get different
  // noise. For example, a kick at t = 0 seeds with 1. The key is scaled by 64 before truncation,
  // so keys closer than 1/64 apart share a seed.
  return static_cast<uint64_t>(Frame(t)) * 1000003ull + static_cast<uint64_t>(key * 64.0) * 7919ull +
         kind;
}

// Six detuned square waves: the metallic part of hats and cymbals.
struct Metal {
  Osc osc[6];
  // Each call advances all six oscillators by one sample; scale multiplies every frequency, so
  // Hat's 1.9 puts the lowest partial near 390 Hz, and the division by six averages the six
  // squares.
  double Next(double scale) {
    static const double kHz[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double s = 0.0;
    for (int k = 0; k < 6; ++k) s += osc[k].Square(kHz[k] * scale);
    return s / 6.0;
  }
};

void Kick(double t, double vel) {
  // Recorded whether or not the kick falls inside the buffer; ApplySidechain reads this list, so a
  // kick written after the side-chain pass would duck nothing.
  mix.kicks.push_back(t);
  // Drums bus, 2% to reverb, nothing to delay.
  const Send out{kBusDrums, 0.02, 0.0};
  Rng rng(Seed(t, 0, 1));
  Svf click;
  double phase = 0.0;
  int64_t i0 = Frame(t);
  const double len = 0.5;
  for (int64_t n = 0; n < len * kRate; ++n) {
    double tau = n * kDt;
    // The pitch drops from 462 Hz at the onset (47 + 115 + 300) to about 47 Hz, with the 300 Hz
    // part gone within a few milliseconds; phase is left unwrapped because only its sine is used.
    double hz = 47.0 + 115.0 * std::exp(-tau / 0.028) + 300.0 * std::exp(-tau / 0.004);
    phase += hz * kDt;
    double amp = std::min(1.0, tau / 0.0015) * std::exp(-tau / 0.30);
    // The last 50 ms ramp linearly to zero so the cut at 0.5 s does not click.
    if (tau > len - 0.05) amp *= (len - tau) / 0.05;
    double body = std::tanh(1.6 * std::sin(2.0 * kPi * phase)) * amp;
    // High-passed noise with a 2 ms decay gives the attack its click.
    double tick = click.Hp(rng.Next(), 2500.0, 0.7) * std::exp(-tau / 0.002) * 0.35;
    double s = (body + tick) * vel * 0.9;
    Emit(out, i0 + n, s, s);
  }
}

void Clap(double t, double vel) {
  const Send out{kBusDrums, 0.22, 0.0};
  Rng common(Seed(t, 0, 2)), side(Seed(t, 0, 3));
  Svf bandL, bandR, hiL, hiR;
  Osc body;
  int64_t i0 = Frame(t);
  const double len = 0.45;
  for (int64_t n = 0; n < len * kRate; ++n) {
    double tau = n * kDt;
    double env = 0.0;
    // Three bursts 10 ms apart, each decaying with a 5 ms time constant, then from 20 ms a longer
    // 130 ms tail.
    for (int k = 0; k < 3; ++k) {
      double d = tau - k * 0.010;
      if (d >= 0.0) env += std::exp(-d / 0.005);
    }
    if (tau > 0.02) env += 0.85 * std::exp(-(tau - 0.02) / 0.13);
    if (tau > len - 0.05) env *= (len - tau) / 0.05;
    double c = common.Next(), sd = side.Next();
    // Both channels share 80% of the noise and take the side noise with opposite signs, which
    // keeps the clap centred but wide; the two band-pass centres (1500 and 1600 Hz) widen it
    // further.
    double nl = c * 0.8 + sd * 0.2, nr = c * 0.8 - sd * 0.2;
    double l = bandL.Bp(nl, 1500.0, 0.9) + 0.4 * hiL.Hp(nl, 5000.0, 0.7);
    double r = bandR.Bp(nr, 1600.0, 0.9) + 0.4 * hiR.Hp(nr, 5000.0, 0.7);
    // A short sine body gliding from 190 Hz down to 160 Hz over 50 ms, added equally to both
    // sides.
    double tone = body.Sine(190.0 - 30.0 * std::min(1.0, tau / 0.05)) * std::exp(-tau / 0.045) * 0.45;
    Emit(out, i0 + n, (l * env + tone) * vel * 0.9, (r * env + tone) * vel * 0.9);
  }
}

void Hat(double t, double vel, double decay, double pan) {
  const Send out{kBusDrums, 0.06, 0.0};
  // The decay is passed as the key, so a closed hat (0.035, seed key 3.5) and an open hat (0.2,
  // seed key 20) on the same step get different noise.
  Rng rng(Seed(t, decay * 100.0, 4));
  Metal metal;
  Svf hp, band;
  int64_t i0 = Frame(t);
  // Length follows the decay: 0.22 s for a closed hat, 1.21 s for an open one, capped at 1.5 s;
  // the extra 0.01 s always leaves room for the 10 ms end fade.
  double len = std::min(1.5, decay * 6.0 + 0.01);
  for (int64_t n = 0; n < len * kRate; ++n) {
    double tau = n * kDt;
    double env = std::min(1.0, tau / 0.0008) * std::exp(-tau / decay);
    if (tau > len - 0.01) env *= (len - tau) / 0.01;
    // Raw noise is mixed with the metal partials band-passed at 9 kHz, and the high-pass that
    // follows removes everything under about 7.2 kHz.
    double x = 0.65 * rng.Next() + 0.55 * band.Bp(metal.Next(1.9), 9000.0, 1.0);
    double s = hp.Hp(x, 7200.0, 0.8) * env * vel * 0.55;
    Emit(out, i0 + n, s * PanL(pan), s * PanR(pan));
  }
}

void Crash(double t, double vel) {
  const Send out{kBusDrums, 0.25, 0.0};
  // Separate noise generators per side make the wash stereo, while the single metal signal m is
  // added to both and stays centred.
  Rng rl(Seed(t, 0, 5)), rr(Seed(t, 0, 6));
  Metal metal;
  Svf hl, hr, band;
  int64_t i0 = Frame(t);
  const double len = 3.0;
  for (int64_t n = 0; n < len * kRate; ++n) {
    double tau = n * kDt;
    // A 1 ms attack, then a blend of a 0.6 s body and a 0.08 s initial splash; the last 0.3 s fade
    // to zero by 3 s.
    double env = std::min(1.0, tau / 0.001) * (0.7 * std::exp(-tau / 0.6) + 0.3 * std::exp(-tau / 0.08));
    if (tau > len - 0.3) env *= (len - tau) / 0.3;
    double m = band.Bp(metal.Next(2.6), 6000.0, 0.7) * 0.6;
    double l = hl.Hp(rl.Next() + m, 4500.0, 0.7);
    double r = hr.Hp(rr.Next() + m, 4500.0, 0.7);
    double g = env * vel * 0.42;
    Emit(out, i0 + n, l * g, r * g);
  }
}

void Tom(double t, double key, double vel) {
  const Send out{kBusDrums, 0.15, 0.0};
  Rng rng(Seed(t, key, 7));
  Svf noise;
  double phase = 0.0;
  double base = MidiHz(key);
  // Pan follows pitch: key 50 is centre, 55 sits at 0.25 and 43 at -0.35, with anything further
  // clamped to ±0.5.
  double pan = std::clamp((key - 50.0) / 20.0, -0.5, 0.5);
  int64_t i0 = Frame(t);
  const double len = 0.35;
  for (int64_t n = 0; n < len * kRate; ++n) {
    double tau = n * kDt;
    // The pitch starts at 1.6 times the note and settles onto it with a 40 ms time constant.
    phase += base * (1.0 + 0.6 * std::exp(-tau / 0.04)) * kDt;
    double env = std::min(1.0, tau / 0.001) * std::exp(-tau / 0.12);
    if (tau > len - 0.03) env *= (len - tau) / 0.03;
    // A little noise band-passed at four times the fundamental adds skin; tanh then rounds off the
    // sum.
    double s = (std::sin(2.0 * kPi * phase) + 0.15 * noise.Bp(rng.Next(), base * 4.0, 1.0)) * env;
    s = std::tanh(1.3 * s) * vel * 0.8;
    Emit(out, i0 + n, s * PanL(pan), s * PanR(pan));
  }
}

void Impact(double t, double vel) {
  const Send out{kBusDrums, 0.45, 0.0};
  Rng rl(Seed(t, 0, 8)), rr(Seed(t, 0, 9));
  Svf fl, fr;
  double phase = 0.0;
  int64_t i0 = Frame(t);
  const double len = 2.5;
  for (int64_t n = 0; n < len * kRate; ++n) {
    double tau = n * kDt;
    // The sub sweeps from 72 Hz down towards 32 Hz.
    phase += (32.0 + 40.0 * std::exp(-tau / 0.25)) * kDt;
    double sub = std::sin(2.0 * kPi * phase) * std::min(1.0, tau / 0.003) * std::exp(-tau / 0.7);
    // The noise low-pass closes from 5200 Hz to about 200 Hz, so the boom starts bright and
    // darkens.
    double cut = 200.0 + 5000.0 * std::exp(-tau / 0.25);
    double ne = std::exp(-tau / 0.45) * 0.5;
    double fade = tau > len - 0.4 ? (len - tau) / 0.4 : 1.0;
    double l = (sub * 0.8 + fl.Lp(rl.Next(), cut, 0.7) * ne) * vel * fade;
    double r = (sub * 0.8 + fr.Lp(rr.Next(), cut, 0.7) * ne) * vel * fade;
    Emit(out, i0 + n, l, r);
  }
}

void Riser(double t0, double t1, double vel) {
  const Send out{kBusSynth, 0.4, 0.0};
  Rng rl(Seed(t0, 0, 10)), rr(Seed(t0, 0, 11));
  Svf fl, fr;
  int64_t i0 = Frame(t0), i1 = Frame(t1);
  // If t1 is not after t0, the loop body never runs and nothing is written.
  double span = static_cast<double>(i1 - i0);
  for (int64_t n = 0; n < i1 - i0; ++n) {
    double u = n / span;
    // u runs from 0 towards 1, so the band-pass sweeps exponentially from 400 Hz to just under 8
    // kHz, with the right side 3% higher for width.
    double hz = 400.0 * std::pow(20.0, u);
    double env = u * u * vel * 0.5;
    // The last 4 ms (about 176 samples) ramp to zero so the riser stops cleanly at t1.
    double tail = std::min(1.0, (span - n) / (0.004 * kRate));
    Emit(out, i0 + n, fl.Bp(rl.Next(), hz, 2.0) * env * tail, fr.Bp(rr.Next(), hz * 1.03, 2.0) * env * tail);
  }
}

void ReverseCrash(double t1, double len, double vel) {
  const Send out{kBusDrums, 0.3, 0.0};
  Rng rl(Seed(t1, 0, 12)), rr(Seed(t1, 0, 13));
  Svf hl, hr;
  int64_t i1 = Frame(t1), i0 = Frame(t1 - len);
  for (int64_t i = i0; i < i1; ++i) {
    // back is the time still left before t1, so the envelope grows towards t1. For example, with
    // len = 1.6 s the time constant is 0.56 s and the first sample sits at about 6% of the peak.
    double back = (i1 - i) * kDt;
    double env = std::exp(-back / (len * 0.35)) * vel * 0.35;
    // A 3 ms ramp, about 132 samples, brings the swell to zero exactly at t1.
    double tail = std::min(1.0, (i1 - i) / (0.003 * kRate));
    Emit(out, i, hl.Hp(rl.Next(), 3500.0, 0.7) * env * tail, hr.Hp(rr.Next(), 3500.0, 0.7) * env * tail);
  }
}

void Bass(double t, double dur, double key, double vel, double bright) {
  // The bass feeds neither reverb nor delay.
  const Send out{kBusBass, 0.0, 0.0};
  Osc saw, sq, sub;
  Svf f1, f2;
  double hz = MidiHz(key);
  int64_t i0 = Frame(t);
  const double rel = 0.03;
  for (int64_t n = 0; n < (dur + rel) * kRate; ++n) {
    double tau = n * kDt;
    double env = Adsr(tau, dur, 0.002, 0.25, 0.75, rel);
    double x = 0.55 * saw.Saw(hz) + 0.25 * sq.Square(hz * 1.003);
    // With bright = 0.8 the cutoff starts at 1730 Hz and settles to 290 Hz within a few hundred
    // milliseconds; bright = 0 leaves a fixed 90 Hz.
    double cut = 90.0 + bright * (250.0 + 1800.0 * std::exp(-tau / 0.09));
    // Two low-passes in series, the second at 1.5 times the cutoff, steepen the slope.
    x = f2.Lp(f1.Lp(x, cut, 0.9), cut * 1.5, 0.6);
    // The sub sine goes in before the saturation, so tanh shapes the whole bass and not just the
    // filtered oscillators.
    double s = std::tanh(1.5 * (x + 0.7 * sub.Sine(hz))) * env * vel * 0.75;
    Emit(out, i0 + n, s, s);
  }
}

void Pad(double t, double dur, const int* keys, int count, double vel, double cutoff,
         double attack, double release) {
  const Send out{kBusPads, 0.35, 0.0};
  static const double kDetune[5] = {-0.13, -0.055, 0.0, 0.06, 0.12};
  static const double kPan[5] = {-0.75, 0.45, 0.0, -0.4, 0.8};
  int64_t i0 = Frame(t);
  // Every chord note runs for the held time plus the release.
  int64_t total = static_cast<int64_t>((dur + release) * kRate);
  for (int c = 0; c < count; ++c) {
    // Each chord note has its own seed, so its five oscillators and its filter LFO start at
    // different phases than the other notes'.
    Rng rng(Seed(t, keys[c], 14));
    Osc osc[5];
    for (Osc& o : osc) o.phase = rng.Unit();
    Svf fl, fr;
    double lfoPhase = rng.Unit();
    double hz[5];
    // Five saws detuned by up to ±0.13 semitone, each placed in the stereo field by its fixed
    // entry in kPan.
    for (int v = 0; v < 5; ++v) hz[v] = MidiHz(keys[c] + kDetune[v]);
    double gain = vel * 0.16;
    for (int64_t n = 0; n < total; ++n) {
      double tau = n * kDt;
      // Decay 1 s with sustain 1 keeps the level at full after the attack until the release
      // begins.
      double env = Adsr(tau, dur, attack, 1.0, 1.0, release);
      double l = 0.0, r = 0.0;
      for (int v = 0; v < 5; ++v) {
        double s = osc[v].Saw(hz[v]);
        l += s * PanL(kPan[v]);
        r += s * PanR(kPan[v]);
      }
      // A slow 0.23 Hz LFO moves the cutoff by ±18%.
      double cut = cutoff * (1.0 + 0.18 * std::sin(2.0 * kPi * (0.23 * tau + lfoPhase)));
      l = fl.Lp(l, cut, 0.7);
      r = fr.Lp(r, cut, 0.7);
      Emit(out, i0 + n, l * env * gain, r * env * gain);
    }
  }
}

void Pluck(double t, double key, double vel, double pan, double cutoff) {
  const Send out{kBusSynth, 0.18, 0.38};
  Osc a, b;
  Svf f;
  double hz = MidiHz(key);
  int64_t i0 = Frame(t);
  const double len = 0.45;
  for (int64_t n = 0; n < len * kRate; ++n) {
    double tau = n * kDt;
    double env = std::min(1.0, tau / 0.002) * std::exp(-tau / 0.16);
    if (tau > len - 0.05) env *= (len - tau) / 0.05;
    double x = 0.6 * a.Saw(hz) + 0.4 * b.Square(hz * 1.004);
    // The cutoff opens 4500 Hz above the base value and falls back with a 60 ms time constant; q =
    // 1.4 adds a resonant edge.
    double s = f.Lp(x, cutoff + 4500.0 * std::exp(-tau / 0.06), 1.4) * env * vel * 0.28;
    Emit(out, i0 + n, s * PanL(pan), s * PanR(pan));
  }
}

void Lead(double t, double dur, double key, double vel, double bright) {
  const Send out{kBusSynth, 0.28, 0.22};
  Osc a, b, c;
  Svf fl, fr;
  int64_t i0 = Frame(t);
  const double rel = 0.16;
  for (int64_t n = 0; n < (dur + rel) * kRate; ++n) {
    double tau = n * kDt;
    // The vibrato is zero for the first 0.25 s and reaches its full depth of ±0.22 semitone at
    // 0.55 s, at 5.4 Hz.
    double vib = std::min(1.0, std::max(0.0, (tau - 0.25) / 0.3)) * 0.22 * std::sin(2.0 * kPi * 5.4 * tau);
    double hz = MidiHz(key + vib);
    double env = Adsr(tau, dur, 0.008, 0.25, 0.8, rel);
    // The two saws, detuned by ±0.35%, feed opposite sides; the square an octave down is shared by
    // both.
    double sa = a.Saw(hz * 0.9965), sb = b.Saw(hz * 1.0035), sc = c.Square(hz * 0.5);
    // Adding the note frequency keeps high notes from sounding duller than low ones.
    double cut = (1400.0 + 3400.0 * std::exp(-tau / 0.18)) * bright + hz;
    double l = fl.Lp(sa + 0.3 * sc, cut, 0.85);
    double r = fr.Lp(sb + 0.3 * sc, cut, 0.85);
    double g = env * vel * 0.2;
    Emit(out, i0 + n, l * g, r * g);
  }
}

void Bell(double t, double key, double vel, double pan) {
  const Send out{kBusSynth, 0.3, 0.3};
  double hz = MidiHz(key);
  double pc = 0.0, pm = 0.0;
  int64_t i0 = Frame(t);
  const double len = 2.0;
  for (int64_t n = 0; n < len * kRate; ++n) {
    double tau = n * kDt;
    // Two-operator FM with the modulator at 3.5 times the carrier; both phases stay unwrapped
    // because only their sines are used.
    pm += 3.5 * hz * kDt;
    pc += hz * kDt;
    // The modulation index falls from 2.5 to 0.3, so the bright strike fades into a purer tone.
    double index = 2.2 * std::exp(-tau / 0.25) + 0.3;
    double env = std::min(1.0, tau / 0.002) * std::exp(-tau / 0.6);
    if (tau > len - 0.2) env *= (len - tau) / 0.2;
    double s = std::sin(2.0 * kPi * pc + index * std::sin(2.0 * kPi * pm)) * env * vel * 0.2;
    Emit(out, i0 + n, s * PanL(pan), s * PanR(pan));
  }
}
