// Placeholder bodies; the family is implemented in this file.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "ops.h"
#include "texgen.h"

void addLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {}
void mulLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {}
void randCombineLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {}
void minCombineLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {}
void maxCombineLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {}
void xorLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {}
void orLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {}
void andLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2) {}
