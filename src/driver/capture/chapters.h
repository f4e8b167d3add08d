// chapters.h - the chapters of a capture: one where each scene starts inside
// the captured range, named as the page's seek bar names the scene ("S2
// spindle"), the names taken from the show's schedule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Chapter {
  int32_t start, end;  // ms from the video's start
  std::string title;
};

// The chapters of a capture of show times [start, end): the first at 0 for
// the scene running at start, then one at each change of scene before end.
std::vector<Chapter> CaptureChapters(int32_t start, int32_t end);

// ffmpeg's metadata file holding the chapters.
std::string ChapterMetadata(const std::vector<Chapter>& chapters);

// "m:ss title" lines, the form video sites read chapters from in a description.
std::string ChapterLines(const std::vector<Chapter>& chapters);
