// preload.h - the show's images and texture program (content.h) read and
// decoded on one worker thread while the start-up dialog is open, or else
// while the main thread opens the window and GL context, in the order the
// loading steps take them.
//
// The main thread takes each result when its step comes; a file that cannot
// be read or decoded is reported there, by emkTextureCreateFrom or
// emkGenTextureCreateFrom, so failures come at the same point of loading as
// without the worker. Last, the worker clears the Timeline tables, so
// BuildTimeline writes to pages already mapped. Only the worker runs TexGen
// between StartPreload and FinishPreload.
#pragma once

#include "content.h"
#include "texture.h"

// Starts the worker unless it was started since the last FinishPreload; call
// before OpenWindow.
void StartPreload();
// Waits until the worker has done everything, the Timeline tables cleared
// (ClearTimeline) included: call before BuildTimeline.
void WaitPreload();
// Each waits for the result of `file`, a record of kShowFiles of its kind;
// each result is taken once.
emkTextureImage TakePreloadedImage(const ShowFile& file);
emkGenTextureImage TakePreloadedProgram(const ShowFile& file);
// Waits for the worker to end (it has nothing left to do once every result is
// taken).
void FinishPreload();
