// hwl_dispatch.cpp - picks the AVX-512, AVX2 or plain x86-64 build of each
// inner loop and of the symbol decoder once, from what the processor runs.
#include "hwl_dispatch.h"

#include "cpu_features.h"
#include "hwl_decoders.h"
#include "hwl_kernels.h"
#include "hwl_wide.h"

namespace {

// Each half is synthesised vertically into its own half of s.even and s.odd, so each of those rows
// ends up holding hw low-pass values followed by hw high-pass values, which is the layout
// SynthesiseRow expects with h = hw.
template <int kLanes>
HWL_INLINE void PairBody(const StageRows& s, const PairInput& in, int k, double* out0,
                         double* out1) {
  const int hw = s.hw;
  hwlk::SynthesiseColumns<kLanes>(in.loLeft, in.hiLeft, k, s.hh, hw, s.even, s.odd);
  hwlk::SynthesiseColumns<kLanes>(in.loRight, in.hiRight, k, s.hh, hw, s.even + hw, s.odd + hw);
  // The even row becomes out0 (image row 2k) and the odd row becomes out1 (row 2k + 1).
  hwlk::SynthesiseRow<kLanes>(s.even, hw, out0);
  hwlk::SynthesiseRow<kLanes>(s.odd, hw, out1);
}

// A non-null real pointer takes precedence, and the integer coefficients are read only when real
// is null.
HWL_INLINE void ScaleBody(const StageSource& src, size_t at, int n, double* out) {
  if (src.real) hwlk::ScaleRow(src.real + at, src.factor, n, out);
  else hwlk::ScaleRow(src.integer + at, src.factor, n, out);
}

// One build of every kernel.
struct KernelSet {
  // Each field has the same signature as the public wrapper below that calls it.
  void (*pair)(const StageRows&, const PairInput&, int, double*, double*);
  void (*scale)(const StageSource&, size_t, int, double*);
  void (*packBgr)(const double*, const double*, const double*, int, uint8_t*);
  void (*packGrey)(const double*, int, uint8_t*);
  // The decoder lives in the same table, so a single UseKernels choice switches the decoder
  // together with the loops.
  void (*decode)(const RawPlane&, uint64_t, int16_t*);
};

// Instantiates the kernels for kLanes lanes under a target attribute, with
// the decoder built for that set.
#define HWL_KERNEL_SET(name, kLanes, TARGET, decoder)                                  \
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
  constexpr KernelSet k##name = {name##Pair, name##Scale, name##PackBgr, name##PackGrey, decoder};

// TARGET expands to nothing here, so this set carries no target attribute and is built on every
// platform, not only inside the x86-64 branch.
HWL_KERNEL_SET(Plain, 2, /* baseline x86-64 */, DecodeRawPlain)

#if defined(__x86_64__)
HWL_KERNEL_SET(Avx2, 4, HWL_TARGET_AVX2, DecodeRawShuffled)
constexpr KernelSet kAvx512 = {WidePair, WideScale, WidePackBgr, WidePackGrey, DecodeRawWide};

// Every subset HWL_TARGET_AVX512 names.
bool RunsAvx512(const CpuFeatures& cpu) {
  // Each feature in the HWL_TARGET_AVX512 string is tested. Skipping any of them would let that
  // build issue instructions the processor lacks. Because avx2 is required, kHasAvx512 implies
  // kHasAvx2.
  return cpu.avx2 && cpu.bmi1 && cpu.bmi2 && cpu.popcnt && cpu.avx512f && cpu.avx512bw &&
         cpu.avx512vl && cpu.avx512dq && cpu.avx512vbmi2;
}

// These flags are initialised dynamically, before kernels below, because objects in one
// translation unit are initialised in order of definition.
const bool kHasAvx2 = UsableCpuFeatures().avx2;
const bool kHasAvx512 = RunsAvx512(UsableCpuFeatures());
#else
// Off x86-64 the wider names alias the plain set and both flags are false, so Available can only
// return kPlain.
constexpr KernelSet kAvx2 = kPlain, kAvx512 = kPlain;
const bool kHasAvx2 = false, kHasAvx512 = false;
#endif

// The request drops one step at a time. For example, asking for kAvx512 on a processor with AVX2
// but without VBMI2 gives kAvx2, and asking for kAvx2 on an AVX-512 processor also gives kAvx2.
HwlKernels Available(HwlKernels widest) {
  if (widest == HwlKernels::kAvx512 && kHasAvx512) return HwlKernels::kAvx512;
  if (widest != HwlKernels::kPlain && kHasAvx2) return HwlKernels::kAvx2;
  return HwlKernels::kPlain;
}

// Any value other than the two wider builds maps to the plain set.
const KernelSet* SetOf(HwlKernels build) {
  return build == HwlKernels::kAvx512 ? &kAvx512 : build == HwlKernels::kAvx2 ? &kAvx2 : &kPlain;
}

// The widest allowed set is chosen at start-up, so the wrappers work without any UseKernels call.
const KernelSet* kernels = SetOf(Available(HwlKernels::kAvx512));

}  // namespace

// The returned value is the build now in use, which may be narrower than `widest`.
HwlKernels UseKernels(HwlKernels widest) {
  const HwlKernels build = Available(widest);
  kernels = SetOf(build);
  return build;
}

// Every wrapper reads the current kernels pointer on each call, so a UseKernels call redirects all
// five at once.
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

void DecodeRawPlane(const RawPlane& raw, uint64_t n, int16_t* plane) {
  kernels->decode(raw, n, plane);
}
