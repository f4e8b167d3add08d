// hwl_dispatch.cpp - picks the AVX-512, AVX2 or plain x86-64 build of each
// inner loop once, from what the processor reports.
#include "hwl_dispatch.h"

#include <cstdlib>
#include <cstring>

#include "hwl_kernels.h"
#include "hwl_wide.h"

namespace {

template <int kLanes>
HWL_INLINE void PairBody(const StageRows& s, const PairInput& in, int k, double* out0,
                         double* out1) {
  const int hw = s.hw;
  hwlk::SynthesiseColumns<kLanes>(in.loLeft, in.hiLeft, k, s.hh, hw, s.even, s.odd);
  hwlk::SynthesiseColumns<kLanes>(in.loRight, in.hiRight, k, s.hh, hw, s.even + hw, s.odd + hw);
  hwlk::SynthesiseRow<kLanes>(s.even, hw, out0);
  hwlk::SynthesiseRow<kLanes>(s.odd, hw, out1);
}

HWL_INLINE void ScaleBody(const StageSource& src, size_t at, int n, double* out) {
  if (src.real) hwlk::ScaleRow(src.real + at, src.factor, n, out);
  else hwlk::ScaleRow(src.integer + at, src.factor, n, out);
}

// One build of every kernel.
struct KernelSet {
  void (*pair)(const StageRows&, const PairInput&, int, double*, double*);
  void (*scale)(const StageSource&, size_t, int, double*);
  void (*packBgr)(const double*, const double*, const double*, int, uint8_t*);
  void (*packGrey)(const double*, int, uint8_t*);
};

// Instantiates the kernels for kLanes lanes under a target attribute.
#define HWL_KERNEL_SET(name, kLanes, TARGET)                                           \
  TARGET void name##Pair(const StageRows& s, const PairInput& in, int k, double* out0, \
                         double* out1) {                                               \
    PairBody<kLanes>(s, in, k, out0, out1);                                            \
  }                                                                                    \
  TARGET void name##Scale(const StageSource& src, size_t at, int n, double* out) {     \
    ScaleBody(src, at, n, out);                                                        \
  }                                                                                    \
  TARGET void name##PackBgr(const double* y, const double* u, const double* v, int n,  \
                            uint8_t* out) {                                            \
    hwlk::PackBgrRow<kLanes>(y, u, v, n, out);                                         \
  }                                                                                    \
  TARGET void name##PackGrey(const double* in, int n, uint8_t* out) {                  \
    hwlk::PackGreyRow<kLanes>(in, n, out);                                             \
  }                                                                                    \
  constexpr KernelSet k##name = {name##Pair, name##Scale, name##PackBgr, name##PackGrey};

HWL_KERNEL_SET(Plain, 2, /* baseline x86-64 */)

#if defined(__x86_64__)
HWL_KERNEL_SET(Avx2, 4, HWL_TARGET_AVX2)
constexpr KernelSet kAvx512 = {WidePair, WideScale, WidePackBgr, WidePackGrey};

// Static initialisers may run before the library's own feature query.
bool CpuHas(bool wide) {
  __builtin_cpu_init();
  if (!wide) return __builtin_cpu_supports("avx2");
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}

const bool kHasAvx2 = CpuHas(false);
const bool kHasAvx512 = kHasAvx2 && CpuHas(true);
#else
constexpr KernelSet kAvx2 = kPlain, kAvx512 = kPlain;
const bool kHasAvx2 = false, kHasAvx512 = false;
#endif

HwlKernels Available(HwlKernels widest) {
  if (widest == HwlKernels::kAvx512 && kHasAvx512) return HwlKernels::kAvx512;
  if (widest != HwlKernels::kPlain && kHasAvx2) return HwlKernels::kAvx2;
  return HwlKernels::kPlain;
}

const KernelSet* SetOf(HwlKernels build) {
  return build == HwlKernels::kAvx512 ? &kAvx512 : build == HwlKernels::kAvx2 ? &kAvx2 : &kPlain;
}

// KESTREL_NO_SIMD (set, and neither empty nor "0") keeps the plain build, as
// it keeps TexGen's plain kernels: one switch for the project.
HwlKernels Widest() {
  const char* noSimd = std::getenv("KESTREL_NO_SIMD");
  const bool plain = noSimd != nullptr && *noSimd != '\0' && std::strcmp(noSimd, "0") != 0;
  return plain ? HwlKernels::kPlain : HwlKernels::kAvx512;
}

HwlKernels inUse = Available(Widest());
const KernelSet* kernels = SetOf(inUse);

}  // namespace

HwlKernels UseKernels(HwlKernels widest) {
  inUse = Available(widest);
  kernels = SetOf(inUse);
  return inUse;
}

HwlKernels KernelsInUse() { return inUse; }

void SynthesisePair(const StageRows& s, const PairInput& in, int k, double* out0, double* out1) {
  kernels->pair(s, in, k, out0, out1);
}

void ScaleSourceRow(const StageSource& src, size_t at, int n, double* out) {
  kernels->scale(src, at, n, out);
}

void PackBgrRows(const double* y, const double* u, const double* v, int n, uint8_t* out) {
  kernels->packBgr(y, u, v, n, out);
}

void PackGreyRows(const double* in, int n, uint8_t* out) { kernels->packGrey(in, n, out); }
