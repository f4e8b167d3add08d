// read_back.h - the finished frame, read from GL's back buffer before the swap.
#pragma once

#include <cstdint>

#include "gl.h"
#include "image_io.h"

// The width x height frame as `format` (GL_RGB or GL_BGRA_EXT, one byte a
// channel, rows packed), bottom row first as GL gives it.
void ReadBackFrame(int32_t width, int32_t height, GLenum format, uint8_t* pixels);

// An image of GL's RGB rows: top row first, as image files hold them.
Image ImageFromGlRows(const uint8_t* rgb, int32_t width, int32_t height);

// The finished frame: the picture's place in the window (the chosen size
// unless the window differs); RGB, rows from the top.
Image ReadFrame();
