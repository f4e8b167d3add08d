#include "dev_show.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "clock.h"
#include "content.h"
#include "gl.h"
#include "hud.h"
#include "music.h"
#include "read_back.h"
#include "reload.h"
#include "settings.h"
#include "show.h"
#include "show_loop.h"
#include "timeline.h"
#include "transport.h"
#include "window.h"

namespace {

constexpr size_t kMessageLines = 4;
constexpr double kRateSmoothing = 0.1;  // weight of the newest frame in the averages

struct DevShow {
  Transport transport;
  int32_t start;
  bool musicOn;
  bool writeFrame;                    // P pressed: write this pass's frame
  std::vector<std::string> messages;  // newest last
  std::string title;
  std::chrono::steady_clock::time_point lastPass;
  double frameMs;  // smoothed time between passes
  int reloads;
};

DevShow dev;

void StartDevClock() {
  StartShowMusic(dev.musicOn);
  SeekMusic(dev.start);
}

ShowClock DevClock() { return ShowClock{StartDevClock, ReadDemoClock, StopMusic, true}; }

void Say(const std::string& line) {
  std::fprintf(stderr, "kestrel: %s\n", line.c_str());
  dev.messages.push_back(line);
  if (dev.messages.size() > kMessageLines) dev.messages.erase(dev.messages.begin());
}

void Carry(TransportCommand command) {
  switch (command.kind) {
    case MusicCommand::kSeek: SeekMusic(command.ms); break;
    case MusicCommand::kPause:
      // Held at the frame on screen, so the resume starts from exactly there.
      PauseMusic(true);
      SeekMusic(command.ms);
      break;
    case MusicCommand::kResume: PauseMusic(false); break;
    case MusicCommand::kNone: break;
  }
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
    WindowProc(event);
    if (event.type != SDL_KEYDOWN) continue;
    DevKey key;
    if (KeyOf(event.key, &key)) Carry(PressKey(&dev.transport, key));
    if (event.key.keysym.sym == SDLK_p && !event.key.repeat) dev.writeFrame = true;
  }
}

std::string Clock(int32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

std::string SceneText(int32_t t) {
  TimelineBlock block = FindTimelineBlock(t);
  char text[64];
  std::snprintf(text, sizeof text, "S%d %s - block %d", block.scene, block.name, block.index);
  return text;
}

std::string StateText() {
  const Transport& tr = dev.transport;
  std::string text = tr.paused ? "paused" : "playing";
  text += tr.looping ? " - loop on " : " - loop off ";
  return text + Clock(tr.loopStart) + "-" + Clock(tr.loopEnd);
}

void UpdateTitle(int32_t t) {
  std::string title = "Kestrel - " + Clock(t) + " - " + SceneText(t) + " - " + StateText();
  if (title == dev.title) return;
  dev.title = title;
  SetWindowTitle(title.c_str());
}

void DrawDevHud(int32_t t) {
  TimelineBlock block = FindTimelineBlock(t);
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.0f fps - %.1f ms", dev.frameMs > 0 ? 1000 / dev.frameMs : 0,
                dev.frameMs);
  std::vector<std::string> lines = {Clock(t) + "  " + SceneText(t),
                                    "block " + Clock(block.start) + "-" + Clock(block.end), rate,
                                    StateText()};
  lines.insert(lines.end(), dev.messages.begin(), dev.messages.end());
  DrawHud(lines, showSettings.width, showSettings.height);
}

void WriteFrame(int32_t t) {
  std::string path = "frame_" + std::to_string(t) + ".png";
  std::string error = WriteImageFile(path, ReadFrame());
  Say(error.empty() ? path + " written" : path + ": " + error);
}

void TimePass() {
  auto now = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(now - dev.lastPass).count();
  dev.frameMs = dev.frameMs > 0 ? dev.frameMs + kRateSmoothing * (ms - dev.frameMs) : ms;
  dev.lastPass = now;
}

}  // namespace

void StartDevShow(const Options& options) {
  dev = DevShow{};
  dev.start = options.start;
  dev.musicOn = showSettings.musicOn;
  StartTransport(&dev.transport, options.start);
  StartShow(DevClock());
  StartReload();
  Say("data from " + ShowDataFolder() + "/: changed images reload at once");
  dev.lastPass = std::chrono::steady_clock::now();
}

bool DevPass() {
  PumpDevEvents();
  for (const std::string& line : ReloadChangedData()) {
    Say(line);
    ++dev.reloads;
  }
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  TransportFrame frame = NextFrame(&dev.transport, ReadDemoClock());
  Carry(frame.command);
  int32_t t = frame.time;
  demoTime = t;
  if (frame.enter) {
    currentScene = -1;
    frame.enter();
  }
  DrawShowFrame(t);
  if (dev.transport.hud) DrawDevHud(t);
  if (dev.writeFrame) WriteFrame(t);
  dev.writeFrame = false;
  SwapWindowBuffers();
  if (frame.post) postTable[t]();
  UpdateTitle(t);
  TimePass();
  return emkWindow.running;
}

int DevReloads() { return dev.reloads; }

void StopDevShow() {
  StopReload();
  StopShow(DevClock());
}

int RunDevShow(const Options& options) {
  StartDevShow(options);
  while (DevPass()) {
  }
  StopDevShow();
  return 0;
}
