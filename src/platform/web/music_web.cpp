// music_web.cpp - the track through the browser's Web Audio: the browser
// decodes the MP3 (read from the preloaded file system) and plays it; its
// play position gives the DemoClock the audio positions the desktop's audio
// callback gives it, with the same smoothing.
//
// Decoding starts as early as PrepareWebMusic is called (while the dialog is
// open) and takes a moment; a track still decoding when the show starts joins
// in at the clock's position when it is ready. Browsers let a page make sound
// only after a user gesture: ResumeWebMusic belongs in the "Go!" click. With
// music off, no Web Audio or a track the browser cannot decode, the clock is
// the steady clock, as without an audio device on the desktop.
#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstdio>

#include "music.h"
#include "music_clock.h"
#include "web/music_web.h"

namespace {

constexpr int32_t kFileNotFound = 9;
constexpr int32_t kErrorLoading = 11;

struct WebMusic {
  bool started;
  double lastPositionMs;
  DemoClock clock;
};

WebMusic music;

int64_t NowNs() { return static_cast<int64_t>(emscripten_get_now() * 1e6); }

// Module.kestrelMusic: the context, the decoded buffer, the playing source,
// and when it started (context time) at which track position (s).
// The bodies are JavaScript, which the C++ formatter breaks (!== into != =).
// clang-format off
EM_JS(void, DecodeTrack, (const char* path), {
  var AudioContextType = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextType || Module.kestrelMusic) return;
  var music = {context: new AudioContextType(), buffer: null, source: null, wanted: false,
               startedAt: 0, offset: 0, startWall: 0};
  Module.kestrelMusic = music;
  var bytes = FS.readFile(UTF8ToString(path));
  music.context.decodeAudioData(bytes.buffer.slice(bytes.byteOffset,
                                                   bytes.byteOffset + bytes.byteLength),
    function(buffer) {
      music.buffer = buffer;
      if (music.wanted) Module.kestrelMusicPlay((performance.now() - music.startWall) / 1000);
    },
    function(error) { console.warn('kestrel: the browser cannot decode the music; it plays silently'); });
  Module.kestrelMusicPlay = function(offset) {
    if (!music.buffer || music.source || offset >= music.buffer.duration) return;
    music.source = music.context.createBufferSource();
    music.source.buffer = music.buffer;
    music.source.connect(music.context.destination);
    music.startedAt = music.context.currentTime;
    music.offset = offset;
    music.source.start(0, offset);
  };
});

EM_JS(void, ResumeContext, (), {
  if (Module.kestrelMusic) Module.kestrelMusic.context.resume();
});

EM_JS(void, PlayTrack, (), {
  var music = Module.kestrelMusic;
  if (!music) return;
  music.wanted = true;
  music.startWall = performance.now();
  Module.kestrelMusicPlay(0);
});

// Milliseconds into the track now playing, or -1 while nothing plays.
EM_JS(double, TrackPosition, (), {
  var music = Module.kestrelMusic;
  if (!music || !music.source || music.context.state !== 'running') return -1;
  return (music.offset + music.context.currentTime - music.startedAt) * 1000;
});

EM_JS(void, StopTrack, (), {
  var music = Module.kestrelMusic;
  if (!music) return;
  music.wanted = false;
  if (music.source) music.source.stop();
  music.source = null;
});
// clang-format on

}  // namespace

void PrepareWebMusic(const char* fileName) { DecodeTrack(fileName); }

void ResumeWebMusic() { ResumeContext(); }

int32_t PlayMusic(const char* fileName, bool musicOn) {
  FILE* file = std::fopen(fileName, "rb");
  if (!file) return errno == ENOENT ? kFileNotFound : kErrorLoading;
  std::fclose(file);
  StartDemoClock(&music.clock, NowNs());
  music.lastPositionMs = -1;
  music.started = true;
  if (musicOn) {
    PrepareWebMusic(fileName);
    PlayTrack();
  }
  return 0;
}

// The context's time moves in steps of its render quantum; each new value is
// one audio position, as each callback is on the desktop.
int32_t ReadDemoClock() {
  if (!music.started) return 0;
  int64_t now = NowNs();
  double position = TrackPosition();
  if (position >= 0 && position != music.lastPositionMs) {
    NoteAudioPosition(&music.clock, position, now);
    music.lastPositionMs = position;
  }
  return ReadClock(&music.clock, now);
}

void StopMusic() {
  StopTrack();
  music.started = false;
}
