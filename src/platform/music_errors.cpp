// music_errors.cpp - the texts of PlayMusic's error codes, as the show's
// report words them; the same for the desktop and the web.
#include "music.h"

// Returns a code's report text by indexing kTexts. The codes music_track.cpp returns (9 file not
// found, 10 unknown format, 11 error loading, 12 no memory) land on the matching texts.
const char* FmodErrorText(int32_t code) {
  // The index is the code. Inserting or removing a text shifts the meaning of every later code.
  static const char* const kTexts[] = {
      "No errors",
      "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first",
      "This command failed because FSOUND_Init was not called",
      "Error initializing output device",
      "The output device is already in use and cannot be reused",
      "Playing the sound failed",
      "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
      "Error setting cooperative level for hardware",
      "Error creating hardware sound buffer",
      "File not found",
      "Unknown file format",
      "Error loading file",
      "Not enough memory or resources",
      "The version number of this file format is not supported",
      "An invalid parameter was passed to this function",
      "Tried to use an EAX command on a non EAX enabled channel or output",
      "Failed to allocate a new channel",
      "Recording is not supported on this machine",
      "Required Mediaplayer codec is not installed",
  };
  // Derived from the array (19 texts), so the valid range follows the table.
  constexpr int32_t kCount = sizeof kTexts / sizeof kTexts[0];
  // Negative codes and codes of 19 or more give "Unknown error".
  return code >= 0 && code < kCount ? kTexts[code] : "Unknown error";
}
