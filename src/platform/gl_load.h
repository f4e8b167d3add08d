// gl_load.h - fills the GL table by name from the system's libGL and libGLU.
//
// Loading happens silently at process entry. With GLVND's libGL the fetched
// entry points dispatch to whichever context is current, GLX or EGL alike, so
// the same table serves a window on a screen and SDL's offscreen driver.
#pragma once

constexpr const char* kOpenGlLibrary = "libGL.so.1";
constexpr const char* kGluLibrary = "libGLU.so.1";

// Each returns false when the library cannot be opened. A name the library
// does not export leaves its entry null.
bool LoadOpenGL(const char* library);
bool LoadGLU(const char* library);

// Why the table cannot serve the show, or nullptr when it is complete:
// "Could not load OpenGL from <library>" / "Could not load GLu from <library>"
// for a library that did not open, "Could not load <entry> from <library>" for
// a missing entry point. *module is "OpenGL" or "GLu".
const char* GlLoadProblem(const char** module);

// Clears the table; the libraries stay loaded until the process ends.
void UnloadGL();

// The address of `name` in a library dlopen returned, or null (also when
// `library` is null).
void* LookUpEntry(void* library, const char* name);

// LookUpEntry as the function pointer type of *entry; true when found.
template <typename Fn>
bool FetchEntry(void* library, const char* name, Fn* entry) {
  *entry = reinterpret_cast<Fn>(LookUpEntry(library, name));
  return *entry != nullptr;
}
