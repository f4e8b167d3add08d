// Runs a check with the plain byte loops and again with the wide ones (the
// second run is plain too where the processor lacks them).
#pragma once

#include <gtest/gtest.h>

#include "byte_kernels.h"

template <class Check>
void ForBothBuilds(Check check) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(UseWideByteKernels(wide) ? "wide build" : "plain build");
    check();
  }
  UseWideByteKernels(true);
}
