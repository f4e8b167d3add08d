#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "window.h"

namespace {

struct OpenCase {
  const char* name;
  const char* videoDriver;
  int32_t width, height;
  bool fullscreen;
  WindowStatus status;
  const char* text;
};

// Each failure comes back as a status with the report's text; the settings
// are stored whatever happens, so the screen can be released after a failure.
TEST(OpenWindow, FailuresComeBackAsStatuses) {
  const OpenCase cases[] = {
      {"no video driver", "kestrel-no-such-driver", 64, 48, false, kWindowNoVideo,
       "Could not register emkWindow!"},
      {"full screen without the mode", "offscreen", 123, 45, true, kWindowModeNotOffered,
       "Screen resolution is not supported by your gfx card!"},
      {"window offscreen", "offscreen", 64, 48, false, kWindowOpen, ""},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
    emkWindow = {};
    EXPECT_EQ(OpenWindow("Kestrel", c.width, c.height, 16, c.fullscreen), c.status);
    EXPECT_EQ(std::string(WindowStatusText(c.status)), c.text);
    EXPECT_EQ(emkWindow.width, c.width);
    EXPECT_EQ(emkWindow.colorDepth, 16);
    EXPECT_EQ(emkWindow.fullscreen, c.fullscreen);
    EXPECT_EQ(emkWindow.hglrc != nullptr, c.status == kWindowOpen);
    ReleaseWindowAfterFailure();
    EXPECT_EQ(emkWindow.hwnd, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

struct EventCase {
  const char* name;
  SDL_Event event;
  bool running;  // afterwards
};

SDL_Event Key(SDL_Keycode key) {
  SDL_Event e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event OfType(Uint32 type, Uint8 windowEvent = 0) {
  SDL_Event e = {};
  e.type = type;
  e.window.event = windowEvent;
  return e;
}

TEST(WindowProc, EscapeAndClosingStopTheShowNothingElseDoes) {
  const EventCase cases[] = {
      {"escape", Key(SDLK_ESCAPE), false},
      {"other key", Key(SDLK_SPACE), true},
      {"close box", OfType(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE), false},
      {"quit", OfType(SDL_QUIT), false},
      {"expose", OfType(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED), true},
      {"mouse click", OfType(SDL_MOUSEBUTTONDOWN), true},
      {"escape released", OfType(SDL_KEYUP), true},
  };
  for (const EventCase& c : cases) {
    emkWindow.running = true;
    WindowProc(c.event);
    EXPECT_EQ(emkWindow.running, c.running) << c.name;
  }
}

// The picture in the drawable: the chosen size's shape, as large as fits,
// centred; the whole drawable when it has the chosen size.
TEST(FitPicture, LargestCentredRectangleOfTheChosenShape) {
  struct Case {
    int32_t drawableWidth, drawableHeight, width, height;
    PictureRect rect;
  };
  const Case cases[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}},        // the mode asked for
      {1200, 700, 640, 480, {133, 0, 933, 700}},     // a tiled window: bars left and right
      {1920, 1080, 640, 480, {240, 0, 1440, 1080}},  // full screen on a 16:9 output
      {800, 1000, 640, 480, {0, 200, 800, 600}},     // a tall window: bars above and below
      {2560, 1920, 1024, 768, {0, 0, 2560, 1920}},   // high density: twice the size, no bars
      {1280, 720, 1280, 720, {0, 0, 1280, 720}},     // a 16:9 --size fills its own window
      {1, 1, 640, 480, {0, 0, 1, 1}},                // one pixel
      {0, 480, 640, 480, {0, 0, 0, 0}},              // minimised
      {40000, 30000, 16384, 16384, {5000, 0, 30000, 30000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.drawableWidth) + "x" + std::to_string(c.drawableHeight));
    PictureRect got = FitPicture(c.drawableWidth, c.drawableHeight, c.width, c.height);
    EXPECT_EQ(got.x, c.rect.x);
    EXPECT_EQ(got.y, c.rect.y);
    EXPECT_EQ(got.width, c.rect.width);
    EXPECT_EQ(got.height, c.rect.height);
  }
}

}  // namespace
