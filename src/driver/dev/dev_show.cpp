/*
 * Runs the maker's mode as a loop of passes over one file-wide DevShow and its clock. Each pass
 * drains SDL events into transport keys, reloads changed data and draws the transport's frame,
 * adding the HUD and a frame capture when asked. It then presents the frame and refreshes the
 * title and pass rate. StartDevShow must come before the first DevPass and StopDevShow after the
 * last, the order RunDevShow keeps. Messages go both to stderr and to a short list the HUD shows.
 */
#include "dev_show.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "clock.h"
#include "content.h"
#include "hud.h"
#include "read_back.h"
#include "reload.h"
#include "settings.h"
#include "show_loop.h"
#include "show_time.h"
#include "transport.h"
#include "transport_pass.h"
#include "window.h"

namespace {

// Only the newest four messages stay on the HUD; older ones remain on stderr alone.
constexpr size_t kMessageLines = 4;

struct DevShow {
  Transport transport;
  bool writeFrame;                    // P pressed: write this pass's frame
  std::vector<std::string> messages;  // newest last
  std::string title;
  PassRate rate;
  int reloads;
};

DevShow dev;
ShowClock devClock;

void Say(const std::string& line) {
  std::fprintf(stderr, "kestrel: %s\n", line.c_str());
  dev.messages.push_back(line);
  // After each push at most one line is over the limit, and dropping the front keeps the newest
  // last.
  if (dev.messages.size() > kMessageLines) dev.messages.erase(dev.messages.begin());
}

// Toggles ignore the keyboard's repeat; seeks follow it, so a held key scrubs.
bool KeyOf(const SDL_KeyboardEvent& key, DevKey* out) {
  bool shift = key.keysym.mod & KMOD_SHIFT;
  bool repeat = key.repeat != 0;
  switch (key.keysym.sym) {
    case SDLK_LEFT: *out = shift ? DevKey::kBackFine : DevKey::kBack; return true;
    case SDLK_RIGHT: *out = shift ? DevKey::kForwardFine : DevKey::kForward; return true;
    case SDLK_PAGEUP: *out = DevKey::kBackFar; return true;
    case SDLK_PAGEDOWN: *out = DevKey::kForwardFar; return true;
    default: break;
  }
  if (repeat) return false;
  switch (key.keysym.sym) {
    case SDLK_SPACE: *out = DevKey::kPause; return true;
    case SDLK_HOME: *out = DevKey::kHome; return true;
    case SDLK_LEFTBRACKET: *out = DevKey::kLoopStart; return true;
    case SDLK_RIGHTBRACKET: *out = DevKey::kLoopEnd; return true;
    case SDLK_l: *out = DevKey::kLoopToggle; return true;
    case SDLK_h: *out = DevKey::kHud; return true;
    default: break;
  }
  SDL_Keycode sym = key.keysym.sym;
  if (sym >= SDLK_1 && sym <= SDLK_7) {
    *out = static_cast<DevKey>(static_cast<int>(DevKey::kScene1) + (sym - SDLK_1));
    return true;
  }
  return false;
}

// Every pending event: keys come in bursts while scrubbing.
void PumpDevEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Every event, keys included, goes to WindowProc before any key is mapped.
    WindowProc(event);
    if (event.type != SDL_KEYDOWN) continue;
    DevKey key;
    // Each command is carried out on the music at once, so a burst of seeks leaves the music at
    // the last one before the pass reads the clock.
    if (KeyOf(event.key, &key)) CarryTransportCommand(PressKey(&dev.transport, key));
    // P is checked apart from KeyOf and ignores repeat, so holding it asks for one frame.
    if (event.key.keysym.sym == SDLK_p && !event.key.repeat) dev.writeFrame = true;
  }
}

void UpdateTitle(int32_t t) {
  std::string title = "Kestrel - " + ShowTimeText(t) + " - " + SceneText(t) + " - " +
                      TransportStateText(dev.transport);
  // The window title is set only when its text changes, not on every pass.
  if (title == dev.title) return;
  dev.title = title;
  SetWindowTitle(title.c_str());
}

void DrawDevHud(int32_t t) {
  std::vector<std::string> lines = HudLines(dev.transport, t, dev.rate.frameMs);
  lines.insert(lines.end(), dev.messages.begin(), dev.messages.end());
  DrawHud(lines, showSettings.width, showSettings.height);
}

void WriteFrame(int32_t t) {
  // Named by show time in milliseconds, e.g. frame_68511.png.
  std::string path = "frame_" + std::to_string(t) + ".png";
  std::string error = WriteImageFile(path, ReadFrame());
  Say(error.empty() ? path + " written" : path + ": " + error);
}

}  // namespace

void StartDevShow(const Options& options) {
  // Resetting the whole struct lets the bench start again after StopDevShow with zero reloads and
  // no old messages.
  dev = DevShow{};
  StartTransport(&dev.transport, options.start);
  devClock = TransportClock(options.start, showSettings.musicOn, true);
  StartShow(devClock);
  StartReload();
  Say("data from " + ShowDataFolder() + "/: changed images reload at once");
  StartPassRate(&dev.rate);
}

bool DevPass() {
  PumpDevEvents();
  for (const std::string& line : ReloadChangedData()) {
    Say(line);
    ++dev.reloads;
  }
  // The clock is read after events and reloads, so seeks carried out above show in this pass's
  // reading.
  TransportFrame frame = BeginTransportPass(&dev.transport, devClock.read());
  int32_t t = frame.time;
  if (dev.transport.hud) DrawDevHud(t);
  // The frame is read after the HUD is drawn, so the image holds the HUD when it is shown.
  if (dev.writeFrame) WriteFrame(t);
  // Cleared even when nothing was written, so one press writes once.
  dev.writeFrame = false;
  EndTransportPass(frame);
  UpdateTitle(t);
  NotePass(&dev.rate);
  // The loop ends when the window stops running.
  return emkWindow.running;
}

int DevReloads() { return dev.reloads; }

void StopDevShow() {
  StopReload();
  StopShow(devClock);
}

int RunDevShow(const Options& options) {
  StartDevShow(options);
  while (DevPass()) {
  }
  StopDevShow();
  return 0;
}
