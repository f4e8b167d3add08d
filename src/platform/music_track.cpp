#include "music_track.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t kFileNotFound = 9;
constexpr int32_t kUnknownFormat = 10;
constexpr int32_t kErrorLoading = 11;
constexpr int32_t kNoMemory = 12;

int32_t OpenFile(const char* fileName, int* fd) {
  *fd = open(fileName, O_RDONLY | O_CLOEXEC);
  if (*fd < 0) return errno == ENOENT || errno == ENOTDIR ? kFileNotFound : kErrorLoading;
  struct stat info;
  if (fstat(*fd, &info) != 0 || !S_ISREG(info.st_mode)) return kErrorLoading;
  return 0;
}

// A Xing/Info frame may claim a frame count the file cannot hold; libmpg123's
// gapless trimming then spends minutes on it before the first sample. A probe
// without gapless finds the count libmpg123 itself reads, at once, wherever
// the frame lies. A layer 3 frame has at least 24 bytes, so a larger count is
// a lie and the frame is left unread (a real track's count always passes, so
// its gapless trim stays).
bool InfoFrameOverclaims(int fd) {
  struct stat file;
  if (fstat(fd, &file) != 0) return false;
  mpg123_handle* probe = mpg123_new(nullptr, nullptr);
  if (!probe) return false;
  mpg123_param(probe, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_param(probe, MPG123_REMOVE_FLAGS, MPG123_FUZZY | MPG123_GAPLESS, 0);
  off_t frames = -1;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_open_fd(probe, fd) == MPG123_OK &&
      mpg123_getformat(probe, &rate, &channels, &encoding) == MPG123_OK)
    frames = mpg123_framelength(probe);
  mpg123_delete(probe);  // the file stays open: it is ours
  lseek(fd, 0, SEEK_SET);
  return frames > file.st_size / 24 + 1;
}

int32_t OpenDecoder(MusicTrack* track) {
  int err = MPG123_OK;
  mpg123_handle* decoder = mpg123_new(nullptr, &err);
  track->decoder = decoder;
  if (!decoder) return kNoMemory;
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_FUZZY, 0);
  if (InfoFrameOverclaims(track->fd))
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
  if (mpg123_format_none(decoder) != MPG123_OK ||
      mpg123_format(decoder, kTrackRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) {
    return kNoMemory;
  }
  if (mpg123_open_fd(decoder, track->fd) != MPG123_OK) return kUnknownFormat;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK) return kUnknownFormat;
  // mpg123 also reads MPEG layers 1 and 2; only layer 3 is an MP3.
  mpg123_frameinfo info{};
  if (mpg123_info(decoder, &info) != MPG123_OK || info.layer != 3) return kUnknownFormat;
  return 0;
}

}  // namespace

int32_t OpenTrack(MusicTrack* track, const char* fileName) {
  *track = MusicTrack{nullptr, -1, false};
  int32_t code = OpenFile(fileName, &track->fd);
  if (code == 0) code = OpenDecoder(track);
  if (code != 0) CloseTrack(track);
  return code;
}

void ReadTrack(MusicTrack* track, unsigned char* out, size_t bytes) {
  size_t done = 0;
  while (!track->ended && done < bytes) {
    size_t got = 0;
    int rc = mpg123_read(track->decoder, out + done, bytes - done, &got);
    done += got;
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
      track->ended = true;  // the end, or a fault mid-stream: silence from here on
    } else if (got == 0) {
      break;
    }
  }
  std::memset(out + done, 0, bytes - done);
}

void SeekTrack(MusicTrack* track, int64_t sample) {
  off_t landed = mpg123_seek(track->decoder, static_cast<off_t>(sample), SEEK_SET);
  track->ended = landed < 0 || landed < sample;
}

void CloseTrack(MusicTrack* track) {
  if (track->decoder) mpg123_delete(track->decoder);
  if (track->fd >= 0) close(track->fd);
  *track = MusicTrack{nullptr, -1, false};
}

int64_t TrackSampleAt(int64_t ms) { return (ms * kTrackRate + 500) / 1000; }
