/*
 * Holds the DemoClock arithmetic. RestartDemoClock sets the value and read time and drops any
 * audio position. NoteAudioPosition stores the latest position. ReadClock advances by the
 * steady-clock time elapsed and pulls toward the audio target.
 */
#include "music_clock.h"

#include <algorithm>
#include <cmath>

void StartDemoClock(DemoClock* clock, int64_t nowNs) { RestartDemoClock(clock, 0, nowNs); }

void RestartDemoClock(DemoClock* clock, double atMs, int64_t nowNs) {
  *clock = {};
  clock->valueMs = atMs;
  clock->readNs = nowNs;
}

void NoteAudioPosition(DemoClock* clock, double positionMs, int64_t nowNs) {
  clock->heard = true;
  clock->audioMs = positionMs;
  clock->audioNs = nowNs;
}

int32_t ReadClock(DemoClock* clock, int64_t nowNs) {
  // A time from before the last read (another thread's late stamp) counts as none.
  double elapsed = std::max<int64_t>(nowNs - clock->readNs, 0) / 1e6;
  double next = clock->valueMs + elapsed;
  if (clock->heard) {
    double sinceAudio = std::max<int64_t>(nowNs - clock->audioNs, 0) / 1e6;
    double target = clock->audioMs + std::min(sinceAudio, kClockReachMs);
    double error = target - next;
    // For example, valueMs 1000 and 20 ms elapsed give next 1020. A target of 1010 is an error of
    // -10, within the step, so the clamp to [1019, 1021] yields 1019.
    if (error > kClockStepMs) {
      next = target;
    } else if (error < -kClockStepMs) {
      next = std::max(target, clock->valueMs);
    } else {
      next = std::clamp(target, clock->valueMs + elapsed * (1.0 - kClockSlew),
                        clock->valueMs + elapsed * (1.0 + kClockSlew));
    }
  }
  clock->valueMs = next;
  clock->readNs = std::max(clock->readNs, nowNs);
  // Floored, then capped at INT32_MAX so the cast never overflows.
  return static_cast<int32_t>(std::min(std::floor(next), 2147483647.0));
}
