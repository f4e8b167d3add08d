#include "gl_load.h"

#include <dlfcn.h>

#include <string>

#include "gl.h"

GlTable gl;

namespace {

void* glLibrary;
void* gluLibrary;
std::string loadError;

bool Open(const char* library, const char* what, void** handle, const char** error) {
  *handle = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
  if (*handle) return true;
  loadError = std::string("Could not load ") + what + " from " + library;
  if (error) *error = loadError.c_str();
  return false;
}

template <typename Fn>
void Fetch(void* handle, const char* name, Fn* entry) {
  *entry = reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

bool LoadOpenGL(const char* library, const char** error) {
  if (!Open(library, "OpenGL", &glLibrary, error)) return false;
#define KESTREL_GL_FETCH(ret, name, params, args) Fetch(glLibrary, #name, &gl.name);
  KESTREL_GL_ENTRY_POINTS(KESTREL_GL_FETCH)
  return true;
}

bool LoadGLU(const char* library, const char** error) {
  if (!Open(library, "GLu", &gluLibrary, error)) return false;
  KESTREL_GLU_ENTRY_POINTS(KESTREL_GL_FETCH)
  return true;
}

const char* MissingGlEntryPoint() {
#define KESTREL_GL_CHECK(ret, name, params, args) \
  if (!gl.name) return #name;
  KESTREL_GL_ENTRY_POINTS(KESTREL_GL_CHECK)
  KESTREL_GLU_ENTRY_POINTS(KESTREL_GL_CHECK)
  return nullptr;
}

void UnloadGL() {
  gl = GlTable{};
  if (gluLibrary) dlclose(gluLibrary);
  if (glLibrary) dlclose(glLibrary);
  gluLibrary = glLibrary = nullptr;
}
