// dev_show.h - the maker's mode (--dev): the show in a window, driven by the
// transport's keys (transport.h), with a head-up display (H), the time and
// scene always in the window title, P to write the frame on screen to
// frame_<ms>.png in the current folder, and live reload of data/ (reload.h).
// Escape or the close box ends it; reaching the end pauses there.
#pragma once

#include "options.h"

int RunDevShow(const Options& options);

// RunDevShow in steps, for the bench: one DevPass per frame while it
// returns true.
void StartDevShow(const Options& options);
bool DevPass();
void StopDevShow();
// data/ files looked at again since StartDevShow, loaded or not.
int DevReloads();
