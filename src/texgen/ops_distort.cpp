// Placeholder bodies; the family is implemented in this file.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "ops.h"
#include "texgen.h"

void sineDistort(int32_t source, int32_t dest, float rowFrequency, float xAmplitude, float columnFrequency, float yAmplitude) {}
void twirlLayer(int32_t source, int32_t dest, float strength, float radiusScale) {}
void mapDistort(int32_t source, int32_t map, int32_t dest, float xFactor, float yFactor) {}
void tileLayer(int32_t source, int32_t dest) {}
void noiseDistort(int32_t source, int32_t dest, int32_t seed, int32_t amount) {}
void moveDistort(int32_t source, int32_t dest, int32_t dx, int32_t dy) {}
void kaleidLayer(int32_t source, int32_t dest, int32_t quadrant) {}
void tunnelDistort(int32_t source, int32_t dest, float depth) {}
void sculptureLayer(int32_t source, int32_t dest) {}
void logPolLayer(int32_t source, int32_t dest) {}
void erodeLayer(int32_t source, int32_t dest) {}
void dilateLayer(int32_t source, int32_t dest) {}
