// hud.h - the head-up display of the maker's mode and the page's player:
// what it says about the transport (transport.h), and lines of text in a
// built-in 5 x 7 pixel font on a dark box in the top-left corner, drawn over
// the finished frame through the GL table. Letters show in capitals; a
// character the font lacks shows as '?'. DrawHud restores every GL attribute
// and both matrices it touches.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "transport.h"

// width x height: the window's size in pixels.
void DrawHud(const std::vector<std::string>& lines, int width, int height);

// The time between passes, smoothed: the frames per second the HUD shows.
struct PassRate {
  std::chrono::steady_clock::time_point last;
  double frameMs;  // 0 until the first pass is noted
};
void StartPassRate(PassRate* rate);
void NotePass(PassRate* rate);

// "S3 spiral web - block 5": the scene and block at show time t.
std::string SceneText(int32_t t);
// "paused - loop on 0:14.000-0:15.000".
std::string TransportStateText(const Transport& transport);
// Time and scene, the block's range, frames per second and frame time, and
// the transport's state.
std::vector<std::string> HudLines(const Transport& transport, int32_t t, double frameMs);
