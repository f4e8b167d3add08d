// Placeholder bodies; the family is implemented in this file.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "ops.h"
#include "texgen.h"

void scaleLayerRGB(int32_t source, int32_t dest, float r, float g, float b) {}
void scaleLayerHSV(int32_t source, int32_t dest, float h, float s, float v) {}
void adjustLayerRGB(int32_t source, int32_t dest, int32_t r, int32_t g, int32_t b) {}
void adjustLayerHSV(int32_t source, int32_t dest, float h, float s, float v) {}
void sineLayerRGB(int32_t source, int32_t dest, float r, float g, float b) {}
void equalizeRGB(int32_t source, int32_t dest) {}
void stretchRGB(int32_t source, int32_t dest) {}
