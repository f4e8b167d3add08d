// music_clock.h - the DemoClock's arithmetic, apart from any audio device so
// tests can drive it with made-up audio positions and steady-clock times.
//
// The clock follows the audio play position reported at each audio callback,
// interpolated with the steady clock between callbacks. Its rate stays within
// kClockSlew of real time, so it never steps (a burst of callbacks at start or
// a late callback is absorbed over the following reads) and never goes back.
// Without audio positions (music off, no device) it is the steady clock.
#pragma once

#include <cstdint>

constexpr double kClockSlew = 0.05;

struct DemoClock {
  double valueMs;   // last value handed out, with its fraction
  int64_t readNs;   // steady time of that read
  bool heard;       // an audio position has arrived
  double audioMs;   // play position at the last audio callback
  int64_t audioNs;  // steady time of that callback
};

// The clock reads 0 at nowNs.
void StartDemoClock(DemoClock* clock, int64_t nowNs);
// The clock reads atMs at nowNs and runs on from there (a seek); audio
// positions from before count no more.
void RestartDemoClock(DemoClock* clock, double atMs, int64_t nowNs);
// Called from the audio callback: the samples now handed to the device start
// playing at positionMs (may be negative while the device fills its buffer).
void NoteAudioPosition(DemoClock* clock, double positionMs, int64_t nowNs);
// Milliseconds since start, never less than the previous read.
int32_t ReadClock(DemoClock* clock, int64_t nowNs);
