// player_web.cpp - the page's player. Go! (or "Play again") waits for the
// data, starts the show as the desktop starts it (StartShow) and then runs
// one transport pass per animation frame; the show ends with Escape (or
// leaving full screen by the browser's own means) or at its end, and is
// stopped as on the desktop (StopShow). player.js draws the controls and
// hands keys, seeks and the page's visibility in through the Kestrel*
// functions below; each pass hands the state back to it.
#include "player_web.h"

#include <emscripten/emscripten.h>

#include <cstring>

#include "dialog_web.h"
#include "hud.h"
#include "preload.h"
#include "random.h"
#include "settings.h"
#include "show.h"
#include "show_loop.h"
#include "show_moment.h"
#include "show_time.h"
#include "timeline.h"
#include "transport_pass.h"
#include "web/music_web.h"
#include "window.h"

namespace {

enum class Stage { kDialog, kWaiting, kShow, kEnded };

struct Player {
  Stage stage;
  bool dataIn;
  int32_t start;     // where the next show starts
  std::string note;  // said when the next show starts
  Transport transport;
  ShowClock clock;
  PassRate rate;
  bool hiddenPause;  // paused because the page was hidden
  uint32_t seed;     // the random numbers every show starts from, so Play again replays it
};

Player player;

// The bodies are JavaScript, which the C++ formatter breaks.
// clang-format off
EM_JS(void, PageSetShowEnd, (int ms), { Module.kestrelPlayer.setShowEnd(ms); });

EM_JS(void, PageAddBlock, (int start, int end, int scene, const char* name), {
  Module.kestrelPlayer.addBlock(start, end, scene, UTF8ToString(name));
});

EM_JS(void, PageMessage, (const char* text), { Module.kestrelMessage(UTF8ToString(text)); });

// Inside the Go! click: the stage, full screen, and the loading screen when not ready.
EM_JS(void, PageEnterPlayer, (int width, int height, bool fullscreen, bool musicOn, bool ready), {
  Module.kestrelPlayer.enter(width, height, fullscreen, musicOn, ready);
});

EM_JS(void, PageShowStarted, (bool musicOn, const char* note), {
  Module.kestrelPlayer.started(musicOn, UTF8ToString(note));
});

EM_JS(void, PageShowState, (int ms, bool paused, bool looping, int loopStart, int loopEnd,
                            double frameMs, int scene), {
  Module.kestrelPlayer.state(ms, paused, looping, loopStart, loopEnd, frameMs, scene);
});

EM_JS(void, PageShowEnded, (), { Module.kestrelPlayer.ended(); });

EM_JS(void, PageDownloadFrame, (int ms), { Module.kestrelPlayer.downloadFrame(ms); });
// clang-format on

bool Ready() { return player.dataIn && (!showSettings.musicOn || WebMusicSettled()); }

void StartPlayerShow() {
  SeedRandom(player.seed);
  StartTransport(&player.transport, player.start);
  // The checkpoints come one per frame as the show plays: made at Go!, they
  // would hold its first frame back for a whole replay of the show.
  player.clock = TransportClock(player.start, showSettings.musicOn, false);
  player.hiddenPause = false;
  StartShow(player.clock);
  StartPassRate(&player.rate);
  player.stage = Stage::kShow;
  PageShowStarted(showSettings.musicOn, player.note.c_str());
  player.note.clear();
}

void EndPlayerShow() {
  emscripten_cancel_main_loop();
  StopShow(player.clock);
  player.stage = Stage::kEnded;
  PageShowEnded();
}

void PagePass() {
  if (player.stage == Stage::kWaiting && Ready()) StartPlayerShow();
  if (player.stage != Stage::kShow) return;
  TransportFrame frame = BeginTransportPass(&player.transport, player.clock.read());
  if (player.transport.hud)
    DrawHud(HudLines(player.transport, frame.time, player.rate.frameMs), showSettings.width,
            showSettings.height);
  EndTransportPass(frame);
  MakeNextShowCheckpoint();
  NotePass(&player.rate);
  const Transport& tr = player.transport;
  PageShowState(frame.time, tr.paused, tr.looping, tr.loopStart, tr.loopEnd, player.rate.frameMs,
                currentScene);
  bool reachedEnd = frame.command.kind == MusicCommand::kPause && frame.time == kShowEnd;
  if (!emkWindow.running || reachedEnd) EndPlayerShow();
}

// Inside the click (Go! or Play again), which lets the page start sound and full screen.
void Begin() {
  ResumeWebMusic();
  bool ready = Ready();
  PageEnterPlayer(showSettings.width, showSettings.height, showSettings.fullscreen,
                  showSettings.musicOn, ready);
  player.stage = Stage::kWaiting;
  if (ready) StartPlayerShow();
  emscripten_set_main_loop(PagePass, 0, false);
}

void OnDialogClosed(bool go) {
  if (go) return Begin();
  PageMessage("Cancelled. Reload the page to see the show.");
}

struct PageKey {
  const char* key;  // KeyboardEvent.key, or .code for the digits (Shift does not change them)
  DevKey plain, shifted;
  bool repeats;  // a held key scrubs; toggles ignore the repeat
};

constexpr PageKey kPageKeys[] = {
    {"ArrowLeft", DevKey::kBack, DevKey::kBackFine, true},
    {"ArrowRight", DevKey::kForward, DevKey::kForwardFine, true},
    {"PageUp", DevKey::kBackFar, DevKey::kBackFar, true},
    {"PageDown", DevKey::kForwardFar, DevKey::kForwardFar, true},
    {" ", DevKey::kPause, DevKey::kPause, false},
    {"Home", DevKey::kHome, DevKey::kHome, false},
    {"[", DevKey::kLoopStart, DevKey::kLoopStart, false},
    {"]", DevKey::kLoopEnd, DevKey::kLoopEnd, false},
    {"l", DevKey::kLoopToggle, DevKey::kLoopToggle, false},
    {"L", DevKey::kLoopToggle, DevKey::kLoopToggle, false},
    {"h", DevKey::kHud, DevKey::kHud, false},
    {"H", DevKey::kHud, DevKey::kHud, false},
    {"Digit1", DevKey::kScene1, DevKey::kScene1, false},
    {"Digit2", DevKey::kScene2, DevKey::kScene2, false},
    {"Digit3", DevKey::kScene3, DevKey::kScene3, false},
    {"Digit4", DevKey::kScene4, DevKey::kScene4, false},
    {"Digit5", DevKey::kScene5, DevKey::kScene5, false},
    {"Digit6", DevKey::kScene6, DevKey::kScene6, false},
    {"Digit7", DevKey::kScene7, DevKey::kScene7, false},
};

}  // namespace

