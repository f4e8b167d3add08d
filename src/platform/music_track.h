// music_track.h - an MP3 track streamed from its file by libmpg123, decoded
// to 44100 Hz 16-bit stereo (other rates and mono converted), with seeking
// to the exact output sample.
//
// The file is read as it plays, so a track may have any length; it must be a
// regular file (a pipe or a device cannot seek). Seeks are exact: mpg123
// walks the frame headers up to the target the first time (about 50 ms for
// the whole show's track) and keeps an index of them for later seeks. The
// encoder's delay and padding are dropped (gapless), so sample 0 is the
// first sample of the music.
//
// Error codes, the FMOD 3 codes the report names: 9 file not found,
// 11 unreadable or not a regular file, 12 out of memory, 10 not an MPEG
// layer III stream.
#pragma once

#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

constexpr int kTrackRate = 44100;
constexpr int kTrackFrameBytes = 4;  // 16-bit stereo

struct MusicTrack {
  mpg123_handle_struct* decoder;  // null when closed
  int fd;
  bool ended;  // past the last sample, or a fault mid-stream: only silence follows
};

// 0 on success; otherwise an error code and *track stays closed.
int32_t OpenTrack(MusicTrack* track, const char* fileName);
// Fills out[0..bytes) with the next samples, silence once the track has ended.
void ReadTrack(MusicTrack* track, unsigned char* out, size_t bytes);
// The next ReadTrack starts at output sample `sample` (1/44100 s); past the
// end the track reads as silence.
void SeekTrack(MusicTrack* track, int64_t sample);
void CloseTrack(MusicTrack* track);

// Output sample at show time ms, rounded to the nearest.
int64_t TrackSampleAt(int64_t ms);
