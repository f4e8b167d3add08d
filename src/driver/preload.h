// preload.h - the show's images read and decoded on one worker thread while
// the start-up dialog is open, or else while the main thread opens the window
// and GL context, in the order the loading steps upload them.
//
// The main thread takes each image when its step comes; a file that cannot be
// read or decoded is reported there, by emkTextureCreateFrom, so failures
// come at the same point of loading as without the worker. Last, the worker
// clears the Timeline tables, so BuildTimeline writes to pages already mapped.
// Only the worker runs TexGen between StartPreload and FinishPreload.
#pragma once

#include <cstdint>

#include "texture.h"

// Starts the worker unless it was started since the last FinishPreload; call
// before OpenWindow.
void StartPreload();
// Waits until the worker has done everything, leaving the results to take.
void WaitPreload();
// Waits for the decoded image of `fileName`, one of the show's .hwl files;
// each is taken once.
emkTextureImage TakePreloadedImage(const char* fileName);
// Waits for data/bw_one.tex run at 256 x 256, and for the Timeline tables to
// be cleared (ClearTimeline).
emkGenTextureImage TakePreloadedProgram();
// Waits for the worker to end (it has nothing left to do once every image is
// taken).
void FinishPreload();
