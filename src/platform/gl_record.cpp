/*
 * Builds two replacement sets of functions for every GL and GLU entry of the `gl` table and
 * switches the table to one of them. The recorders append each call's name and its arguments, as
 * doubles, to glRecording. The null functions only bump a counter. In both sets glGenTextures is
 * swapped for a version that writes increasing non-zero names into the caller's array.
 * CountGlCalls and NullGlCallCount read back the results.
 */
#include "gl_record.h"

#include <type_traits>

GlRecording glRecording;

namespace {

// Counts every call through the null table; only UseNullGl resets it.
uint64_t nullCalls;

template <typename T>
double AsNumber(T value) {
  // A pointer is kept as its address, so recorded pointers can be compared for identity but never
  // dereferenced.
  if constexpr (std::is_pointer_v<T>)
    return static_cast<double>(reinterpret_cast<uintptr_t>(value));
  else return static_cast<double>(value);
}

template <typename... Args>
void Record(const char* name, Args... args) {
  // The braced pack expansion evaluates left to right, so args keeps the call's order; an entry
  // without parameters records an empty args.
  glRecording.calls.push_back(GlCall{name, {AsNumber(args)...}});
}

// The value-initialised ret() gives 0 or null for values and plain `return void()` for void
// entries.
#define KESTREL_GL_RECORDER(ret, name, params, args) \
  ret Record_##name params {                         \
    Record(#name KESTREL_GL_COMMA_ARGS args);        \
    return ret();                                    \
  }
// The comma appears only when the parameter list is non-empty, so `()` expands to Record("name")
// with no trailing comma.
#define KESTREL_GL_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
#define KESTREL_GL_NULL(ret, name, params, args) \
  ret Null_##name params {                       \
    ++nullCalls;                                 \
    return ret();                                \
  }

// Textures get real names so code that checks them sees distinct, non-zero ones.
void Record_glGenTexturesNames(GLsizei n, GLuint* names) {
  // Pre-increment after the reset to 0 makes the first name 1; two calls with n = 2 give 1, 2 and
  // then 3, 4. An n of 0 or less writes nothing.
  for (GLsizei i = 0; i < n; ++i) names[i] = ++glRecording.nextTextureName;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Each list expands once per macro, giving every entry both a Record_ and a Null_ function.
KESTREL_GL_ENTRY_POINTS(KESTREL_GL_RECORDER)
KESTREL_GLU_ENTRY_POINTS(KESTREL_GL_RECORDER)
KESTREL_GL_ENTRY_POINTS(KESTREL_GL_NULL)
KESTREL_GLU_ENTRY_POINTS(KESTREL_GL_NULL)
#pragma GCC diagnostic pop

void Record_glGenTexturesWithNames(GLsizei n, GLuint* names) {
  // The call is recorded first, with n and the array's address, and only then are the names
  // written.
  Record_glGenTextures(n, names);
  Record_glGenTexturesNames(n, names);
}

// UseNullGl does not reset this, so names keep rising across switches to the null table.
uint32_t nullTextureName;
void Null_glGenTexturesWithNames(GLsizei n, GLuint* names) {
  ++nullCalls;
  for (GLsizei i = 0; i < n; ++i) names[i] = ++nullTextureName;
}

}  // namespace

void UseRecordingGl() {
  // Clears the calls and sets nextTextureName back to 0 before any entry is repointed.
  glRecording = GlRecording{};
#define KESTREL_GL_USE_RECORDER(ret, name, params, args) gl.name = Record_##name;
  // The glGenTextures assignment must come after both lists so that it overrides the generated
  // recorder.
  KESTREL_GL_ENTRY_POINTS(KESTREL_GL_USE_RECORDER)
  KESTREL_GLU_ENTRY_POINTS(KESTREL_GL_USE_RECORDER)
  gl.glGenTextures = Record_glGenTexturesWithNames;
}

void UseNullGl() {
  nullCalls = 0;
#define KESTREL_GL_USE_NULL(ret, name, params, args) gl.name = Null_##name;
  KESTREL_GL_ENTRY_POINTS(KESTREL_GL_USE_NULL)
  KESTREL_GLU_ENTRY_POINTS(KESTREL_GL_USE_NULL)
  gl.glGenTextures = Null_glGenTexturesWithNames;
}

uint64_t NullGlCallCount() { return nullCalls; }

size_t CountGlCalls(const std::string& name) {
  size_t n = 0;
  // Adds 1 for each exact full-name match.
  for (const GlCall& call : glRecording.calls) n += call.name == name;
  return n;
}
