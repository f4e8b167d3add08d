// music_web.cpp - the track through the browser's Web Audio: the page
// fetches the MP3 as a file of its own (a URL beside the page), the browser
// decodes it and plays it; its play position gives the DemoClock the audio
// positions the desktop's audio callback gives it, with the same smoothing.
//
// Fetching and decoding start as early as PrepareWebMusic is called (while
// the dialog is open). The track's first seconds are decoded as a piece of
// their own as soon as their bytes arrive, so an early Go! need not wait for
// the whole 145 s to decode; the whole track takes over from the piece when
// it is in. Browsers let a page make sound only after a user gesture:
// ResumeWebMusic belongs in the "Go!" click. A track still loading when the
// show plays, or one unmuted later, joins in at the clock's time.
// With music off, no Web Audio, a track that cannot be fetched or decoded,
// or sound the browser does not start, the clock is the steady clock, as
// without an audio device on the desktop; the page says why (player.js).
//
// Module.kestrelMusic holds the context, a gain (the page's mute), the
// decoded buffer (the first piece or the whole) and how much of it is good,
// the playing source and when it starts (context time) at which track
// position (s), whether the show wants sound, the fetch's state ('loading',
// 'ready' or 'failed' with a one-line problem) and bytes, and the clock's
// last read.
#include <emscripten/emscripten.h>

#include <algorithm>

#include "music.h"
#include "music_clock.h"
#include "web/music_web.h"

namespace {

struct WebMusic {
  bool started;
  bool paused;
  int32_t pausedMs;  // the clock's value while paused
  bool heard;        // lastPositionMs holds the last position noted since the clock restarted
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
  var kLeadSeconds = 0.1, kFirstSeconds = 6, kTailSeconds = 0.25, kCalibrationReads = 8;
  var music = {context: null, gain: null, buffer: null, usable: 0, source: null, startedAt: 0,
               offset: 0, wanted: false, state: 'loading', problem: "", loaded: 0, total: 0,
               stampLags: [], stampHeard: null};
  Module.kestrelMusic = music;
  function Fail(problem) {
    music.state = 'failed';
    music.problem = problem;
    if (music.stop) music.stop();
    music.buffer = null;
    if (Module.kestrelPlayer) Module.kestrelPlayer.musicFailed(problem);
  }
  if (!AudioContextType) return Fail('this browser has no Web Audio');
  music.context = new AudioContextType();
  music.gain = music.context.createGain();
  music.gain.connect(music.context.destination);

