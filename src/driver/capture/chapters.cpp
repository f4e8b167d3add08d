/*
 * Turns the show's timeline blocks into a capture's chapters, starting a new one each time the
 * scene changes inside the captured range. Times are in ms from the capture's start. The chapters
 * are written out both as an ffmpeg metadata file and as "m:ss title" lines for a description.
 */
#include "chapters.h"

#include <cstdio>

#include "timeline.h"

namespace {

std::string SceneTitle(const TimelineBlock& block) {
  std::string title = "S";
  title += std::to_string(block.scene);
  title += ' ';
  title += block.name;
  return title;
}

// ffmpeg's metadata files give '=', ';', '#', '\' and line ends a meaning.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A backslash goes before each special character: "a=b" becomes "a\=b".
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<Chapter> CaptureChapters(int32_t start, int32_t end) {
  std::vector<Chapter> chapters;
  // An empty or reversed range yields no chapters.
  if (start >= end) return chapters;
  TimelineBlock first = FindTimelineBlock(start);
  chapters.push_back({0, end - start, SceneTitle(first)});
  int32_t scene = first.scene;
  for (int32_t s : BlockStarts()) {
    // Blocks starting at or before start are covered by the first chapter, and those at or after
    // end are outside the capture.
    if (s <= start || s >= end) continue;
    TimelineBlock block = FindTimelineBlock(s);
    // Consecutive blocks of the same scene do not split a chapter.
    if (block.scene == scene) continue;
    scene = block.scene;
    // Each new chapter closes the previous one at its own start, and the last chapter keeps end -
    // start as its end.
    chapters.back().end = s - start;
    chapters.push_back({s - start, end - start, SceneTitle(block)});
  }
  return chapters;
}

std::string ChapterMetadata(const std::vector<Chapter>& chapters) {
  std::string text = ";FFMETADATA1\n";
  for (const Chapter& c : chapters) {
    text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=";
    text += std::to_string(c.start);
    text += "\nEND=";
    text += std::to_string(c.end);
    text += "\ntitle=";
    text += Escaped(c.title);
    text += '\n';
  }
  return text;
}

std::string ChapterLines(const std::vector<Chapter>& chapters) {
  std::string text;
  for (const Chapter& c : chapters) {
    char time[16];
    // Minutes do not wrap at the hour: 125000 ms gives "2:05" and 3700000 ms gives "61:40".
    std::snprintf(time, sizeof time, "%d:%02d", c.start / 60000, c.start / 1000 % 60);
    text += time;
    text += ' ';
    text += c.title;
    text += '\n';
  }
  return text;
}
