/*
 * Loads the GL driver early by doing one small draw on a worker thread through a surfaceless EGL
 * display. WarmUp opens libEGL and fetches the EGL entry points it needs. It then checks for the
 * surfaceless platform, initialises a display and creates a 64x64 pbuffer and a context. With
 * those made current it draws once through the shared `gl` table, then releases the context and
 * surface. Each failing step returns without a message. StartGlWarmup starts a worker only when
 * none is joinable, and FinishGlWarmup joins it.
 */
#include "gl_warmup.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "gl.h"
#include "gl_draw.h"
#include "gl_load.h"

namespace {

// The pbuffer's width and height, reused as the viewport's size.
constexpr EGLint kSurfaceSide = 64;

struct EglEntries {
  PFNEGLQUERYSTRINGPROC queryString;
  PFNEGLGETPLATFORMDISPLAYPROC getPlatformDisplay;
  PFNEGLINITIALIZEPROC initialize;
  PFNEGLBINDAPIPROC bindApi;
  PFNEGLCHOOSECONFIGPROC chooseConfig;
  PFNEGLCREATEPBUFFERSURFACEPROC createPbufferSurface;
  PFNEGLDESTROYSURFACEPROC destroySurface;
  PFNEGLCREATECONTEXTPROC createContext;
  PFNEGLDESTROYCONTEXTPROC destroyContext;
  PFNEGLMAKECURRENTPROC makeCurrent;
};

std::thread warmupWorker;

// The && chain stops at the first missing name and returns false, leaving later fields unset;
// WarmUp then returns without calling any of them.
bool FetchEgl(void* library, EglEntries* egl) {
  return FetchEntry(library, "eglQueryString", &egl->queryString) &&
         FetchEntry(library, "eglGetPlatformDisplay", &egl->getPlatformDisplay) &&
         FetchEntry(library, "eglInitialize", &egl->initialize) &&
         FetchEntry(library, "eglBindAPI", &egl->bindApi) &&
         FetchEntry(library, "eglChooseConfig", &egl->chooseConfig) &&
         FetchEntry(library, "eglCreatePbufferSurface", &egl->createPbufferSurface) &&
         FetchEntry(library, "eglDestroySurface", &egl->destroySurface) &&
         FetchEntry(library, "eglCreateContext", &egl->createContext) &&
         FetchEntry(library, "eglDestroyContext", &egl->destroyContext) &&
         FetchEntry(library, "eglMakeCurrent", &egl->makeCurrent);
}

// Matches whole space-separated tokens only: in "EGL_A_x EGL_A" the hit at 0 is followed by '_'
// and is skipped, and the hit at 8 has a space before it and '\0' after it, so it counts. A null
// list gives false.
bool HasExtension(const char* list, const char* name) {
  const size_t length = std::strlen(name);
  for (const char* at = list; at && (at = std::strstr(at, name)); at += length)
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

// Each quad gets its own glBegin/glEnd pair.
void Quad(GLfloat left, GLfloat right) {
  gl.glBegin(GL_QUADS);
  PutTexturedQuad({left, -1, right, 1, 0, 1, 0, kPlaneXY});
  gl.glEnd();
}

// A blended textured quad and a plain one, as the loading screen draws: the
// rasteriser compiles its first shaders here, which pages in the compiler.
void DrawOnce() {
  // Rows are 4 * 3 = 12 bytes, a multiple of GL's default unpack alignment of 4.
  uint8_t texels[4 * 4 * 3] = {};
  GLuint name = 0;
  gl.glGenTextures(1, &name);
  gl.glBindTexture(GL_TEXTURE_2D, name);
  // The default minification filter uses mipmaps, which this single-level texture lacks; without
  // GL_LINEAR the texture would be incomplete and would not sample.
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
  gl.glViewport(0, 0, kSurfaceSide, kSurfaceSide);
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // SRC_ALPHA, ONE blends additively.
  gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl.glEnable(GL_BLEND);
  gl.glEnable(GL_TEXTURE_2D);
  // Left half textured, right half untextured.
  Quad(-1, 0);
  gl.glDisable(GL_TEXTURE_2D);
  Quad(0, 1);
  // Waits until the rendering has run, so the driver work happens before the context is released.
  gl.glFinish();
  gl.glDeleteTextures(1, &name);
}

void WarmUp() {
  // Never closed: the display below keeps using it.
  void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  EglEntries egl;
  if (!library || !FetchEgl(library, &egl)) return;
  // Surfaceless: no window system, so nothing is shared with the dialog's.
  if (!HasExtension(egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
                    "EGL_MESA_platform_surfaceless"))
    return;
  // With the surfaceless platform no native display exists, so the default display is passed.
  EGLDisplay display =
      egl.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major, minor;
  // initialize must succeed before bindApi; desktop OpenGL is bound, not ES, because the table's
  // entries include glBegin and the other desktop-only calls.
  if (display == EGL_NO_DISPLAY || !egl.initialize(display, &major, &minor) ||
      !egl.bindApi(EGL_OPENGL_API))
    return;

  // The attribute list ends with EGL_NONE and asks for a config that can back a pbuffer and render
  // desktop GL.
  const EGLint configWanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT, EGL_NONE};
  const EGLint surfaceSize[] = {EGL_WIDTH, kSurfaceSide, EGL_HEIGHT, kSurfaceSide, EGL_NONE};
  EGLConfig config;
  EGLint configs = 0;
  // The call can succeed and still match nothing, which is why configs < 1 is checked as well.
  if (!egl.chooseConfig(display, configWanted, &config, 1, &configs) || configs < 1) return;
  EGLSurface surface = egl.createPbufferSurface(display, config, surfaceSize);
  if (surface == EGL_NO_SURFACE) return;
  EGLContext context = egl.createContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (context != EGL_NO_CONTEXT) {
    const char* module;
    // GlLoadProblem returns null only when both libraries opened and every entry is present, so
    // DrawOnce never calls a null entry.
    if (egl.makeCurrent(display, surface, surface, context) && !GlLoadProblem(&module)) {
      DrawOnce();
      // Releases the context before it is destroyed below.
      egl.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    egl.destroyContext(display, context);
  }
  // Reached whether or not a context was created, so the surface is never left behind.
  egl.destroySurface(display, surface);
}

}  // namespace

void StartGlWarmup() {
  // A std::thread is joinable while a worker runs or waits to be joined, so a second call does
  // nothing; assigning over a joinable thread would call std::terminate.
  if (!warmupWorker.joinable()) warmupWorker = std::thread(WarmUp);
}

void FinishGlWarmup() {
  if (warmupWorker.joinable()) warmupWorker.join();
}
