#include "transport_pass.h"

#include "gl.h"
#include "music.h"
#include "show.h"
#include "show_loop.h"
#include "timeline.h"
#include "window.h"

namespace {

int32_t clockStart;
bool clockMusicOn;

void StartTransportClock() {
  StartShowMusic(clockMusicOn);
  SeekMusic(clockStart);
}

}  // namespace

ShowClock TransportClock(int32_t start, bool musicOn) {
  clockStart = start;
  clockMusicOn = musicOn;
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
  demoTime = frame.time;
  if (frame.enter) {
    currentScene = -1;
    frame.enter();
  }
  DrawShowFrame(frame.time);
  return frame;
}

void EndTransportPass(const TransportFrame& frame) {
  SwapWindowBuffers();
  if (frame.post) postTable[frame.time]();
}
