// window_web.cpp - the show's window in a browser: the page's canvas, its
// drawing buffer sized to the chosen resolution, with a WebGL 2 context.
// Escape ends the show, as on the desktop. The page lays the canvas out and
// owns full screen (player.js): browsers grant it only inside a user gesture.
#include <emscripten/html5.h>

#include <cstring>

#include "gl_web.h"
#include "gl_web_calls.h"
#include "window.h"

emkWindowState emkWindow;

namespace {

constexpr const char* kCanvas = "#canvas";

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
  if (std::strcmp(event->key, "Escape") != 0) return EM_FALSE;
  emkWindow.running = false;
  return EM_TRUE;
}

}  // namespace

WindowStatus OpenWindow(const char*, int32_t width, int32_t height, int32_t colorDepth,
                        bool fullscreen) {
  emkWindow.width = width;
  emkWindow.height = height;
  emkWindow.colorDepth = colorDepth;
  emkWindow.fullscreen = fullscreen;

  if (emscripten_set_canvas_element_size(kCanvas, width, height) != EMSCRIPTEN_RESULT_SUCCESS)
    return kWindowNotCreated;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = EM_FALSE;  // no alpha buffer, as on the desktop: the page shows no blend
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_TRUE;  // a finished test frame stays to be captured
  attributes.majorVersion = 2;  // WebGL 1 cannot repeat or mipmap non-power-of-two images
  attributes.minorVersion = 0;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0) return kWindowNoContext;
  emkWindow.hwnd = kCanvas;
  emkWindow.hglrc = context;
  emscripten_webgl_make_context_current(context);
  if (!UseWebGl()) return kWindowNoContext;  // the fixed-function shader did not build
  emkWindow.running = true;

  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnKeyDown);
  return kWindowOpen;
}

void CloseWindow() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
  if (emkWindow.hglrc) emscripten_webgl_destroy_context(emkWindow.hglrc);
  emkWindow.hglrc = 0;
  emkWindow.hwnd = nullptr;
}

void ReleaseWindowAfterFailure() { CloseWindow(); }

// The page has no title bar of the show's own.
void SetWindowTitle(const char*) {}

// The browser paces frames itself (requestAnimationFrame).
void SetVerticalSync(bool) {}

// Events arrive through the callbacks above.
void PumpOneMessage() {}

// The page presents the canvas when control goes back to the browser.
void SwapWindowBuffers() {
  if (emkWindow.hwnd) FlushWebBatch();
}

void PlacePicture() {}
