// music_clock.h - the DemoClock's arithmetic, apart from any audio device so
// tests can drive it with made-up audio positions and steady-clock times.
//
// The clock follows the audio play position reported at each audio callback,
// interpolated with the steady clock between callbacks, and never goes back
// (a block's set-up runs in its first 101 ms: a clock that went back would run
// it twice). An error within kClockStepMs is slewed away at most kClockSlew
// faster or slower than real time, so callback jitter never shows; a larger
// one is taken at once: forward by a step, backward by holding the clock
// still until the sound reaches it. The interpolation reaches at most
// kClockReachMs past the last position, so a stalled device, or one not yet
// playing, holds the picture instead of letting it run ahead of the sound.
// Without audio positions (music off, no device) it is the steady clock.
#pragma once

#include <cstdint>

constexpr double kClockSlew = 0.05;
constexpr double kClockStepMs = 40;
// SDL hands over a buffer every 23 ms, a browser's audio clock moves in
// steps of up to a few tens of ms; late callbacks on a busy machine come
// later still, and each beyond this reach would stall the picture.
constexpr double kClockReachMs = 100;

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
