// music_web.cpp - the track through the browser's Web Audio: the page
// fetches the MP3 as a file of its own (a URL beside the page), the browser
// decodes it and plays it; its play position gives the DemoClock the audio
// positions the desktop's audio callback gives it, with the same smoothing.
//
// Fetching and decoding start as early as PrepareWebMusic is called (while
// the dialog is open). Browsers let a page make sound only after a user
// gesture: ResumeWebMusic belongs in the "Go!" click. A track still loading
// when the show plays, or one unmuted later, joins in at the clock's time.
// With music off, no Web Audio, a track that cannot be fetched or decoded,
// or sound the browser does not start, the clock is the steady clock, as
// without an audio device on the desktop; the page says why (player.js).
//
// Module.kestrelMusic holds the context, a gain (the page's mute), the
// decoded buffer, the playing source and when it started (context time) at
// which track position (s), whether the show wants sound, and the fetch's
// state ('loading', 'ready' or 'failed' with a one-line problem) and bytes.
#include <emscripten/emscripten.h>

#include "music.h"
#include "music_clock.h"
#include "web/music_web.h"

namespace {

struct WebMusic {
  bool started;
  bool paused;
  int32_t pausedMs;  // the clock's value while paused
  double lastPositionMs;
  DemoClock clock;
};

WebMusic music;

int64_t NowNs() { return static_cast<int64_t>(emscripten_get_now() * 1e6); }

// The bodies are JavaScript, which the C++ formatter breaks (!== into != =).
// clang-format off
EM_JS(void, LoadTrack, (const char* url), {
  if (Module.kestrelMusic) return;
  var AudioContextType = window.AudioContext || window.webkitAudioContext;
  var path = UTF8ToString(url);
  var music = {context: null, gain: null, buffer: null, source: null, startedAt: 0, offset: 0,
               wanted: false, state: 'loading', problem: "", loaded: 0, total: 0};
  Module.kestrelMusic = music;
  function Fail(problem) {
    music.state = 'failed';
    music.problem = problem;
    if (Module.kestrelPlayer) Module.kestrelPlayer.musicFailed(problem);
  }
  if (!AudioContextType) return Fail('this browser has no Web Audio');
  music.context = new AudioContextType();
  music.gain = music.context.createGain();
  music.gain.connect(music.context.destination);
  // Where the show is now (ms): the position in the track, or -1 while nothing plays.
  // The position heard now: what the output's time stamp says is playing,
  // as the desktop subtracts its device's buffer. Sound the browser stops
  // (or never starts) leaves the clock to the steady clock, and the track
  // joins in again at the clock's time once it runs.
  music.position = function() {
    if (music.source && music.context.state !== 'running') music.stop();
    if (!music.source) return -1;
    var context = music.context, heard = context.currentTime - (context.baseLatency || 0);
    if (context.getOutputTimestamp) {
      var stamp = context.getOutputTimestamp();
      if (stamp.performanceTime > 0)
        heard = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    }
    return (music.offset + heard - music.startedAt) * 1000;
  };
  music.stop = function() {
    if (music.source) music.source.stop();
    music.source = null;
  };
  // From the sample at ms, as the desktop seeks (rounded to the track's rate).
  music.play = function(ms) {
    music.stop();
    if (!music.wanted || !music.buffer || music.context.state !== 'running') return;
    var rate = music.buffer.sampleRate;
    music.source = music.context.createBufferSource();
    music.source.buffer = music.buffer;
    music.source.connect(music.gain);
    music.startedAt = music.context.currentTime;
    music.offset = Math.round(ms * rate / 1000) / rate;
    music.source.start(0, Math.min(music.offset, music.buffer.duration));
  };
  fetch(path).then(function(response) {
    if (!response.ok) throw new Error(path + ': ' + response.status + ' ' + response.statusText);
    music.total = Number(response.headers.get('Content-Length')) || 0;
    var reader = response.body.getReader();
    var chunks = [];
    function Read() {
      return reader.read().then(function(part) {
        if (part.done) return;
        chunks.push(part.value);
        music.loaded += part.value.length;
        return Read();
      });
    }
    return Read().then(function() {
      var bytes = new Uint8Array(music.loaded);
      var at = 0;
      chunks.forEach(function(chunk) { bytes.set(chunk, at); at += chunk.length; });
      return bytes.buffer;
    });
  }, function(error) { throw new Error(path + ': ' + error.message); }).then(function(bytes) {
    return music.context.decodeAudioData(bytes).catch(function() {
      throw new Error(path + ' is no track this browser can decode');
    });
  }).then(function(buffer) {
    music.buffer = buffer;
    music.state = 'ready';
  }).catch(function(error) { Fail(error.message); });
});

EM_JS(void, ResumeContext, (), {
  var music = Module.kestrelMusic;
  if (music && music.context) music.context.resume().catch(function() {});
});

EM_JS(void, WantTrack, (bool wanted), {
  if (Module.kestrelMusic) Module.kestrelMusic.wanted = wanted;
});

EM_JS(bool, TrackSettled, (), {
  return !Module.kestrelMusic || Module.kestrelMusic.state !== 'loading';
});

// Wanted, decoded and sound running, but not playing: it joins in at the clock's time.
EM_JS(bool, TrackWaiting, (), {
  var music = Module.kestrelMusic;
  return !!music && music.wanted && !!music.buffer && !music.source &&
         music.context.state === 'running';
});

EM_JS(void, PlayTrack, (double ms), {
  if (Module.kestrelMusic && Module.kestrelMusic.play) Module.kestrelMusic.play(ms);
});

EM_JS(void, StopTrack, (), {
  if (Module.kestrelMusic && Module.kestrelMusic.stop) Module.kestrelMusic.stop();
});

EM_JS(double, TrackPosition, (), {
  var music = Module.kestrelMusic;
  return music && music.position ? music.position() : -1;
});
// clang-format on

void RestartClock(int32_t ms) {
  RestartDemoClock(&music.clock, ms, NowNs());
  music.lastPositionMs = -1;
}

}  // namespace

