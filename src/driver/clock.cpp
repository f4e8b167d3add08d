/*
 * Builds the two kinds of ShowClock: one whose reads come from the playing music track, and a
 * stepped one that returns a stored list of times, one per read. Each keeps its state in
 * file-scope variables, so a new MusicClock or SteppedClock call replaces the previous one's
 * settings.
 */
#include "clock.h"

#include <algorithm>

#include "content.h"
#include "music.h"
#include "report.h"

namespace {

int32_t musicOffset;
bool musicAudible;

// The track moves to the start before it is first heard (music.h), so its
// first sample is the one at `start`.
void StartMusicClock() {
  StartShowMusic(musicAudible);
  // Only a positive start seeks; from 0 the track plays from its beginning.
  if (musicOffset > 0) SeekMusic(musicOffset);
}

std::vector<int32_t> steppedTimes;
size_t steppedNext;

void StartStepped() { steppedNext = 0; }
int32_t ReadStepped() {
  // Each read advances; after the last time every read returns -1.
  return steppedNext < steppedTimes.size() ? steppedTimes[steppedNext++] : -1;
}
void StopStepped() {}

}  // namespace

void StartShowMusic(bool musicOn) {
  int32_t code = PlayMusic(ShowFilePath(kShowTrack).c_str(), musicOn);
  if (code != 0) ReportFatal("FMOD", FmodErrorText(code));
}

ShowClock MusicClock(int32_t start, bool musicOn) {
  musicOffset = start;
  musicAudible = musicOn;
  return ShowClock{StartMusicClock, ReadDemoClock, StopMusic, true};
}

ShowClock SteppedClock(std::vector<int32_t> times) {
  steppedTimes = std::move(times);
  steppedNext = 0;
  return ShowClock{StartStepped, ReadStepped, StopStepped, false};
}

int32_t PeekSteppedClock() {
  // Reads the same entry as ReadStepped without advancing the index.
  return steppedNext < steppedTimes.size() ? steppedTimes[steppedNext] : -1;
}

std::vector<int32_t> StepTimes(int32_t start, int32_t step, const std::vector<int32_t>& stops) {
  std::vector<int32_t> times;
  // An empty stop list or a non-positive step gives no times at all.
  if (stops.empty() || step <= 0) return times;
  for (int32_t t = start; t < stops.back(); t += step) times.push_back(t);
  times.insert(times.end(), stops.begin(), stops.end());
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  // Example: start 100, step 40, stops {130, 200}. The loop gives 100, 140, 180, the stops are
  // merged in, and the result is 100, 130, 140, 180, 200. This line drops any stop below start.
  times.erase(times.begin(), std::lower_bound(times.begin(), times.end(), start));
  return times;
}
