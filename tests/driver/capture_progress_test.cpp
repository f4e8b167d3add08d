/*
 * Checks the text forms of playback progress: ClockText turns seconds into m:ss or h:mm:ss, and
 * the bar and line forms report frames, show time, rate and time left.
 */
#include <gtest/gtest.h>

#include "progress.h"

namespace {

TEST(Progress, ClockText) {
  // Seconds round to the nearest whole one (59.6 gives 1:00), a negative value gives dashes, and
  // from 3600 up an hour field appears (3723 gives 1:02:03).
  const std::pair<double, const char*> cases[] = {{-1, "--:--"},   {0, "0:00"},
                                                  {59.4, "0:59"},  {59.6, "1:00"},
                                                  {3599, "59:59"}, {3723, "1:02:03"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(ClockText(seconds), text) << seconds;
}

TEST(Progress, BarAndLine) {
  Progress p = {812, 4362, 27067, 20};  // 40.6 frames a second, 87.4 s to go
  EXPECT_EQ(ProgressBarText(p),
            "[####--------------------]   812/4362 frames   27.1 s   40.6 fps  1:27 left");
  EXPECT_EQ(ProgressLineText(p), "kestrel: 812/4362 frames, show time 27.1 s, 40.6 fps, 1:27 left");
  Progress start = {0, 4362, 0, 0};
  EXPECT_EQ(ProgressLineText(start),
            "kestrel: 0/4362 frames, show time 0.0 s, 0.0 fps, --:-- left");
  Progress done = {4362, 4362, 145367, 100};
  EXPECT_EQ(ProgressBarText(done).substr(0, 26), "[########################]");
}

}  // namespace
