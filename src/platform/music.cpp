// music.cpp - the track: libmpg123 decodes it inside the SDL audio callback,
// and the samples handed to the device give the DemoClock its position.
//
// Output is 44100 Hz, 16-bit stereo; mpg123 converts other rates and mono.
// The file is read whole into memory first (at most kMaxTrackBytes) so the
// audio thread never waits on the disk, and decodes only what each callback
// asks for. Past the end of the track the callback hands over silence, so
// the clock keeps running. With music off, or when no audio device opens,
// the track is still opened and checked but nothing is decoded: the clock is
// the steady clock.
//
// Error codes (the FMOD 3 codes the report names): 9 file not found,
// 11 unreadable, 12 larger than kMaxTrackBytes or out of memory, 10 not MP3.
#include "music.h"

#include <SDL.h>
#include <mpg123.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "music_clock.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;  // 16-bit stereo
constexpr Uint16 kDeviceFrames = 1024;
constexpr size_t kMaxTrackBytes = 16u << 20;  // the show's track is under 6 MB

constexpr int32_t kFileNotFound = 9;
constexpr int32_t kUnknownFormat = 10;
constexpr int32_t kErrorLoading = 11;
constexpr int32_t kNoMemory = 12;

struct Music {
  bool started;
  bool audioInit;
  SDL_AudioDeviceID device;  // 0: silent output
  double deviceBufferMs;
  mpg123_handle* decoder;
  std::vector<unsigned char> track;
  size_t trackPos;
  bool trackEnded;           // audio thread only, once playing
  uint64_t framesPlayed;     // audio thread only, once playing
  std::mutex clockLock;
  DemoClock clock;
};

Music music;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

mpg123_ssize_t ReadTrack(void* handle, void* out, size_t bytes) {
  auto* m = static_cast<Music*>(handle);
  size_t n = std::min(bytes, m->track.size() - m->trackPos);
  std::memcpy(out, m->track.data() + m->trackPos, n);
  m->trackPos += n;
  return static_cast<mpg123_ssize_t>(n);
}

off_t SeekTrack(void* handle, off_t offset, int whence) {
  auto* m = static_cast<Music*>(handle);
  off_t size = static_cast<off_t>(m->track.size());
  off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off_t>(m->trackPos)
             : whence == SEEK_END ? size : -1;
  if (base < 0 || offset < -base || offset > size - base) return -1;
  m->trackPos = static_cast<size_t>(base + offset);
  return base + offset;
}

void FeedAudio(void*, Uint8* stream, int len) {
  size_t want = static_cast<size_t>(len);
  size_t done = 0;
  while (!music.trackEnded && done < want) {
    size_t got = 0;
    int rc = mpg123_read(music.decoder, stream + done, want - done, &got);
    done += got;
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
      music.trackEnded = true;  // the end, or a fault mid-stream: silence from here on
    } else if (got == 0) {
      break;
    }
  }
  std::memset(stream + done, 0, want - done);
  // What is handed over now starts playing once the device's buffer has drained.
  double positionMs = music.framesPlayed * 1000.0 / kRate - music.deviceBufferMs;
  music.framesPlayed += want / kFrameBytes;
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
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = FeedAudio;
  SDL_AudioSpec have{};
  music.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (music.device == 0) return false;
  music.deviceBufferMs = have.samples * 1000.0 / kRate;
  return true;
}

int32_t LoadTrack(const char* fileName) {
  FILE* file = std::fopen(fileName, "rb");
  if (!file) return errno == ENOENT || errno == ENOTDIR ? kFileNotFound : kErrorLoading;
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
    if (static_cast<uint64_t>(info.st_size) > kMaxTrackBytes) {
      std::fclose(file);
      return kNoMemory;
    }
    music.track.reserve(static_cast<size_t>(info.st_size));
  }
  // Not every file knows its size (a pipe, a device): read on up to the limit.
  int32_t code = 0;
  const size_t chunk = 1 << 16;
  for (;;) {
    size_t used = music.track.size();
    if (used > kMaxTrackBytes) {
      code = kNoMemory;
      break;
    }
    music.track.resize(used + chunk);
    size_t n = std::fread(music.track.data() + used, 1, chunk, file);
    music.track.resize(used + n);
    if (n < chunk) {
      if (std::ferror(file)) code = kErrorLoading;
      break;
    }
  }
  std::fclose(file);
  return code;
}

int32_t OpenDecoder() {
  int err = MPG123_OK;
  music.decoder = mpg123_new(nullptr, &err);
  if (!music.decoder) return kNoMemory;
  mpg123_param(music.decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_format_none(music.decoder) != MPG123_OK ||
      mpg123_format(music.decoder, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_replace_reader_handle(music.decoder, ReadTrack, SeekTrack, nullptr) != MPG123_OK) {
    return kNoMemory;
  }
  if (mpg123_open_handle(music.decoder, &music) != MPG123_OK) return kUnknownFormat;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(music.decoder, &rate, &channels, &encoding) != MPG123_OK) {
    return kUnknownFormat;
  }
  // mpg123 also reads MPEG layers 1 and 2; only layer 3 is an MP3.
  mpg123_frameinfo info{};
  if (mpg123_info(music.decoder, &info) != MPG123_OK || info.layer != 3) return kUnknownFormat;
  return 0;
}

void CloseTrack() {
  if (music.decoder) mpg123_delete(music.decoder);
  music.decoder = nullptr;
  music.track = {};
  music.trackPos = 0;
}

}  // namespace

int32_t PlayMusic(const char* fileName, bool musicOn) {
  if (musicOn) {
    int saved = MuteStderr();
    bool opened = OpenDevice();
    RestoreStderr(saved);
    if (!opened) std::fprintf(stderr, "kestrel: no audio device (%s); the music plays silently\n", SDL_GetError());
  }
  int32_t code = LoadTrack(fileName);
  if (code == 0) code = OpenDecoder();
  if (code != 0) {
    StopMusic();
    return code;
  }
  if (music.device == 0) CloseTrack();
  music.trackEnded = false;
  music.framesPlayed = 0;
  {
    std::lock_guard<std::mutex> lock(music.clockLock);
    StartDemoClock(&music.clock, NowNs());
  }
  music.started = true;
  if (music.device != 0) SDL_PauseAudioDevice(music.device, 0);
  return 0;
}

int32_t ReadDemoClock() {
  if (!music.started) return 0;
  int64_t now = NowNs();
  std::lock_guard<std::mutex> lock(music.clockLock);
  return ReadClock(&music.clock, now);
}

void StopMusic() {
  if (music.device != 0) SDL_CloseAudioDevice(music.device);
  music.device = 0;
  if (music.audioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  music.audioInit = false;
  CloseTrack();
  music.started = false;
}