// player.js's entries. A key is the event's key and code; true when the show took it.
extern "C" EMSCRIPTEN_KEEPALIVE bool KestrelPlayerKey(const char* key, const char* code, bool shift,
                                                      bool repeat) {
  if (player.stage != Stage::kShow) return false;
  if (!repeat && (std::strcmp(key, "p") == 0 || std::strcmp(key, "P") == 0)) {
    PageDownloadFrame(player.transport.time);
    return true;
  }
  for (const PageKey& k : kPageKeys) {
    if (std::strcmp(k.key, key) != 0 && std::strcmp(k.key, code) != 0) continue;
    if (repeat && !k.repeats) return true;
    CarryTransportCommand(PressKey(&player.transport, shift ? k.shifted : k.plain));
    return true;
  }
  return false;
}

extern "C" EMSCRIPTEN_KEEPALIVE void KestrelPlayerSeek(int ms) {
  if (player.stage == Stage::kShow) CarryTransportCommand(SeekTransport(&player.transport, ms));
}

// Hidden, the browser stops animation frames but not sound: the show and the
// music pause together, and play on together when the page is seen again.
extern "C" EMSCRIPTEN_KEEPALIVE void KestrelPlayerHidden(bool hidden) {
  if (player.stage != Stage::kShow) return;
  if (hidden && !player.transport.paused) {
    CarryTransportCommand(PressKey(&player.transport, DevKey::kPause));
    player.hiddenPause = true;
  } else if (!hidden && player.hiddenPause) {
    player.hiddenPause = false;
    if (player.transport.paused) CarryTransportCommand(PressKey(&player.transport, DevKey::kPause));
  }
}

// Full screen left by the browser's own means: that is Escape there.
extern "C" EMSCRIPTEN_KEEPALIVE void KestrelPlayerEnd() {
  if (player.stage == Stage::kShow) emkWindow.running = false;
}

extern "C" EMSCRIPTEN_KEEPALIVE void KestrelPlayAgain() {
  if (player.stage != Stage::kEnded) return;
  player.start = 0;
  Begin();
}

// "m:ss.mmm", as a link to a moment carries it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* KestrelShowTimeText(int ms) {
  static std::string text;
  text = ShowTimeText(ms);
  return text.c_str();
}

void OpenPlayer(int32_t start, const std::string& note, bool noDialog) {
  player = Player{};
  player.start = start;
  player.note = note;
  player.seed = RandomState();
  PageSetShowEnd(kShowEnd);
  for (int32_t blockStart : BlockStarts()) {
    TimelineBlock block = FindTimelineBlock(blockStart);
    PageAddBlock(block.start, block.end, block.scene, block.name);
  }
  if (noDialog) return Begin();
  OpenStartupDialog(&showSettings, OnDialogClosed);
}

// As on the desktop, the images load while the viewer chooses.
void PlayerDataArrived() {
  player.dataIn = true;
  StartPreload();
}
