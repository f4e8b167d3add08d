#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "run_command.h"

namespace {

// The real GTK dialog on a virtual X server, driven by keys as a viewer would.
TEST(DialogView, KeysUnderXvfb) {
  ASSERT_EQ(RunCommand("command -v xvfb-run xdotool >/dev/null").status, 0)
      << "needs xvfb and xdotool (scripts/install-deps.sh test)";
  struct Case {
    const char* keys;
    const char* out;  // what the probe prints: nothing when the process ended
  };
  // Tab order: Go!, Cancel, resolution list, Fullscreen, True Color, Music.
  const Case cases[] = {
      {"Escape Return", "640 480 32 1 1\n"},                   // Escape does not close it
      {"Tab Tab Down Down Down Return", "1280 960 32 1 1\n"},  // Enter on the list is Go!
      {"Tab Tab Tab Tab space Tab space Return", "640 480 16 1 0\n"},
      {"Tab Return", ""},  // Cancel ends the process, status 0
  };
  // Parallel test runs each look for a free display from a different number.
  // -noreset: the server would otherwise reset when one probe's last client
  // leaves, and the next probe could find no display while it does.
  std::string command = "timeout 120 xvfb-run -a -n " + std::to_string(100 + getpid() % 400 * 10) +
                        " -s '-screen 0 800x600x24 -noreset' " DIALOG_KEYS " " DIALOG_PROBE;
  std::string expected;
  for (const Case& c : cases) {
    command += std::string(" '") + c.keys + "'";
    expected += std::string(c.out) + "exit 0\n";
  }
  CommandOutcome run = RunCommand(command);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
}

TEST(DialogView, NoDisplayNoDialog) {
  CommandOutcome run = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " DIALOG_PROBE);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "no dialog\n");
}

}  // namespace
