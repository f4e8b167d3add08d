// window.h - the show's one window and its OpenGL context (SDL2).
//
// OpenWindow stores the requested settings first (so whoever releases the
// screen after a failure knows whether to restore the desktop mode), then opens
// a full-screen window in the exact display mode, or a window whose client area
// is width x height, with a double-buffered 5/6/5 or 8/8/8 colour buffer and a
// 16-bit depth buffer. It reports nothing itself: the caller turns a failed
// status into the fatal report.
//
// In the web build the window is the page's canvas and the context a WebGL one
// (web/window_web.cpp); key and full-screen events arrive through callbacks.
#pragma once

#include <cstdint>

#include "picture_fit.h"

#ifdef __EMSCRIPTEN__
using emkWindowHandle = const char*;  // the canvas's CSS selector
using emkContextHandle = intptr_t;    // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
#else
#include <SDL.h>
using emkWindowHandle = SDL_Window*;
using emkContextHandle = SDL_GLContext;
#endif

struct emkWindowState {
  emkWindowHandle hwnd;    // the show's window; null until created
  emkContextHandle hglrc;  // current on the main thread for the whole run
  int32_t width;
  int32_t height;
  int32_t colorDepth;   // 16 or 32
  bool fullscreen;      // also tells the error report to restore the desktop
  bool running;         // true from creation until Escape or the close box
  bool offscreen;       // SDL's offscreen driver: no display to present to
  PictureRect picture;  // where the viewport puts the picture in the drawable
  bool barred;          // the picture leaves bars: the scissor keeps clears inside it
};

extern emkWindowState emkWindow;

enum WindowStatus {
  kWindowOpen,            // the window is up and its context current
  kWindowNoVideo,         // SDL's video could not start
  kWindowModeNotOffered,  // full screen: the display has no mode of that size
  kWindowNotCreated,
  kWindowNoContext,
};

// The module the fatal report names for a failed status.
constexpr const char* kWindowModule = "emkWinAPI";

WindowStatus OpenWindow(const char* title, int32_t width, int32_t height, int32_t colorDepth,
                        bool fullscreen);
// The report's message for a failed status.
const char* WindowStatusText(WindowStatus status);
void CloseWindow();
// On the way out after a failure: CloseWindow, then the cursor back after
// full screen (destroying the window has given the display its mode back).
void ReleaseWindowAfterFailure();

// Vertical sync: on when the show plays to a screen; off while it loads and
// when rendering offline.
void SetVerticalSync(bool on);

// Takes at most one pending event and hands it to WindowProc.
void PumpOneMessage();
#ifndef __EMSCRIPTEN__
// The window procedure: Escape, the close box and quitting clear `running`.
void WindowProc(const SDL_Event& event);
#endif

// Before each frame is cleared: the viewport to the picture's place in the
// drawable as it is now (a window resized, tiled, or full screen at a size
// the display would not switch to) and the bars around it black. Nothing
// happens while the drawable keeps the chosen size. The page's canvas keeps
// the chosen size: the browser scales it.
void PlacePicture();

void SwapWindowBuffers();
void SetWindowTitle(const char* title);