  // The track position heard at a page time: {ms, at} (at in performance.now()
  // ms), or null while nothing plays. Browsers date the output differently:
  // Chromium's getOutputTimestamp() names the sample leaving the speaker at
  // performanceTime; Firefox moves both of its values back by outputLatency,
  // so its sample is heard that much after performanceTime. Which one this
  // browser does shows in how far the stamp lags currentTime (Chromium: by at
  // least the output's latency; Firefox: by a block at most), measured over
  // the first reads and kept for the context's life. Sound the browser stops
  // (or never starts) leaves the clock to the steady clock, and the track
  // joins in again at the clock's time once it runs.
  function HeardContextTime() {
    var context = music.context, now = performance.now(), latency = context.outputLatency || 0;
    var stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (!stamp || !(stamp.performanceTime > 0))
      return {time: context.currentTime - (context.baseLatency || 0) - latency, at: now};
    var lag = context.currentTime - stamp.contextTime - (now - stamp.performanceTime) / 1000;
    if (music.stampHeard === null) {
      music.stampLags.push(lag);
      if (music.stampLags.length >= kCalibrationReads) {
        var lags = music.stampLags.slice().sort(function(a, b) { return a - b; });
        music.stampHeard = lags[lags.length >> 1] >= latency / 2;
      }
    }
    var stampHeard = music.stampHeard === null ? lag >= latency / 2 : music.stampHeard;
    var heard = {time: stamp.contextTime,
                 at: stamp.performanceTime + (stampHeard ? 0 : latency * 1000)};
    if (heard.at > now) heard = {time: heard.time - (heard.at - now) / 1000, at: now};
    return heard;
  }
  music.heard = function() {
    if (music.source && music.context.state !== 'running') music.stop();
    if (!music.source) return null;
    var heard = HeardContextTime();
    return {ms: (music.offset + heard.time - music.startedAt) * 1000, at: heard.at};
  };
  // The position heard now (ms), or -1 while nothing plays.
  music.position = function() {
    var heard = music.heard();
    return heard ? heard.ms + performance.now() - heard.at : -1;
  };
  music.stop = function() {
    if (music.source) music.source.stop();
    music.source = null;
  };
  function Source(buffer, when, offset) {
    var source = music.context.createBufferSource();
    source.buffer = buffer;
    source.connect(music.gain);
    // Past the first piece's good samples the source falls silent until the whole track is in.
    source.start(when, Math.min(offset, buffer.duration), Math.max(0, music.usable - offset));
    return source;
  }
  // From the sample at ms, as the desktop seeks (rounded to the track's rate).
  // It starts a little ahead, so that the work of the frame drawn meanwhile
  // cannot delay it, and the clock is dated from that start. A track joining
  // a running clock (`joining`) starts where the clock will be by then.
  // Returns the page time (ms) at which that start is heard, or -1.
  music.play = function(ms, joining) {
    music.stop();
    if (!music.wanted || !music.buffer || music.context.state !== 'running') return -1;
    if (joining) ms += kLeadSeconds * 1000;
    var rate = music.buffer.sampleRate, offset = Math.round(ms * rate / 1000) / rate;
    if (offset >= music.usable && music.usable < music.buffer.duration) return -1;
    music.startedAt = music.context.currentTime + kLeadSeconds;
    music.offset = offset;
    music.source = Source(music.buffer, music.startedAt, music.offset);
    var heard = HeardContextTime();
    return heard.at + (music.startedAt - heard.time) * 1000;
  };
  // The whole track replaces the first piece, sample for sample the same up to
  // where the piece is good, at a moment just ahead.
  function Decoded(buffer, whole) {
    if (music.state === 'failed' || (!whole && music.buffer)) return;
    music.buffer = buffer;
    music.usable = whole ? buffer.duration : music.firstPieceGoodSeconds(buffer);
    music.state = 'ready';
    if (!whole || !music.source) return;
    var old = music.source, when = Math.max(music.context.currentTime + kLeadSeconds, music.startedAt);
    music.source = Source(buffer, when, music.offset + when - music.startedAt);
    old.stop(when);
  }

  // The byte length of the track's first seconds, cut at an MPEG audio frame
  // boundary (0 when the bytes hold fewer frames or are no MPEG audio).
  music.firstPieceBytes = function(bytes) {
    var at = 0;
    if (bytes.length >= 10 && bytes[0] === 0x49 && bytes[1] === 0x44 && bytes[2] === 0x33) {
      at = 10 + (bytes[5] & 0x10 ? 10 : 0) + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 |
                                               (bytes[8] & 0x7f) << 7 | (bytes[9] & 0x7f));
    }
    var kBitrates = [[0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
                     [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]];
    var kRates = [44100, 48000, 32000];
    var seconds = 0;
    while (at + 4 <= bytes.length) {
      if (seconds >= kFirstSeconds) return at;
      var b1 = bytes[at + 1], b2 = bytes[at + 2], version = (b1 >> 3) & 3;
      var bitrateIndex = b2 >> 4, rateIndex = (b2 >> 2) & 3;
      if (bytes[at] !== 0xff || (b1 & 0xe0) !== 0xe0 || version === 1 || ((b1 >> 1) & 3) !== 1 ||
          bitrateIndex === 0 || bitrateIndex === 15 || rateIndex === 3)
        return 0;
      var mpeg1 = version === 3, samples = mpeg1 ? 1152 : 576;
      var rate = kRates[rateIndex] / (mpeg1 ? 1 : version === 2 ? 2 : 4);
      at += Math.floor(samples / 8 * kBitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000 / rate) +
            ((b2 >> 1) & 1);
      seconds += samples / rate;
    }
    return 0;
  };

  // A piece's last frames lack the samples the next frame would overlap with theirs.
  music.firstPieceGoodSeconds = function(buffer) {
    return Math.max(0, buffer.duration - kTailSeconds);
  };

