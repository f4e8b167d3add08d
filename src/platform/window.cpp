#include "window.h"

#include "gl.h"

emkWindowState emkWindow;

namespace {

// The display must offer the mode itself: no scaling, no nearest match.
bool DisplayOffersMode(int32_t width, int32_t height) {
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height) return true;
  }
  return false;
}

void RequestPixelFormat(int32_t colorDepth) {
  bool trueColour = colorDepth != 16;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, trueColour ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, trueColour ? 8 : 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, trueColour ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

}  // namespace

WindowStatus OpenWindow(const char* title, int32_t width, int32_t height, int32_t colorDepth,
                        bool fullscreen) {
  emkWindow.width = width;
  emkWindow.height = height;
  emkWindow.colorDepth = colorDepth;
  emkWindow.fullscreen = fullscreen;

  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return kWindowNoVideo;
  RequestPixelFormat(colorDepth);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (fullscreen) {
    if (!DisplayOffersMode(width, height)) return kWindowModeNotOffered;
    // A full-screen window switches the display to the mode of its own size.
    // Wayland has no modes to switch to: SDL would scale the surface to the
    // output, stretching it, so the window takes the output as it is and the
    // picture is fitted into it.
    bool wayland = driver && SDL_strcmp(driver, "wayland") == 0;
    flags |= wayland ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
    x = y = 0;
  }
  emkWindow.hwnd = SDL_CreateWindow(title, x, y, width, height, flags);
  if (!emkWindow.hwnd) return kWindowNotCreated;
  emkWindow.running = true;
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_DisableScreenSaver();

  emkWindow.offscreen = driver && SDL_strcmp(driver, "offscreen") == 0;

  emkWindow.hglrc = SDL_GL_CreateContext(emkWindow.hwnd);
  if (!emkWindow.hglrc) return kWindowNoContext;
  SDL_GL_MakeCurrent(emkWindow.hwnd, emkWindow.hglrc);
  emkWindow.picture = {0, 0, width, height};  // the loading screen's viewport
  emkWindow.barred = false;
  return kWindowOpen;
}

void CloseWindow() {
  if (emkWindow.hwnd) SDL_GL_MakeCurrent(emkWindow.hwnd, nullptr);
  if (emkWindow.hglrc) SDL_GL_DeleteContext(emkWindow.hglrc);
  if (emkWindow.hwnd) SDL_DestroyWindow(emkWindow.hwnd);
  emkWindow.hglrc = nullptr;
  emkWindow.hwnd = nullptr;
}

void ReleaseWindowAfterFailure() {
  CloseWindow();
  if (emkWindow.fullscreen) SDL_ShowCursor(SDL_ENABLE);
}

// Offscreen there is no display to wait for.
void SetVerticalSync(bool on) { SDL_GL_SetSwapInterval(on && !emkWindow.offscreen ? 1 : 0); }

void WindowProc(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: emkWindow.running = false; break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) emkWindow.running = false;
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_ESCAPE) emkWindow.running = false;
      break;
    default: break;
  }
}

void PumpOneMessage() {
  SDL_Event event;
  if (SDL_PollEvent(&event)) WindowProc(event);
}

void SetWindowTitle(const char* title) {
  if (emkWindow.hwnd) SDL_SetWindowTitle(emkWindow.hwnd, title);
}

void PlacePicture() {
  if (!emkWindow.hwnd || !emkWindow.hglrc) return;
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(emkWindow.hwnd, &drawableWidth, &drawableHeight);
  PictureRect rect = FitPicture(drawableWidth, drawableHeight, emkWindow.width, emkWindow.height);
  if (rect.width < 1 || rect.height < 1) return;  // minimised: nothing to place
  bool barred = !(rect == PictureRect{0, 0, drawableWidth, drawableHeight});
  if (!(rect == emkWindow.picture)) {
    gl.glViewport(rect.x, rect.y, rect.width, rect.height);
    gl.glScissor(rect.x, rect.y, rect.width, rect.height);
    emkWindow.picture = rect;
  }
  if (barred) {
    // The whole drawable black, then the frame's own clears (the show's
    // green) only inside the picture.
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glPushAttrib(GL_COLOR_BUFFER_BIT);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glPopAttrib();
    gl.glEnable(GL_SCISSOR_TEST);
  } else if (emkWindow.barred) {
    gl.glDisable(GL_SCISSOR_TEST);
  }
  emkWindow.barred = barred;
}

void SwapWindowBuffers() {
  if (!emkWindow.hwnd) return;
  SDL_GL_SwapWindow(emkWindow.hwnd);
  // Presenting to a screen waits for the frame; an offscreen surface does
  // not, and unfinished frames would pile up in the rasteriser.
  if (emkWindow.offscreen) gl.glFinish();
}
