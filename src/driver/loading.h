// loading.h - the loading image with its progress bar, and the standing GL
// state every scene inherits (viewport, projection, smooth shading, dark green
// clear colour, GL_LEQUAL, nicest perspective, additive blending on, depth
// test and texturing off).
#pragma once

#include "texture.h"

extern emkTexture texLoading;  // data/loading.hwl; lives only while loading

// Sets the standing state from showSettings, then loads texLoading.
void InitLoadingScreen();
// Draws the image and a bar from x = -1 to 2p - 1, and presents the frame.
void ShowLoadingProgress(double p);
