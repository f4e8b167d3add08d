// hwl_dispatch.cpp - picks the AVX2 or the plain x86-64 build of each inner
// loop once, from what the processor reports.
#include "hwl_dispatch.h"

#include "hwl_kernels.h"

namespace {

template <int kLanes>
HWL_INLINE void PairBody(const StageRows& s, const PairInput& in, int k, double* out0,
                         double* out1) {
  const int hw = s.hw;
  hwlk::SynthesiseColumns<kLanes>(in.loLeft, in.hiLeft, k, s.hh, hw, s.even, s.odd);
  hwlk::SynthesiseColumns<kLanes>(in.loRight, in.hiRight, k, s.hh, hw, s.even + hw,
                                  s.odd + hw);
  hwlk::SynthesiseRow<kLanes>(s.even, hw, out0);
  hwlk::SynthesiseRow<kLanes>(s.odd, hw, out1);
}

void PairBase(const StageRows& s, const PairInput& in, int k, double* out0, double* out1) {
  PairBody<2>(s, in, k, out0, out1);
}

void ScaleBase(const StageSource& src, size_t at, int n, double* out) {
  if (src.real)
    hwlk::ScaleRow(src.real + at, src.factor, n, out);
  else
    hwlk::ScaleRow(src.integer + at, src.factor, n, out);
}

void PackBgrBase(const double* y, const double* u, const double* v, int n, uint8_t* out) {
  hwlk::PackBgrRow<2>(y, u, v, n, out);
}

void PackGreyBase(const double* in, int n, uint8_t* out) { hwlk::PackGreyRow<2>(in, n, out); }

#if defined(__x86_64__) || defined(__i386__)
#define HWL_AVX2 __attribute__((target("avx2")))

HWL_AVX2 void PairAvx2(const StageRows& s, const PairInput& in, int k, double* out0,
                       double* out1) {
  PairBody<4>(s, in, k, out0, out1);
}

HWL_AVX2 void ScaleAvx2(const StageSource& src, size_t at, int n, double* out) {
  if (src.real)
    hwlk::ScaleRow(src.real + at, src.factor, n, out);
  else
    hwlk::ScaleRow(src.integer + at, src.factor, n, out);
}

HWL_AVX2 void PackBgrAvx2(const double* y, const double* u, const double* v, int n,
                          uint8_t* out) {
  hwlk::PackBgrRow<4>(y, u, v, n, out);
}

HWL_AVX2 void PackGreyAvx2(const double* in, int n, uint8_t* out) {
  hwlk::PackGreyRow<4>(in, n, out);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#else
const bool kHasAvx2 = false;
#define PairAvx2 PairBase
#define ScaleAvx2 ScaleBase
#define PackBgrAvx2 PackBgrBase
#define PackGreyAvx2 PackGreyBase
#endif

bool useAvx2 = kHasAvx2;

}  // namespace

bool UseWideKernels(bool wide) {
  useAvx2 = wide && kHasAvx2;
  return useAvx2;
}

bool WideKernelsInUse() { return useAvx2; }

void SynthesisePair(const StageRows& s, const PairInput& in, int k, double* out0,
                    double* out1) {
  if (useAvx2)
    PairAvx2(s, in, k, out0, out1);
  else
    PairBase(s, in, k, out0, out1);
}

void ScaleSourceRow(const StageSource& src, size_t at, int n, double* out) {
  if (useAvx2)
    ScaleAvx2(src, at, n, out);
  else
    ScaleBase(src, at, n, out);
}

void PackBgrRows(const double* y, const double* u, const double* v, int n, uint8_t* out) {
  if (useAvx2)
    PackBgrAvx2(y, u, v, n, out);
  else
    PackBgrBase(y, u, v, n, out);
}

void PackGreyRows(const double* in, int n, uint8_t* out) {
  if (useAvx2)
    PackGreyAvx2(in, n, out);
  else
    PackGreyBase(in, n, out);
}
