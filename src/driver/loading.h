// loading.h - the loading image with its progress bar, and the standing GL
// state every scene inherits (viewport, projection, smooth shading, dark green
// clear colour, GL_LEQUAL, nicest perspective, additive blending on, depth
// test and texturing off).
#pragma once

#include "texture.h"

// The loading image: the first loading step creates it, right after
// InitLoadingScreen (content.h), and it lives only while loading.
extern emkTexture texLoading;

// Sets the standing state from showSettings.
void InitLoadingScreen();
// Draws texLoading and a bar from x = -1 to 2p - 1, and presents the frame.
void ShowLoadingProgress(double p);
