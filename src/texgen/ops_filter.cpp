// Placeholder bodies; the family is implemented in this file.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "ops.h"
#include "texgen.h"

void invertLayer(int32_t source, int32_t dest) {}
void embossLayer(int32_t source, int32_t dest) {}
void woodLayer(int32_t source, int32_t dest, int32_t shift) {}
void blurLayer(int32_t source, int32_t dest) {}
void sharpenLayer(int32_t source, int32_t dest) {}
void edgeHLayer(int32_t source, int32_t dest) {}
void edgeVLayer(int32_t source, int32_t dest) {}
void motionBlur(int32_t source, int32_t dest, int32_t radius) {}
void makeTilable(int32_t source, int32_t dest, int32_t border) {}
void medianLayer(int32_t source, int32_t dest) {}
