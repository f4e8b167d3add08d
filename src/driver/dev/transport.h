// transport.h - the maker's mode's pause, seek and loop, as a small model
// apart from SDL, GL and the sound device: keys and clock readings go in;
// the show time to draw, the block to enter afresh and commands for the
// music come out. The driver carries the commands out before the next read.
//
// Times are show milliseconds, always within 0..kShowEnd: a seek clamps, and
// the clock reaching kShowEnd pauses there (the show does not end). Between
// seeks the time never goes back. After any jump the next frame lands on
// the show at its time (show_moment.h): the driver brings the show to just
// before that pass, so the frame and every set-up are those of the show
// played from the start, wherever and in whichever direction it jumps.
// While paused the frame is drawn at the held time every pass without the
// scenes' post callbacks, from the state held when the pause began or the
// jump landed, so the same frame stays on screen (noise included).
//
// Loop: `[` and `]` set its start and end at the current time (a start at or
// after the end moves the end to kShowEnd; an end at or before the start
// moves the start to 0). While looping, a frame at or past the end jumps to
// the start. An empty range (end 0) loops nothing.
#pragma once

#include <cstdint>

#include "timeline.h"

enum class DevKey {
  kPause,
  kBack,  // 1 s
  kForward,
  kBackFine,  // 100 ms
  kForwardFine,
  kBackFar,  // 10 s
  kForwardFar,
  kHome,
  kScene1,  // to kScene7: first start of S1 to S7
  kScene2,
  kScene3,
  kScene4,
  kScene5,
  kScene6,
  kScene7,
  kLoopStart,
  kLoopEnd,
  kLoopToggle,
  kHud,
};

enum class MusicCommand { kNone, kSeek, kPause, kResume };

struct TransportCommand {
  MusicCommand kind;
  int32_t ms;  // for kSeek
};

struct Transport {
  int32_t time;  // show time of the last frame, or where a seek landed
  bool paused;
  bool jumped;  // the next frame enters its block afresh
  bool looping;
  int32_t loopStart, loopEnd;
  bool hud;
};

struct TransportFrame {
  int32_t time;  // demoTime of this pass
  bool lands;    // a jump: the show is brought to its moment at `time` first
  bool post;     // run the post callback after the swap
  TransportCommand command;
};

// Starts at `start` (clamped), playing, with the whole show as loop range.
void StartTransport(Transport* transport, int32_t start);
TransportCommand PressKey(Transport* transport, DevKey key);
// A jump to ms (clamped) from outside the keys, e.g. a seek bar.
TransportCommand SeekTransport(Transport* transport, int64_t ms);
// clockMs: the music clock now (it reads a seek's time right after the seek).
TransportFrame NextFrame(Transport* transport, int32_t clockMs);
