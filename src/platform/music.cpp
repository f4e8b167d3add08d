// music.cpp - the track: libmpg123 decodes it from its file inside the SDL
// audio callback, and the samples handed to the device give the DemoClock
// its position.
//
// Output is 44100 Hz, 16-bit stereo (music_track.h). Past the end of the
// track the callback hands over silence, so the clock keeps running. With
// music off, or when no audio device opens, the track is still opened and
// checked but nothing is decoded: the clock is the steady clock.
#include "music.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "music_clock.h"
#include "music_track.h"

namespace {

constexpr Uint16 kDeviceFrames = 1024;

struct Music {
  bool started;
  bool audioInit;
  bool paused;
  bool deviceWaiting;        // opened, not yet started: nothing heard so far
  int32_t pausedMs;          // the clock's value while paused or waiting
  SDL_AudioDeviceID device;  // 0: silent output
  double deviceBufferMs;
  MusicTrack track;       // audio thread only while the device plays (or locked)
  uint64_t framesPlayed;  // likewise
  std::mutex clockLock;
  DemoClock clock;
};

Music music;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void FeedAudio(void*, Uint8* stream, int len) {
  size_t want = static_cast<size_t>(len);
  ReadTrack(&music.track, stream, want);
  // What is handed over now starts playing once the device's buffer has drained.
  double positionMs = music.framesPlayed * 1000.0 / kTrackRate - music.deviceBufferMs;
  music.framesPlayed += want / kTrackFrameBytes;
  int64_t now = NowNs();
  std::lock_guard<std::mutex> lock(music.clockLock);
  NoteAudioPosition(&music.clock, positionMs, now);
}

// Sound libraries (ALSA without a card, say) write their own complaints
// straight to stderr; while the device opens they go to /dev/null, and one
// line of ours says what matters.
int MuteStderr() {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
  return saved;
}

void RestoreStderr(int saved) {
  if (saved < 0) return;
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
}

bool OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  music.audioInit = true;
  SDL_AudioSpec want{};
  want.freq = kTrackRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = FeedAudio;
  SDL_AudioSpec have{};
  music.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (music.device == 0) return false;
  music.deviceBufferMs = have.samples * 1000.0 / kTrackRate;
  return true;
}

void RestartClock(int32_t ms) {
  std::lock_guard<std::mutex> lock(music.clockLock);
  RestartDemoClock(&music.clock, ms, NowNs());
}

}  // namespace

int32_t PlayMusic(const char* fileName, bool musicOn) {
  if (musicOn) {
    int saved = MuteStderr();
    bool opened = OpenDevice();
    RestoreStderr(saved);
    if (!opened)
      std::fprintf(stderr, "kestrel: no audio device (%s); the music plays silently\n",
                   SDL_GetError());
  }
  int32_t code = OpenTrack(&music.track, fileName);
  if (code != 0) {
    StopMusic();
    return code;
  }
  if (music.device == 0) CloseTrack(&music.track);
  music.framesPlayed = 0;
  music.paused = false;
  music.pausedMs = 0;
  RestartClock(0);
  music.started = true;
  music.deviceWaiting = music.device != 0;
  return 0;
}

int32_t ReadDemoClock() {
  if (!music.started) return 0;
  if (music.paused) return music.pausedMs;
  if (music.deviceWaiting) {
    music.deviceWaiting = false;
    RestartClock(music.pausedMs);
    SDL_PauseAudioDevice(music.device, 0);
  }
  int64_t now = NowNs();
  std::lock_guard<std::mutex> lock(music.clockLock);
  return ReadClock(&music.clock, now);
}

void SeekMusic(int32_t ms) {
  if (!music.started) return;
  if (ms < 0) ms = 0;
  if (music.device != 0) {
    SDL_LockAudioDevice(music.device);
    int64_t sample = TrackSampleAt(ms);
    SeekTrack(&music.track, sample);
    music.framesPlayed = static_cast<uint64_t>(sample);
    RestartClock(ms);
    SDL_UnlockAudioDevice(music.device);
  } else {
    RestartClock(ms);
  }
  music.pausedMs = ms;
}

void PauseMusic(bool paused) {
  if (!music.started || paused == music.paused) return;
  if (paused) {
    music.pausedMs = ReadDemoClock();
    if (music.device != 0) SDL_PauseAudioDevice(music.device, 1);
    music.paused = true;
    return;
  }
  music.paused = false;
  music.deviceWaiting = false;
  SeekMusic(music.pausedMs);
  if (music.device != 0) SDL_PauseAudioDevice(music.device, 0);
}

void StopMusic() {
  if (music.device != 0) SDL_CloseAudioDevice(music.device);
  music.device = 0;
  if (music.audioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  music.audioInit = false;
  CloseTrack(&music.track);
  music.started = false;
  music.paused = false;
  music.deviceWaiting = false;
}
