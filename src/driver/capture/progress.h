// progress.h - a capture's progress on stderr: a bar redrawn in place on a
// terminal, otherwise (a log, a pipe) a plain line every few seconds.
#pragma once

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

void StartProgress(int32_t total);
// Prints when due: on a terminal every frame, else every kProgressLineSeconds.
void UpdateProgress(int32_t done, int32_t showMs);
// Ends the bar's line on a terminal.
void EndProgress();
