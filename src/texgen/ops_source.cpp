// Placeholder bodies; the family is implemented in this file.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "ops.h"
#include "texgen.h"

void subPlasma(int32_t layer, int32_t step, int32_t seed, int32_t amplitude, bool colour) {}
void sinePlasma(int32_t layer, float xFrequency, float yFrequency, float amplitude) {}
void perlinNoise(int32_t layer, int32_t step, int32_t seed, int32_t amplitude, int32_t persistence, int32_t octaves, bool colour) {}
void particle(int32_t layer, float size) {}
void colorLayer(int32_t layer, int32_t red, int32_t green, int32_t blue) {}
void checkerBoardLayer(int32_t layer, int32_t cellWidth, int32_t cellHeight, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2) {}
void blobsLayer(int32_t layer, int32_t seed, int32_t count, bool colour) {}
void mandelBrot(int32_t layer, float left, float viewWidth, float top, float viewHeight, float bailout) {}
void cellMachine(int32_t layer, int32_t seed, int32_t rule) {}
