// window.h - the show's one window and its OpenGL context (SDL2).
//
// OpenWindow stores the requested settings first (so the error report knows
// whether to restore the desktop mode), then opens a full-screen window in the
// exact display mode, or a window whose client area is width x height, with a
// double-buffered 5/6/5 or 8/8/8 colour buffer and a 16-bit depth buffer.
// Failures end the process through ReportFatal("emkWinAPI", ...).
//
// In the web build the window is the page's canvas and the context a WebGL one
// (web/window_web.cpp); key and full-screen events arrive through callbacks.
#pragma once

#include <cstdint>

#ifdef __EMSCRIPTEN__
using emkWindowHandle = const char*;  // the canvas's CSS selector
using emkContextHandle = intptr_t;    // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
#else
#include <SDL.h>
using emkWindowHandle = SDL_Window*;
using emkContextHandle = SDL_GLContext;
#endif

struct emkWindowState {
  emkWindowHandle hwnd;   // the show's window; null until created
  emkContextHandle hglrc; // current on the main thread for the whole run
  int32_t width;
  int32_t height;
  int32_t colorDepth;     // 16 or 32
  bool fullscreen;        // also tells the error report to restore the desktop
  bool running;           // true from creation until Escape or the close box
  bool offscreen;         // SDL's offscreen driver: no display to present to
};

extern emkWindowState emkWindow;

bool OpenWindow(const char* title, int32_t width, int32_t height, int32_t colorDepth,
                bool fullscreen);
void CloseWindow();

// Vertical sync: on when the show plays to a screen; off while it loads and
// when rendering offline.
void SetVerticalSync(bool on);

// Takes at most one pending event and hands it to WindowProc.
void PumpOneMessage();
#ifndef __EMSCRIPTEN__
// The window procedure: Escape, the close box and quitting clear `running`.
void WindowProc(const SDL_Event& event);
#endif

void SwapWindowBuffers();
