// blending.h - whether a draw whose alpha is 0 can be left out.
#pragma once

// True when the current GL state guarantees that a fragment of alpha 0 changes
// neither colour nor depth: blending on with (GL_SRC_ALPHA, GL_ONE), depth test
// off, colour logic op off. Texture environments stay at GL's default
// GL_MODULATE in this program, so a vertex alpha of 0 gives fragment alpha 0.
// Queries GL: call it only when a draw's alpha is 0 or below.
bool ZeroAlphaDrawsNothing();