void PrepareWebMusic(const char* url) { LoadTrack(url); }

void ResumeWebMusic() { ResumeContext(); }

bool WebMusicSettled() { return TrackSettled(); }

// The track is the page's own fetch (PrepareWebMusic): whatever becomes of
// it, the show plays, so this never fails.
int32_t PlayMusic(const char*, bool musicOn) {
  music.started = true;
  music.paused = false;
  RestartClock(0);
  WantTrack(musicOn);
  PlayTrack(0);
  return 0;
}

// The context's time moves in steps of its render quantum; each new value is
// one audio position, as each callback is on the desktop.
int32_t ReadDemoClock() {
  if (!music.started) return 0;
  if (music.paused) return music.pausedMs;
  int64_t now = NowNs();
  if (TrackWaiting()) PlayTrack(ReadClock(&music.clock, now));
  double position = TrackPosition();
  if (position >= 0 && position != music.lastPositionMs) {
    NoteAudioPosition(&music.clock, position, now);
    music.lastPositionMs = position;
  }
  return ReadClock(&music.clock, now);
}

void SeekMusic(int32_t ms) {
  if (!music.started) return;
  if (ms < 0) ms = 0;
  RestartClock(ms);
  music.pausedMs = ms;
  if (!music.paused) PlayTrack(ms);
}

void PauseMusic(bool paused) {
  if (!music.started || paused == music.paused) return;
  if (paused) {
    music.pausedMs = ReadDemoClock();
    StopTrack();
    music.paused = true;
    return;
  }
  music.paused = false;
  SeekMusic(music.pausedMs);
}

void StopMusic() {
  StopTrack();
  WantTrack(false);
  music.started = false;
  music.paused = false;
}
