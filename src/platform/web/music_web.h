// music_web.h - the web build's extra steps for the music (music_web.cpp).
#pragma once

// Starts the browser fetching and decoding the track at `url` (relative to
// the page); call early, e.g. while the dialog is open.
void PrepareWebMusic(const char* url);
// Lets the page make sound; call inside the user gesture that starts the show.
void ResumeWebMusic();
// The track has been decoded, or has failed to load: waiting longer brings nothing.
bool WebMusicSettled();
