// hwl_wide.h - the AVX-512 build (F, BW, VL, DQ, VBMI2; BMI2) of the inner loops,
// called through hwl_dispatch only where the processor has those subsets.
#pragma once

#include "hwl_dispatch.h"

#if defined(__x86_64__)
HWL_TARGET_AVX512 void WidePair(const StageRows& s, const PairInput& in, int k, double* out0,
                                double* out1);
HWL_TARGET_AVX512 void WideScale(const StageSource& src, size_t at, int n, double* out);
HWL_TARGET_AVX512 void WidePackBgr(const double* y, const double* u, const double* v, int n,
                                   uint8_t* out);
HWL_TARGET_AVX512 void WidePackGrey(const double* in, int n, uint8_t* out);
#endif
