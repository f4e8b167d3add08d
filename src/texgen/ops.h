// ops.h - the 46 TexGen operations, one family per file (ops_*.cpp).
// Argument lists are the parameter slots in order, as the dispatcher passes them.
#pragma once

#include <cstddef>
#include <cstdint>

// Sources (opcodes 0-8): overwrite their whole target layer.
void subPlasma(int32_t layer, int32_t step, int32_t seed, int32_t amplitude, bool colour);
void sinePlasma(int32_t layer, float xFrequency, float yFrequency, float amplitude);
void perlinNoise(int32_t layer, int32_t step, int32_t seed, int32_t amplitude, int32_t persistence,
                 int32_t octaves, bool colour);
void particle(int32_t layer, float size);
void colorLayer(int32_t layer, int32_t red, int32_t green, int32_t blue);
void checkerBoardLayer(int32_t layer, int32_t cellWidth, int32_t cellHeight, int32_t r1, int32_t g1,
                       int32_t b1, int32_t r2, int32_t g2, int32_t b2);
void blobsLayer(int32_t layer, int32_t seed, int32_t count, bool colour);
// bailout is compared with zr² + zi², so 4 means |z| > 2; z starts at c, so a point whose |c|²
// already exceeds bailout counts 0, and one that neither escapes in 256 steps nor repeats its
// exact state counts 255.
void mandelBrot(int32_t layer, float left, float viewWidth, float top, float viewHeight,
                float bailout);
void cellMachine(int32_t layer, int32_t seed, int32_t rule);

// Combine (10-17)
void addLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2);
void mulLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2);
void randCombineLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2);
void minCombineLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2);
void maxCombineLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2);
void xorLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2);
void orLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2);
void andLayers(int32_t a, int32_t b, int32_t dest, float s1, float s2);

// Colour (20-26)
void scaleLayerRGB(int32_t source, int32_t dest, float r, float g, float b);
// Multiplies h, s and v, then clamps s to [0, 1] and v to [0, 255] before converting back.
void scaleLayerHSV(int32_t source, int32_t dest, float h, float s, float v);
// Each offset is added in wrapping 32-bit arithmetic, then clamped: 200 + 100 gives 255 and 30 -
// 50 gives 0.
void adjustLayerRGB(int32_t source, int32_t dest, int32_t r, int32_t g, int32_t b);
// A grey pixel enters with hue -1 and saturation 0, so adding (0, 0.5, 0) to grey 100 wraps the
// hue to 359 and gives (100, 50, 50).
void adjustLayerHSV(int32_t source, int32_t dest, float h, float s, float v);
// Each frequency is multiplied by pi, and byte i maps to trunc((sin(i f) + 1) x 127.5), so for a
// finite frequency byte 0 becomes 127.
void sineLayerRGB(int32_t source, int32_t dest, float r, float g, float b);
// Byte b becomes the count of pixels at or below b times 255 / (width x height), summed in single
// precision and rounded half to even.
void equalizeRGB(int32_t source, int32_t dest);
// Starts each table at the lowest present byte lo and climbs by counts x (hi - lo) / pixels, so a
// channel holding only 100 maps every byte to 100.
void stretchRGB(int32_t source, int32_t dest);

// Filters (30-39)
void invertLayer(int32_t source, int32_t dest);
void embossLayer(int32_t source, int32_t dest);
void woodLayer(int32_t source, int32_t dest, int32_t shift);
void blurLayer(int32_t source, int32_t dest);
void sharpenLayer(int32_t source, int32_t dest);
void edgeHLayer(int32_t source, int32_t dest);
void edgeVLayer(int32_t source, int32_t dest);
void motionBlur(int32_t source, int32_t dest, int32_t radius);
void makeTilable(int32_t source, int32_t dest, int32_t border);
void medianLayer(int32_t source, int32_t dest);

// Distortions (40-51)
void sineDistort(int32_t source, int32_t dest, float rowFrequency, float xAmplitude,
                 float columnFrequency, float yAmplitude);
void twirlLayer(int32_t source, int32_t dest, float strength, float radiusScale);
void mapDistort(int32_t source, int32_t map, int32_t dest, float xFactor, float yFactor);
void tileLayer(int32_t source, int32_t dest);
void noiseDistort(int32_t source, int32_t dest, int32_t seed, int32_t amount);
void moveDistort(int32_t source, int32_t dest, int32_t dx, int32_t dy);
void kaleidLayer(int32_t source, int32_t dest, int32_t quadrant);
void tunnelDistort(int32_t source, int32_t dest, float depth);
void sculptureLayer(int32_t source, int32_t dest);
void logPolLayer(int32_t source, int32_t dest);
void erodeLayer(int32_t source, int32_t dest);
void dilateLayer(int32_t source, int32_t dest);
