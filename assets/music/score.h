// score.h - the track's composition and its tempo map.
#pragma once

// Seconds of the track at a beat position. The tempo stays near 120 BPM and
// bends smoothly so that every scene change of the show falls on a beat.
double BeatTime(double beat);

// Beat at which the last section (the closing chord) starts, and the time by
// which the track must be silent.
constexpr double kOutroBeat = 280.0;
constexpr double kSilentBy = 145.3;

// Short silences of the whole mix (beats): the stops before the last cuts.
struct Gap {
  double from, to;
};
extern const Gap kGaps[];
extern const int kGapCount;

// Renders every note of the track into the mix buses (mix.h).
void PlayScore();
