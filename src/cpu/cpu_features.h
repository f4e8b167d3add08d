// cpu_features.h - what the processor runs beyond baseline x86-64, for the
// libraries that choose a build of their kernels (HWL, TexGen).
//
// Asked once, on first use. KESTREL_NO_SIMD in the environment, set to
// anything but "" or "0", turns every answer false: one switch that keeps
// both libraries on their plain kernels (the same bytes, slower). Every
// answer is false on processors other than x86-64.
#pragma once

struct CpuFeatures {
  bool avx2, bmi1, bmi2, popcnt;
  bool avx512f, avx512bw, avx512vl, avx512dq, avx512vbmi, avx512vbmi2;
};

// The same answers for the whole run, from any thread, static initialisers included.
const CpuFeatures& UsableCpuFeatures();
