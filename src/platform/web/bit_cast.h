// bit_cast.h - std::bit_cast for the web build: the libc++ of emscripten 3.1.6
// predates it. Forced into every file of that build only (CMakeLists.txt).
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
