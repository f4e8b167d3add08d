// progress.h - a capture's progress on stderr: a bar redrawn in place on a
// terminal, otherwise (a log, a pipe) a plain line every few seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct Progress {
  int32_t done, total;  // frames
  int32_t showMs;       // show time of the last frame done
  double seconds;       // wall time since the first frame
};

// "1:05" or "1:02:03"; "--:--" for a time not known yet.
std::string ClockText(double seconds);

// "[#####-----]  812/4362 frames  27.1 s  41.3 fps  1:26 left"
std::string ProgressBarText(const Progress& p);
// "kestrel: 812/4362 frames, show time 27.1 s, 41.3 fps, 1:26 left"
std::string ProgressLineText(const Progress& p);

struct ProgressMeter {
  int32_t total;
  bool terminal;  // stderr is one: the bar, else the lines
  std::chrono::steady_clock::time_point begin, lastPrint;
  bool printed;
};

void StartProgress(ProgressMeter* meter, int32_t total);
// Prints when due: on a terminal at most every 0.1 s and at the last frame,
// else every 5 s.
void UpdateProgress(ProgressMeter* meter, int32_t done, int32_t showMs);
// Ends the bar's line on a terminal.
void EndProgress(const ProgressMeter& meter);
