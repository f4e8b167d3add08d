#include "gl_load.h"

#include <dlfcn.h>

#include <string>

#include "gl.h"

GlTable gl;

namespace {

struct Library {
  void* handle;
  std::string name;  // as asked for; empty until a load was tried
};

Library glLibrary;
Library gluLibrary;
std::string problem;

void* Open(Library* library, const char* name) {
  library->name = name;
  library->handle = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
  return library->handle;
}

const char* Problem(const char** module, const char* kind, const std::string& what,
                    const Library& library) {
  *module = kind;
  problem = "Could not load " + what + " from " + library.name;
  return problem.c_str();
}

}  // namespace

void* LookUpEntry(void* library, const char* name) {
  return library ? dlsym(library, name) : nullptr;
}

// Fills one entry of the table from `handle`, a local of the function that expands it.
#define KESTREL_FETCH(ret, name, params, args) FetchEntry(handle, #name, &gl.name);

bool LoadOpenGL(const char* library) {
  void* handle = Open(&glLibrary, library);
  KESTREL_GL_ENTRY_POINTS(KESTREL_FETCH)
  return handle != nullptr;
}

bool LoadGLU(const char* library) {
  void* handle = Open(&gluLibrary, library);
  KESTREL_GLU_ENTRY_POINTS(KESTREL_FETCH)
  return handle != nullptr;
}

#undef KESTREL_FETCH

const char* GlLoadProblem(const char** module) {
  if (!glLibrary.handle) return Problem(module, "OpenGL", "OpenGL", glLibrary);
  if (!gluLibrary.handle) return Problem(module, "GLu", "GLu", gluLibrary);
#define KESTREL_GL_CHECK(ret, name, params, args) \
  if (!gl.name) return Problem(module, "OpenGL", #name, glLibrary);
  KESTREL_GL_ENTRY_POINTS(KESTREL_GL_CHECK)
#undef KESTREL_GL_CHECK
#define KESTREL_GLU_CHECK(ret, name, params, args) \
  if (!gl.name) return Problem(module, "GLu", #name, gluLibrary);
  KESTREL_GLU_ENTRY_POINTS(KESTREL_GLU_CHECK)
#undef KESTREL_GLU_CHECK
  return nullptr;
}

// No dlclose: the driver's libraries (and GTK, fontconfig, D-Bus beside them)
// keep allocations reachable only from their own globals, which would read as
// leaks once unmapped; the process keeps them until it ends anyway.
void UnloadGL() {
  gl = GlTable{};
  gluLibrary = Library{};
  glLibrary = Library{};
}
