// music_web.h - the web build's two extra steps for the music (music_web.cpp).
#pragma once

// Starts the browser decoding the track; call early, e.g. while the dialog is open.
void PrepareWebMusic(const char* fileName);
// Lets the page make sound; call inside the user gesture that starts the show.
void ResumeWebMusic();
