// wide.h - what a file of AVX-512 kernels needs: the intrinsics and the
// target attributes for functions run only when the processor has them.
#pragma once

#if defined(__x86_64__)

// GCC 12 reports its own intrinsic headers' placeholder vectors as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#define WIDE __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
#define WIDE_INLINE WIDE inline __attribute__((always_inline))

#endif
