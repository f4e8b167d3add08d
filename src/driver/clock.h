// clock.h - where demoTime comes from. The show reads the music's play
// position; pictures and benchmarks step a simulated clock through a fixed
// list of times. The main loop is the same for both.
#pragma once

#include <cstdint>
#include <vector>

struct ShowClock {
  void (*start)();    // last step of loading: the clock starts
  int32_t (*read)();  // once per pass; outside 0..145900 the show ends
  void (*stop)();     // first step of shutdown
  bool realTime;      // paced by the music (vertical sync on)
};

// Starts the show's track (content.h) from its beginning; a track that
// cannot play ends the show through ReportFatal("FMOD", FmodErrorText(code)).
void StartShowMusic(bool musicOn);

// The music track's position, the track playing from `start` ms.
ShowClock MusicClock(int32_t start, bool musicOn);

// Returns `times` one per pass, then -1.
ShowClock SteppedClock(std::vector<int32_t> times);
// The time the stepped clock's next read gives (-1 after the last), for a
// loop that decides before the pass whether it is drawn.
int32_t PeekSteppedClock();

// From `start`, every `step` ms and at each of `stops` (ascending), up to the last stop.
std::vector<int32_t> StepTimes(int32_t start, int32_t step, const std::vector<int32_t>& stops);
