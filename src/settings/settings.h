// settings.h - the start-up settings the dialog edits and the window, loading
// screen and music read. A room of its own below both the driver and the
// dialog, so the dialog needs nothing of the driver.
#pragma once

#include <cstdint>

struct ShowSettings {
  int32_t width;
  int32_t height;
  int32_t colorDepth;  // 16 or 32
  bool fullscreen;
  bool musicOn;
};

constexpr ShowSettings kDefaultShowSettings = {640, 480, 32, true, true};

extern ShowSettings showSettings;
