/*
 * Implements the transport model. Key presses change the Transport and may return one music
 * command, and NextFrame turns a clock reading into the time to draw. Every seek goes through
 * SeekTransport, which clamps and sets jumped. NextFrame reports jumped as lands and clears it, so
 * each jump lands on exactly one frame.
 */
#include "transport.h"

#include <algorithm>

#include "show_loop.h"

namespace {

int32_t StepOf(DevKey key) {
  switch (key) {
    case DevKey::kBack: return -1000;
    case DevKey::kForward: return 1000;
    case DevKey::kBackFine: return -100;
    case DevKey::kForwardFine: return 100;
    case DevKey::kBackFar: return -10000;
    case DevKey::kForwardFar: return 10000;
    default: return 0;
  }
}

bool LoopActive(const Transport& transport) {
  // A range whose start is not below its end counts as off even while looping is on.
  return transport.looping && transport.loopStart < transport.loopEnd;
}

}  // namespace

TransportCommand SeekTransport(Transport* transport, int64_t ms) {
  // Clamped in 64 bits, so a step past either end, e.g. 500 - 1000, lands on 0 without int32
  // overflow.
  int32_t t = static_cast<int32_t>(std::clamp<int64_t>(ms, 0, kShowEnd));
  transport->time = t;
  transport->jumped = true;
  return {MusicCommand::kSeek, t};
}

void StartTransport(Transport* transport, int32_t start) {
  *transport = Transport{};
  transport->time = std::clamp(start, 0, kShowEnd);
  transport->jumped = true;
  transport->loopEnd = kShowEnd;
}

TransportCommand PressKey(Transport* transport, DevKey key) {
  const TransportCommand none = {MusicCommand::kNone, 0};
  switch (key) {
    case DevKey::kPause:
      transport->paused = !transport->paused;
      // The command carries the current time, so a pause can seek the music to the frame on
      // screen.
      return {transport->paused ? MusicCommand::kPause : MusicCommand::kResume, transport->time};
    case DevKey::kHome: return SeekTransport(transport, 0);
    case DevKey::kScene1:
    case DevKey::kScene2:
    case DevKey::kScene3:
    case DevKey::kScene4:
    case DevKey::kScene5:
    case DevKey::kScene6:
    case DevKey::kScene7: {
      // kScene1 gives 1 and kScene7 gives 7, by the enum's consecutive order.
      int32_t scene = static_cast<int32_t>(key) - static_cast<int32_t>(DevKey::kScene1) + 1;
      return SeekTransport(transport, SceneFirstStart(scene));
    }
    case DevKey::kLoopStart:
      transport->loopStart = transport->time;
      if (transport->loopEnd <= transport->loopStart) transport->loopEnd = kShowEnd;
      return none;
    case DevKey::kLoopEnd:
      transport->loopEnd = transport->time;
      if (transport->loopStart >= transport->loopEnd) transport->loopStart = 0;
      return none;
    case DevKey::kLoopToggle: transport->looping = !transport->looping; return none;
    case DevKey::kHud: transport->hud = !transport->hud; return none;
    // Only the step keys are left here; the sum is taken in int64 before SeekTransport clamps it.
    default: return SeekTransport(transport, int64_t{transport->time} + StepOf(key));
  }
}

TransportFrame NextFrame(Transport* transport, int32_t clockMs) {
  // A paused frame keeps the held time, with no post callback and no command.
  TransportFrame frame = {transport->time, false, !transport->paused, {MusicCommand::kNone, 0}};
  if (!transport->paused) {
    int32_t t = std::clamp(clockMs, 0, kShowEnd);
    // Without a jump the time never goes back: a clock reading a little behind the last frame
    // repeats that frame.
    if (!transport->jumped) t = std::max(t, transport->time);
    // The loop's end is checked before the show's end, so a loop ending at kShowEnd wraps rather
    // than pausing. E.g. loop 14000-15000, clock 15020: the music seeks to 14000 and the frame is
    // drawn there, landing.
    if (LoopActive(*transport) && t >= transport->loopEnd) {
      frame.command = SeekTransport(transport, transport->loopStart);
      t = transport->loopStart;
    } else if (t >= kShowEnd) {
      // The last frame runs no post callback, like a paused one.
      transport->paused = true;
      frame.post = false;
      frame.command = {MusicCommand::kPause, kShowEnd};
    }
    transport->time = frame.time = t;
  }
  // Lands covers jumps made by keys before this call and the loop's seek within it.
  frame.lands = transport->jumped;
  transport->jumped = false;
  return frame;
}
