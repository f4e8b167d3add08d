// mix.h - the mixing buses every instrument writes into, and the instruments.
//
// Times are seconds of the track, keys MIDI note numbers (fractions allowed),
// velocities 0..1. Each instrument adds its samples to one dry bus and, scaled,
// to the reverb and delay send buses; effects and the master run afterwards.
#pragma once

#include <cstdint>
#include <vector>

enum BusId { kBusDrums, kBusBass, kBusPads, kBusSynth, kBusReverb, kBusDelay, kBusCount };

struct Bus {
  std::vector<float> l, r;
};

struct Mix {
  int64_t frames;
  Bus bus[kBusCount];
  std::vector<double> kicks;  // kick times, for the side-chain ducking
};

extern Mix mix;

struct Send {
  int bus;
  double reverb;
  double delay;
};

void InitMix(double seconds);

inline void Emit(const Send& s, int64_t i, double l, double r) {
  if (i < 0 || i >= mix.frames) return;
  Bus& d = mix.bus[s.bus];
  d.l[i] += static_cast<float>(l);
  d.r[i] += static_cast<float>(r);
  if (s.reverb > 0.0) {
    mix.bus[kBusReverb].l[i] += static_cast<float>(l * s.reverb);
    mix.bus[kBusReverb].r[i] += static_cast<float>(r * s.reverb);
  }
  if (s.delay > 0.0) {
    mix.bus[kBusDelay].l[i] += static_cast<float>(l * s.delay);
    mix.bus[kBusDelay].r[i] += static_cast<float>(r * s.delay);
  }
}

// Drums and effects
void Kick(double t, double vel);
void Clap(double t, double vel);
void Hat(double t, double vel, double decay, double pan);
void Crash(double t, double vel);
void Tom(double t, double key, double vel);
void Impact(double t, double vel);
void Riser(double t0, double t1, double vel);
void ReverseCrash(double t1, double len, double vel);

// Tonal instruments
void Bass(double t, double dur, double key, double vel, double bright);
void Pad(double t, double dur, const int* keys, int count, double vel, double cutoff,
         double attack, double release);
void Pluck(double t, double key, double vel, double pan, double cutoff);
void Lead(double t, double dur, double key, double vel, double bright);
void Bell(double t, double key, double vel, double pan);

// Effects and master (effects.cpp)
void ApplySidechain(int bus, double depth, double time);
void RunDelay(double leftSec, double rightSec, double feedback, double toReverb);
void RunReverb(double preDelaySec, double room, double damp);
