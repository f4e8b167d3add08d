/*
 * Binds the transport to the show. TransportClock keeps its parameters in file-wide state for the
 * clock's start callback. Each pass clears the frame, advances the transport and carries out its
 * music command, and replays the show on a landing. It then saves or restores a held ShowState
 * before drawing. BeginTransportPass and EndTransportPass come in pairs, with overlays drawn
 * between them.
 */
#include "transport_pass.h"

#include "gl.h"
#include "music.h"
#include "show.h"
#include "show_loop.h"
#include "show_moment.h"
#include "show_state.h"
#include "timeline.h"
#include "window.h"

namespace {

int32_t clockStart;
bool clockMusicOn;
bool clockCheckpointsFirst;
ShowState held;
bool holding;

void StartTransportClock() {
  if (clockCheckpointsFirst) MakeShowCheckpoints();
  StartShowMusic(clockMusicOn);
  // The music is sought to the start only after it has been started.
  SeekMusic(clockStart);
}

}  // namespace

ShowClock TransportClock(int32_t start, bool musicOn, bool checkpointsFirst) {
  clockStart = start;
  clockMusicOn = musicOn;
  clockCheckpointsFirst = checkpointsFirst;
  holding = false;
  return ShowClock{StartTransportClock, ReadDemoClock, StopMusic, true};
}

void CarryTransportCommand(TransportCommand command) {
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

TransportFrame BeginTransportPass(Transport* transport, int32_t clockMs) {
  PlacePicture();
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  TransportFrame frame = NextFrame(transport, clockMs);
  CarryTransportCommand(frame.command);
  // The replay runs before any state is saved, so a landing while paused holds the replayed state.
  if (frame.lands) ReplayShowUpTo(frame.time);
  // Held: every paused pass starts from the state its first one found.
  if (frame.post) {
    holding = false;
  } else if (holding && !frame.lands) {
    RestoreShowState(held);
  } else {
    SaveShowState(&held);
    holding = true;
  }
  // Set after any restore and before drawing, so the draw sees this pass's time.
  demoTime = frame.time;
  DrawShowFrame(frame.time);
  return frame;
}

void EndTransportPass(const TransportFrame& frame) {
  SwapWindowBuffers();
  // postTable is indexed by show time; only playing frames run it, after the swap.
  if (frame.post) postTable[frame.time]();
}
