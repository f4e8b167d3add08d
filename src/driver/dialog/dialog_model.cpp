/*
 * Holds the Config dialog's template as constant tables and keeps its state in a DialogModel that
 * a view drives. DialogInit must come first: it zeroes the model, copies the three marks from the
 * settings and selects the first resolution line. DialogSelect and DialogCommand then change the
 * selection, the marks and the shared ShowSettings directly. DialogCommand or DialogClose set the
 * outcome that tells the view to stop.
 */
#include "dialog_model.h"

#include <strings.h>
#include <cstring>

const DialogFrame kDialogFrame = {"Config", 100, 100, 142, 131};

// Listed in tab order. The drop-down list has no text because its lines come from
// kDialogResolutions; the labels, group box and title have id 0 and no tab stop.
const DialogControl kDialogControls[kDialogControlCount] = {
    {kDefaultPushButton, kDialogGo, "Go!", 5, 111, 50, 14, true},
    {kPushButton, kDialogCancel, "Cancel", 85, 111, 50, 14, true},
    {kDropDownList, kDialogResolution, nullptr, 55, 20, 80, 61, true},
    {kAutoCheckBox, kDialogFullscreen, "Fullscreen", 12, 58, 53, 8, true},
    {kAutoCheckBox, kDialogTrueColor, "True Color", 12, 70, 53, 8, true},
    {kAutoCheckBox, kDialogMusic, "Music", 12, 82, 53, 8, true},
    {kStaticLeft, 0, "Resolution", 10, 22, 36, 8, false},
    {kGroupBox, 0, "Performance", 4, 44, 130, 54, false},
    {kStaticCentre, 0, "Corvane Inc. -  Kestrel", 7, 5, 120, 8, false},
};

const DialogResolution kDialogResolutions[kDialogResolutionCount] = {
    {"640 x 480", 640, 480},
    {"800 x 600", 800, 600},
    {"1024 x 768", 1024, 768},
    {"1280 x 960", 1280, 960},
};

namespace {

// A list box's select-by-text: the first line from `start` on, wrapping
// round, that begins with `prefix` (case ignored); -1 when none does.
int SelectByPrefix(int start, const char* prefix) {
  size_t n = std::strlen(prefix);
  for (int i = 0; i < kDialogResolutionCount; ++i) {
    int line = (start + i) % kDialogResolutionCount;
    if (strncasecmp(kDialogResolutions[line].text, prefix, n) == 0) return line;
  }
  return -1;
}

}  // namespace

void DialogInit(DialogModel* dialog, ShowSettings* settings) {
  *dialog = {};
  dialog->settings = settings;
  dialog->fullscreenMark = settings->fullscreen;
  // Only a depth of exactly 32 sets the True Color mark; 16 or any other depth leaves it clear.
  dialog->trueColorMark = settings->colorDepth == 32;
  dialog->musicMark = settings->musicOn;
  // Always the first line, whatever the width: "640" only begins "640 x 480".
  dialog->selection = SelectByPrefix(0, "640");
  dialog->outcome = kDialogOpen;
}

void DialogSelect(DialogModel* dialog, int line) { dialog->selection = line; }

void DialogCommand(DialogModel* dialog, int id) {
  ShowSettings* s = dialog->settings;
  switch (id) {
    case kDialogFullscreen:
      dialog->fullscreenMark = !dialog->fullscreenMark;
      s->fullscreen = !s->fullscreen;
      break;
    case kDialogTrueColor:
      dialog->trueColorMark = !dialog->trueColorMark;
      // Any depth other than 32 becomes 32, and 32 becomes 16, so the mark and the depth stay in
      // step.
      s->colorDepth = s->colorDepth == 32 ? 16 : 32;
      break;
    case kDialogMusic:
      dialog->musicMark = !dialog->musicMark;
      s->musicOn = !s->musicOn;
      break;
    case kDialogCancel: dialog->outcome = kDialogQuit; break;
    case kDialogGo:
      // A selection of -1 or out of range keeps the old width and height, yet the dialog is still
      // accepted.
      if (dialog->selection >= 0 && dialog->selection < kDialogResolutionCount) {
        s->width = kDialogResolutions[dialog->selection].width;
        s->height = kDialogResolutions[dialog->selection].height;
      }
      dialog->outcome = kDialogAccepted;
      break;
    // Ids with no case, such as kDialogEscape and kDialogResolution, change nothing.
    default: break;
  }
}

void DialogClose(DialogModel* dialog) { dialog->outcome = kDialogQuit; }
