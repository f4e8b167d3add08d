// cpu_features.cpp - the one processor query and the one read of KESTREL_NO_SIMD.
#include "cpu_features.h"

#include <cstdlib>
#include <cstring>

namespace {

// Any non-empty value other than "0" counts as set, so an unset variable, an empty one or "0" all
// leave the processor features in use.
bool SimdSwitchedOff() {
  const char* value = std::getenv("KESTREL_NO_SIMD");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// When the switch is set, the zero-initialised struct comes back with every field false, and off
// x86-64 the queries are compiled out with the same result.
CpuFeatures Query() {
  CpuFeatures cpu = {};
  if (SimdSwitchedOff()) return cpu;
#if defined(__x86_64__)
  __builtin_cpu_init();  // static initialisers may run before the runtime's own
  cpu.avx2 = __builtin_cpu_supports("avx2");
  cpu.bmi1 = __builtin_cpu_supports("bmi");
  cpu.bmi2 = __builtin_cpu_supports("bmi2");
  cpu.popcnt = __builtin_cpu_supports("popcnt");
  cpu.avx512f = __builtin_cpu_supports("avx512f");
  cpu.avx512bw = __builtin_cpu_supports("avx512bw");
  cpu.avx512vl = __builtin_cpu_supports("avx512vl");
  cpu.avx512dq = __builtin_cpu_supports("avx512dq");
  cpu.avx512vbmi = __builtin_cpu_supports("avx512vbmi");
  cpu.avx512vbmi2 = __builtin_cpu_supports("avx512vbmi2");
#endif
  return cpu;
}

}  // namespace

const CpuFeatures& UsableCpuFeatures() {
  // Query runs only on the first call; every later call returns this same stored struct.
  static const CpuFeatures features = Query();
  return features;
}
