// gl_calls.h - comparing recorded GL calls in tests.
#pragma once

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "gl_record.h"

inline bool operator==(const GlCall& a, const GlCall& b) {
  return a.name == b.name && a.args == b.args;
}

// Equal as the single-precision values GL receives. Expectations are best
// written in doubles and compared this way: GCC 12 at -O2 can fold a
// double -> float -> double round trip of constants away.
inline bool SameAsFloats(const GlCall& a, const GlCall& b) {
  if (a.name != b.name || a.args.size() != b.args.size()) return false;
  for (size_t i = 0; i < a.args.size(); ++i)
    if (float(a.args[i]) != float(b.args[i])) return false;
  return true;
}

inline void PrintTo(const GlCall& call, std::ostream* out) {
  *out << call.name << "(" << std::setprecision(17);
  for (size_t i = 0; i < call.args.size(); ++i) *out << (i ? ", " : "") << call.args[i];
  *out << ")";
}

// The recorded calls with the given name, in order.
inline std::vector<GlCall> CallsNamed(const std::string& name) {
  std::vector<GlCall> found;
  std::copy_if(glRecording.calls.begin(), glRecording.calls.end(), std::back_inserter(found),
               [&](const GlCall& call) { return call.name == name; });
  return found;
}

inline std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (const GlCall& call : glRecording.calls) names.push_back(call.name);
  return names;
}

// Reads back an array the code handed to GL by address.
inline const float* ArrayAt(double address) {
  return reinterpret_cast<const float*>(static_cast<uintptr_t>(address));
}
