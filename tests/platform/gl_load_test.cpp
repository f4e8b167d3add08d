#include <gtest/gtest.h>

#include <string>

#include "gl.h"
#include "gl_load.h"

namespace {

struct LoadCase {
  const char* name;
  const char* glLibrary;
  const char* gluLibrary;
  const char* module;  // nullptr: the table is complete
  const char* problem;
};

// Every entry of the table must exist in the system's libraries; a library
// that is missing, or lacks an entry, is named in the report.
TEST(GlLoad, ProblemsNameTheLibraryOrTheEntryPoint) {
  const LoadCase cases[] = {
      {"system libraries", kOpenGlLibrary, kGluLibrary, nullptr, nullptr},
      {"no OpenGL", "libKestrelNoGL.so.1", kGluLibrary, "OpenGL",
       "Could not load OpenGL from libKestrelNoGL.so.1"},
      {"no GLU", kOpenGlLibrary, "libKestrelNoGLU.so.1", "GLu",
       "Could not load GLu from libKestrelNoGLU.so.1"},
      {"not a GL library", "libm.so.6", kGluLibrary, "OpenGL",
       "Could not load glClear from libm.so.6"},
      {"not a GLU library", kOpenGlLibrary, "libm.so.6", "GLu",
       "Could not load gluPerspective from libm.so.6"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadOpenGL(c.glLibrary);
    LoadGLU(c.gluLibrary);
    const char* module = nullptr;
    const char* problem = GlLoadProblem(&module);
    if (!c.problem) {
      EXPECT_EQ(problem, nullptr) << problem;
    } else {
      ASSERT_NE(problem, nullptr);
      EXPECT_STREQ(problem, c.problem);
      EXPECT_STREQ(module, c.module);
    }
    UnloadGL();
    EXPECT_EQ(gl.glClear, nullptr);
  }
}

}  // namespace
