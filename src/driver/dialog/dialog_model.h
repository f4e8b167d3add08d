// dialog_model.h - the "Config" dialog without a toolkit: its template (the
// controls, their texts, places in dialog units and tab order) and the logic
// that the dialog's messages drive. The GTK view builds widgets from the
// template and turns their signals into these messages.
#pragma once

#include <cstdint>

#include "settings.h"

enum DialogControlKind {
  kDefaultPushButton,
  kPushButton,
  kDropDownList,
  kAutoCheckBox,
  kStaticLeft,
  kGroupBox,
  kStaticCentre,
};

struct DialogControl {
  DialogControlKind kind;
  int id;            // 0: none
  const char* text;  // nullptr: none
  int x, y, width, height;
  bool tabStop;
};

struct DialogFrame {
  const char* caption;
  int x, y, width, height;
};

struct DialogResolution {
  const char* text;
  int32_t width, height;
};

constexpr int kDialogGo = 99;
constexpr int kDialogCancel = 98;
constexpr int kDialogResolution = 50;
constexpr int kDialogFullscreen = 71;
constexpr int kDialogTrueColor = 72;
constexpr int kDialogMusic = 73;
// The command Escape sends: the dialog ignores it.
constexpr int kDialogEscape = 2;

constexpr int kDialogControlCount = 9;
constexpr int kDialogResolutionCount = 4;

extern const DialogFrame kDialogFrame;
extern const DialogControl kDialogControls[kDialogControlCount];  // template (tab) order
extern const DialogResolution kDialogResolutions[kDialogResolutionCount];

enum DialogOutcome { kDialogOpen, kDialogAccepted, kDialogQuit };

struct DialogModel {
  ShowSettings* settings;
  bool fullscreenMark, trueColorMark, musicMark;
  int selection;  // line of the resolution list, -1 for none
  DialogOutcome outcome;
};

// WM_INITDIALOG: marks from `settings`, the first resolution line selected.
void DialogInit(DialogModel* dialog, ShowSettings* settings);
// The viewer picks a line of the resolution list (the list keeps it itself).
void DialogSelect(DialogModel* dialog, int line);
// WM_COMMAND: a button click (check boxes toggle their own mark too).
void DialogCommand(DialogModel* dialog, int id);
// WM_CLOSE: the close box or Alt+F4.
void DialogClose(DialogModel* dialog);
