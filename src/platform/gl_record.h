// gl_record.h - stand-ins for the GL table: a recorder for call-level tests and
// a null table that only counts, for timing our own CPU work per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gl.h"

struct GlCall {
  std::string name;          // entry point, e.g. "glVertex3f"
  std::vector<double> args;  // numbers as passed; pointers as their address
};

struct GlRecording {
  std::vector<GlCall> calls;
  uint32_t nextTextureName;  // glGenTextures hands out 1, 2, 3, ...
};

extern GlRecording glRecording;

// Points every entry of `gl` at a recorder appending to glRecording (cleared).
void UseRecordingGl();
// Points every entry of `gl` at a function that does nothing but count calls.
void UseNullGl();
uint64_t NullGlCallCount();

// Convenience for tests: how many recorded calls have this name.
size_t CountGlCalls(const std::string& name);
