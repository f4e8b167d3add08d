// hwl_decoders.h - the builds of DecodeRawPlane (hwl_decode.cpp), one per
// kernel set of hwl_dispatch.cpp; all give the same coefficients.
#pragma once

#include "hwl_dispatch.h"

void DecodeRawPlain(const RawPlane& raw, uint64_t n, int16_t* plane);

#if defined(__x86_64__)
// Four symbols a step through a table and pshufb: built for baseline x86-64
// (pshufb as asm), run only where AVX2 was found.
void DecodeRawShuffled(const RawPlane& raw, uint64_t n, int16_t* plane);
// Up to 32 symbols a step (VBMI2 expand, BMI2 pext).
HWL_TARGET_AVX512 void DecodeRawWide(const RawPlane& raw, uint64_t n, int16_t* plane);
#endif
