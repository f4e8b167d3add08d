// gl_load.h - fills the GL table by name from the system's libGL and libGLU.
#pragma once

// Each returns false when the library cannot be opened ("Could not load OpenGL
// from <name>" / "Could not load GLu from <name>" in *error). A name the
// library does not export leaves its entry null; MissingGlEntryPoint() names
// the first such entry, or returns nullptr when the table is complete.
bool LoadOpenGL(const char* library, const char** error);
bool LoadGLU(const char* library, const char** error);
const char* MissingGlEntryPoint();
void UnloadGL();
