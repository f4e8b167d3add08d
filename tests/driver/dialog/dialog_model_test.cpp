/*
 * Runs the startup dialog's model with no window, one table row per case. Each case starts from a
 * ShowSettings, calls DialogInit, and feeds its steps to DialogCommand, DialogSelect or
 * DialogClose. It then checks the final settings and the outcome. After every step it also checks
 * that the three check marks match the settings the model writes through its pointer. In the
 * expected values, toggles reach the settings at once, while a picked size reaches them only when
 * Go! is accepted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dialog_model.h"

namespace {

// One message to the dialog: a click or key (command id), a line picked in
// the resolution list, or the close box.
struct Step {
  // The kind picks which of the three Dialog functions gets `value`; kClose ignores it.
  enum Kind { kCommand, kSelect, kClose } kind;
  int value;
};

Step Click(int id) { return {Step::kCommand, id}; }
Step Pick(int line) { return {Step::kSelect, line}; }
const Step kEnter = Click(kDialogGo);  // Enter presses the default button
const Step kEscape = Click(kDialogEscape);
const Step kCloseBox = {Step::kClose, 0};

struct Case {
  const char* name;
  ShowSettings start;
  std::vector<Step> steps;
  ShowSettings end;
  DialogOutcome outcome;
};

TEST(DialogModel, Messages) {
  const ShowSettings d = kDefaultShowSettings;
  // The width is not a line of the list, the depth is neither 16 nor 32, and both flags are off,
  // so the last cases can show how the list and the True Color mark treat such a start.
  const ShowSettings odd = {1024, 768, 24, false, false};
  // The "close box" row keeps music off after quitting, while "Cancel" drops Pick(2): a toggle
  // lands in the settings immediately, but a size lands only on Go!.
  const Case cases[] = {
      {"Go! untouched", d, {Click(kDialogGo)}, {640, 480, 32, true, true}, kDialogAccepted},
      {"True Color off",
       d,
       {Click(kDialogTrueColor), Click(kDialogGo)},
       {640, 480, 16, true, true},
       kDialogAccepted},
      {"True Color off and on",
       d,
       {Click(kDialogTrueColor), Click(kDialogTrueColor), kEnter},
       {640, 480, 32, true, true},
       kDialogAccepted},
      {"1280 x 960 and Enter", d, {Pick(3), kEnter}, {1280, 960, 32, true, true}, kDialogAccepted},
      {"800 x 600, windowed, silent",
       d,
       {Pick(1), Click(kDialogFullscreen), Click(kDialogMusic), kEnter},
       {800, 600, 32, false, false},
       kDialogAccepted},
      {"a later pick wins",
       d,
       {Pick(2), Pick(0), kEnter},
       {640, 480, 32, true, true},
       kDialogAccepted},
      {"Escape stays open", d, {kEscape}, d, kDialogOpen},
      {"Escape then Go!", d, {kEscape, kEnter}, d, kDialogAccepted},
      {"close box", d, {Click(kDialogMusic), kCloseBox}, {640, 480, 32, true, false}, kDialogQuit},
      {"Cancel", d, {Pick(2), Click(kDialogCancel)}, d, kDialogQuit},
      {"unknown command", d, {Click(1234), Click(0)}, d, kDialogOpen},
      // The list starts on "640 x 480" whatever the width; Go! then sets it.
      {"first line whatever the width",
       odd,
       {kEnter},
       {640, 480, 24, false, false},
       kDialogAccepted},
      {"no line leaves the size", odd, {Pick(-1), kEnter}, odd, kDialogAccepted},
      {"a line past the list leaves the size", odd, {Pick(4), kEnter}, odd, kDialogAccepted},
      // Any depth but 32 shows unchecked; a click makes it 32.
      {"odd depth",
       odd,
       {Click(kDialogTrueColor), kEnter},
       {640, 480, 32, false, false},
       kDialogAccepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowSettings s = c.start;
    DialogModel dialog;
    // The model keeps `&s` and writes through it, which is why every check below reads `s` rather
    // than the case's values.
    DialogInit(&dialog, &s);
    // The selection starts at the first line even for the "odd" start, whose 1024 width has no
    // line.
    EXPECT_EQ(dialog.selection, 0);
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kCommand: DialogCommand(&dialog, step.value); break;
        case Step::kSelect: DialogSelect(&dialog, step.value); break;
        case Step::kClose: DialogClose(&dialog); break;
      }
      // Each check mark shows its setting at every step.
      EXPECT_EQ(dialog.fullscreenMark, s.fullscreen);
      // The mark compares the depth with 32, so a depth of 16 or 24 both show unchecked.
      EXPECT_EQ(dialog.trueColorMark, s.colorDepth == 32);
      EXPECT_EQ(dialog.musicMark, s.musicOn);
    }
    // The outcome is checked only after the last step; kDialogOpen means no step ended the dialog.
    EXPECT_EQ(dialog.outcome, c.outcome);
    EXPECT_EQ(s.width, c.end.width);
    EXPECT_EQ(s.height, c.end.height);
    EXPECT_EQ(s.colorDepth, c.end.colorDepth);
    EXPECT_EQ(s.fullscreen, c.end.fullscreen);
    EXPECT_EQ(s.musicOn, c.end.musicOn);
  }
}

}  // namespace
