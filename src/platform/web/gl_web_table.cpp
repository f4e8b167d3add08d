// gl_web_table.cpp - the GL table of the web build: every entry point is ours.
#include "gl_load.h"
#include "gl_web.h"
#include "gl_web_calls.h"

GlTable gl;

bool UseWebGl() {
  if (!CreateWebBatch()) return false;
  ResetWebGlState();
#define KESTREL_WEB_USE(ret, name, params, args) gl.name = Web_##name;
  KESTREL_GL_ENTRY_POINTS(KESTREL_WEB_USE)
  KESTREL_GLU_ENTRY_POINTS(KESTREL_WEB_USE)
#undef KESTREL_WEB_USE
  return true;
}

// Every entry point is ours: nothing can be missing.
const char* GlLoadProblem(const char**) { return nullptr; }
