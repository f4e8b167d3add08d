/*
 * Formats a capture's progress and decides when to print it. StartProgress records the frame
 * total, whether stderr is a terminal, and the start time. UpdateProgress then prints either a
 * bar, redrawn over itself with a carriage return and an erase to the end of the line, or a whole
 * line. Printing is throttled by the time since the last print. The rate and time left are the
 * frames done divided by the wall seconds since the start. EndProgress closes the bar's line.
 */
#include "progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBarWidth = 24;
constexpr double kProgressLineSeconds = 5;
constexpr double kBarRedrawSeconds = 0.1;

// Gives 0 before any time has passed, and LeftText then shows "--:--" instead of dividing by zero.
double FramesPerSecond(const Progress& p) { return p.seconds > 0 ? p.done / p.seconds : 0; }

std::string LeftText(const Progress& p) {
  double fps = FramesPerSecond(p);
  return ClockText(fps > 0 ? (p.total - p.done) / fps : -1);
}

}  // namespace

std::string ClockText(double seconds) {
  if (seconds < 0) return "--:--";
  // Rounded to the nearest second: 59.5 s becomes 60, shown as "1:00", and 3725 s as "1:02:05".
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

std::string ProgressBarText(const Progress& p) {
  // Widened to 64 bits before multiplying. For 812 of 4362 frames, 812 * 24 / 4362 = 4 filled
  // cells. A total of 0 gives an empty bar.
  int filled = p.total > 0 ? static_cast<int>(int64_t{p.done} * kBarWidth / p.total) : 0;
  char bar[kBarWidth + 1] = {};
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
  char text[160];
  std::snprintf(text, sizeof text, "[%s] %5d/%d frames  %5.1f s  %5.1f fps  %s left", bar, p.done,
                p.total, p.showMs / 1000.0, FramesPerSecond(p), LeftText(p).c_str());
  return text;
}

std::string ProgressLineText(const Progress& p) {
  char text[160];
  std::snprintf(text, sizeof text, "kestrel: %d/%d frames, show time %.1f s, %.1f fps, %s left",
                p.done, p.total, p.showMs / 1000.0, FramesPerSecond(p), LeftText(p).c_str());
  return text;
}

void StartProgress(ProgressMeter* meter, int32_t total) {
  *meter = ProgressMeter{total, isatty(STDERR_FILENO) == 1, Clock::now(), Clock::now(), false};
}

void UpdateProgress(ProgressMeter* meter, int32_t done, int32_t showMs) {
  Clock::time_point now = Clock::now();
  double sinceLast = std::chrono::duration<double>(now - meter->lastPrint).count();
  bool last = done == meter->total;
  // The last frame is always drawn on a terminal, so the bar ends full whatever the time since the
  // last redraw.
  if (sinceLast < (meter->terminal ? kBarRedrawSeconds : kProgressLineSeconds) && !last) return;
  // Off a terminal the final frame prints no line, even when one is due.
  if (last && !meter->terminal) return;
  Progress p{done, meter->total, showMs, std::chrono::duration<double>(now - meter->begin).count()};
  if (meter->terminal) std::fprintf(stderr, "\r%s\033[K", ProgressBarText(p).c_str());
  else std::fprintf(stderr, "%s\n", ProgressLineText(p).c_str());
  meter->lastPrint = now;
  meter->printed = true;
}

void EndProgress(const ProgressMeter& meter) {
  // The newline is written only if a bar was drawn, so the next message starts on its own line.
  if (meter.terminal && meter.printed) std::fputc('\n', stderr);
}
