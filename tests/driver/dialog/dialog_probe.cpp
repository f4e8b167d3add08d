// Opens the "Config" dialog on the default settings and prints what it
// returned: "width height depth fullscreen music", or "no dialog" (status 3).
#include <cstdio>

#include "dialog.h"

int main() {
  ShowSettings settings = kDefaultShowSettings;
  if (!RunStartupDialog(&settings, nullptr)) {
    std::puts("no dialog");
    return 3;
  }
  std::printf("%d %d %d %d %d\n", settings.width, settings.height, settings.colorDepth,
              settings.fullscreen, settings.musicOn);
  return 0;
}