  // The first seconds are decoded as soon as their bytes are in, so the show
  // and its sound can start while the rest is fetched and decoded whole.
  var chunks = [], firstPiece = false;
  function Joined() {
    var bytes = new Uint8Array(music.loaded), at = 0;
    chunks.forEach(function(chunk) { bytes.set(chunk, at); at += chunk.length; });
    return bytes;
  }
  function TryFirstPiece() {
    var bytes = Joined(), size = music.firstPieceBytes(bytes);
    if (!size) return;
    firstPiece = true;
    music.context.decodeAudioData(bytes.slice(0, size).buffer).then(function(buffer) {
      Decoded(buffer, false);
    }, function() {});
  }
  fetch(path).then(function(response) {
    if (!response.ok) throw new Error(path + ': ' + response.status + ' ' + response.statusText);
    music.total = Number(response.headers.get('Content-Length')) || 0;
    var reader = response.body.getReader();
    function Read() {
      return reader.read().then(function(part) {
        if (part.done) return;
        chunks.push(part.value);
        music.loaded += part.value.length;
        if (!firstPiece) TryFirstPiece();
        return Read();
      });
    }
    return Read().then(function() { return Joined().buffer; });
  }, function(error) { throw new Error(path + ': ' + error.message); }).then(function(bytes) {
    chunks = [];
    return music.context.decodeAudioData(bytes).catch(function() {
      throw new Error(path + ' is no track this browser can decode');
    });
  }).then(function(buffer) { Decoded(buffer, true); }).catch(function(error) { Fail(error.message); });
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

// The page time (ms) at which the track is heard from ms on, or -1 when it does not play.
EM_JS(double, PlayTrack, (double ms, bool joining), {
  var music = Module.kestrelMusic;
  return music && music.play ? music.play(ms, joining) : -1;
});

EM_JS(void, StopTrack, (), {
  if (Module.kestrelMusic && Module.kestrelMusic.stop) Module.kestrelMusic.stop();
});

// The position heard at a page time (ms both); false while nothing plays.
EM_JS(bool, TrackHeard, (double* ms, double* at), {
  var music = Module.kestrelMusic;
  var heard = music && music.heard ? music.heard() : null;
  if (!heard) return false;
  HEAPF64[ms >> 3] = heard.ms;
  HEAPF64[at >> 3] = heard.at;
  return true;
});
// What the show's clock read when (page time, ms), for scripts that compare
// it with the sound.
EM_JS(void, NoteClockRead, (double at, int ms), {
  if (Module.kestrelMusic) Module.kestrelMusic.clockRead = {at: at, ms: ms};
});
// clang-format on

// The clock reads ms now, or, when the track starts from ms, from the moment it is heard.
void RestartClock(int32_t ms, double trackHeardAtMs) {
  int64_t now = NowNs();
  RestartDemoClock(&music.clock, ms, std::max(now, static_cast<int64_t>(trackHeardAtMs * 1e6)));
  music.heard = false;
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
  WantTrack(musicOn);
  RestartClock(0, PlayTrack(0, false));
  return 0;
}

// Each new output time stamp is one audio position, as each callback is on
// the desktop, dated at the page time it is heard (the steady clock is the
// page's performance.now()). Before a scheduled start it is negative.
int32_t ReadDemoClock() {
  if (!music.started) return 0;
  if (music.paused) return music.pausedMs;
  int64_t now = NowNs();
  if (TrackWaiting()) PlayTrack(ReadClock(&music.clock, now), true);
  double position = 0, atMs = 0;
  if (TrackHeard(&position, &atMs) && (!music.heard || position != music.lastPositionMs)) {
    NoteAudioPosition(&music.clock, position, static_cast<int64_t>(atMs * 1e6));
    music.heard = true;
    music.lastPositionMs = position;
  }
  int32_t ms = ReadClock(&music.clock, now);
  NoteClockRead(now / 1e6, ms);
  return ms;
}

void SeekMusic(int32_t ms) {
  if (!music.started) return;
  if (ms < 0) ms = 0;
  RestartClock(ms, music.paused ? -1 : PlayTrack(ms, false));
  music.pausedMs = ms;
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
