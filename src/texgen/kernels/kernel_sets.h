// kernel_sets.h - the kernels each table of kernels.h is made of (select.cpp).
#pragma once

#include "kernels.h"

// The plain set (byte_plain.cpp, sample_plain.cpp).
void MapChannelsPlain(const uint8_t* in, uint8_t* out, size_t n, const uint8_t tables[3][256]);
void CombineMappedPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n,
                        const uint8_t ta[256], const uint8_t tb[256], ByteOp op);
void PickPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float s1, float s2,
               bool max);
void AddWeightedPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float s1,
                      float s2);
void MulScaledPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float k);
void SineChainsPlain(const double start[8], const double startCos[8], double stepSin,
                     double stepCos, uint8_t table[256], uint64_t nearWhole[4]);
void BlendRunPlain(const LayerSampler& sampler, uint8_t* out, const int32_t* points,
                   const float* ramps, int n);

#if defined(__x86_64__)
// The wide set (byte_wide.cpp, hsv_wide.cpp, sample_wide.cpp).
void MapChannelsWide(const uint8_t* in, uint8_t* out, size_t n, const uint8_t tables[3][256]);
void CombineMappedWide(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n,
                       const uint8_t ta[256], const uint8_t tb[256], ByteOp op);
void PickWide(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float s1, float s2,
              bool max);
void AddWeightedWide(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float fa,
                     float fb);
void MulScaledWide(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float k);
void SineChainsWide(const double start[8], const double startCos[8], double stepSin, double stepCos,
                    uint8_t table[256], uint64_t nearWhole[4]);
void ChangeHsvLanes(const uint8_t* in, uint8_t* out, size_t pixels, const HsvChange& change);
void BlendRunWide(const LayerSampler& sampler, uint8_t* out, const int32_t* points,
                  const float* ramps, int n);
#endif
