// build.h - RunKernel: an operation's own loop compiled twice, for the plain
// and the wide kernel set.
#pragma once

#include "kernels.h"

// RunKernel(body) runs body() compiled for AVX-512 (F, BW, VL; 512-bit
// vectors) when the wide set is in use (kernels.h) and for plain x86-64
// otherwise; everything body calls that the compiler can see is inlined into
// each build (calls into the C library stay calls). The two give the same
// bytes: integer work, and floating-point operations in the same order
// without fused multiply-add. Loops meant to vectorise take their pointers as
// function parameters or locals: through the lambda's captures, every byte
// store might change them.
#if defined(__x86_64__)
#if defined(__clang__)
#define TEX_WIDE_BUILD gnu::target("avx512f,avx512bw,avx512vl"), clang::min_vector_width(512)
#else
#define TEX_WIDE_BUILD gnu::target("avx512f,avx512bw,avx512vl,prefer-vector-width=512")
#endif

template <class Body>
[[TEX_WIDE_BUILD, gnu::flatten]] void RunWideBody(const Body& body) {
  body();
}
#endif

template <class Body>
[[gnu::flatten]] void RunPlainBody(const Body& body) {
  body();
}

template <class Body>
void RunKernel(const Body& body) {
#if defined(__x86_64__)
  if (texKernels->wideLoops) {
    RunWideBody(body);
    return;
  }
#endif
  RunPlainBody(body);
}
