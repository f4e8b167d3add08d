// music.h - the music track and the DemoClock, its play position in ms.
#pragma once

#include <cstdint>

// Opens the track at its start; the clock reads 0. The device starts at the
// first ReadDemoClock, so a SeekMusic before it is the first thing heard. With
// musicOn false, or when no audio device opens (one line on stderr), the track
// is still opened and checked, nothing is heard, and the clock runs the same.
// Returns 0 when the track plays, otherwise the error code the caller reports
// under module "FMOD" with FmodErrorText (everything opened is released
// again). Safe on any file content.
int32_t PlayMusic(const char* fileName, bool musicOn);
int32_t ReadDemoClock();
void StopMusic();
const char* FmodErrorText(int32_t code);

// For the maker's mode, once the music plays. SeekMusic moves the sound to
// the sample at ms and restarts the clock there (it reads ms at once, then
// runs on, never back until the next seek). PauseMusic stops sound and clock
// together, and starts both again where they stopped; while paused the clock
// holds its value.
void SeekMusic(int32_t ms);
void PauseMusic(bool paused);
