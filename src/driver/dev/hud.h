// hud.h - the maker's mode's head-up display: lines of text in a built-in
// 5 x 7 pixel font on a dark box in the top-left corner, drawn over the
// finished frame through the GL table. Letters show in capitals; a
// character the font lacks shows as '?'. Restores every GL attribute and
// both matrices it touches.
#pragma once

#include <string>
#include <vector>

// width x height: the window's size in pixels.
void DrawHud(const std::vector<std::string>& lines, int width, int height);
