// gl_web_calls.h - the web backend's version of every entry point of gl.h,
// named Web_<entry point>, and the call that puts them in the table.
#pragma once

#include "gl.h"

#define KESTREL_WEB_DECLARE(ret, name, params, args) ret Web_##name params;
KESTREL_GL_ENTRY_POINTS(KESTREL_WEB_DECLARE)
KESTREL_GLU_ENTRY_POINTS(KESTREL_WEB_DECLARE)
#undef KESTREL_WEB_DECLARE

// With a WebGL context current: compiles the shader, sets a fresh context's
// state and fills `gl`. False when the shader does not build.
bool UseWebGl();
