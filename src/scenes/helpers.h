// helpers.h - drawing helpers every scene shares.
//
// Overlay space covers the whole window whatever its size: x 0 (left) to 4
// (right), y 0 (bottom) to 3 (top), eye-space z 0 to -2. The caption bar sits
// at z = -1, captions at -1.5, noise quads at -1.9.
//
// The three overlay operations may be called anywhere in a render callback or
// from the main loop. Each restores every GL attribute and the projection
// matrix, and leaves GL_MODELVIEW current with an identity matrix (a modelview
// transform the caller built is not kept: draw overlays after 3D content).
// Expect no vertex array enabled on entry (the standing state) and leave none.
// Textured squares, and the overlay set-up these build on, are gl_draw.h's.
#pragma once

#include <cstdint>

double DegToRad(double degrees);

// Opaque black band across the window from y = 0.5 to 1.2 of overlay space.
void DrawCaptionBar();

// Row 1 to 4 of a four-row caption sheet (texture = its glName), lower-left
// corner at (x, y), 1.8 * size wide and 0.45 * size high, colour (1, 1, 1, alpha)
// under the caller's blending.
void DrawCaption(double x, double y, double size, double alpha, uint32_t texture, int32_t row);

// 100 irregular quads of texAlpha1 at random places, colour (1, 1, 1, alpha);
// a new pattern on every call.
void DrawNoiseOverlay(double alpha);
