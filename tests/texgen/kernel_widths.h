// kernel_widths.h - runs a test body once per kernel build the processor
// can run (AVX-512 when present, and plain), so both are checked.
#pragma once

#include <gtest/gtest.h>

#include "scratch.h"

template <class Body>
void ForEachKernelWidth(Body body) {
  for (bool wide : {true, false}) {
    if (UseWideTexKernels(wide) != wide) continue;
    SCOPED_TRACE(wide ? "wide kernels" : "plain kernels");
    body();
  }
  UseWideTexKernels(true);
}
