// dialog.h - the "Config" dialog shown before the window opens.
#pragma once

#include "settings.h"

// Edits `settings` and returns true when the viewer pressed "Go!" (or Enter).
// Cancel and the close box end the process with status 0 inside this call.
// Returns false when the dialog cannot be created (no display). `shown`, when
// not null, is called once the dialog is on screen.
bool RunStartupDialog(ShowSettings* settings, void (*shown)());
