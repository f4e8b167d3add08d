// window_status.cpp - the report's text for each way opening the window fails,
// the same on the desktop and in a browser.
#include "window.h"

const char* WindowStatusText(WindowStatus status) {
  switch (status) {
    case kWindowOpen: break;
    case kWindowNoVideo: return "Could not register emkWindow!";
    case kWindowModeNotOffered: return "Screen resolution is not supported by your gfx card!";
    case kWindowNotCreated: return "Could not create emkWindow!";
    case kWindowNoContext: return "Could not initialise emkWindow!";
  }
  return "";
}
