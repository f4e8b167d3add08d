// kernels.h - TexGen's kernels: the whole-layer loops the operations hand
// their bytes to, in one table per build, and the one switch between them.
//
// Plain: portable C++, the rule as written (kernels/*_plain.cpp, and the
// operations' own loops compiled for baseline x86-64 or any other
// processor); the tests compare the wide set with these. Wide: AVX-512 F, BW, VL and VBMI
// (kernels/*_wide.cpp, x86-64 only), and the operations' own loops compiled again for AVX-512
// (RunKernel, kernels/build.h). Both give the same bytes: every wide kernel either repeats the
// plain IEEE operations lane by lane or reaches the same rounding through steps that are exact (the
// notes in each file say why).
//
// The table is chosen once, at start-up: the wide one when UsableCpuFeatures
// (cpu_features.h) has every subset above, which KESTREL_NO_SIMD turns off
// (for HWL too). Tests run the whole suite once per table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hsv.h"

enum class ByteOp { kXor, kOr, kAnd };

struct LayerSampler;

// The byte kernels work on flat arrays of n bytes (any n) and compute byte i
// of their output from byte i of their inputs alone, so the output may be
// the same array as an input.
//
// out[i] = tables[i % 3][in[i]]: one table per channel of RGB pixels.
using MapChannelsKernel = void(const uint8_t* in, uint8_t* out, size_t n,
                               const uint8_t tables[3][256]);
// out[i] = ta[a[i]] op tb[b[i]].
using CombineMappedKernel = void(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n,
                                 const uint8_t ta[256], const uint8_t tb[256], ByteOp op);
// The minimum (max false: a[i] where b[i] x fb > a[i] x fa, else b[i]) or
// the maximum (max true: b[i] where b[i] x fb >= a[i] x fa, else a[i]), the
// products in double.
using PickKernel = void(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float fa,
                        float fb, bool max);
// out[i] = ClampByte(v) with v := a[i] x fa + b[i] x fb in double, rounded to single.
using AddWeightedKernel = void(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float fa,
                               float fb);
// out[i] = ClampByte(v) with v := single(a[i] x b[i]) x k in single.
using MulScaledKernel = void(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float k);

// The sine curve's bytes along 8 chains: entry 8k + j is truncate((s + 1) x
// 127.5) of s, chain j's sine (s[j], cosine c[j]) after k rotations by the
// angle whose sine and cosine are stepSin and stepCos, k = 0 to 31. Where
// that value less kSineMargin lies below 0, or it and the value plus
// kSineMargin truncate differently, the approximate sine cannot tell the
// byte: the index's bit in nearWhole is set instead (bit i % 64 of word
// i / 64) for the caller to work out.
using SineChainsKernel = void(const double s[8], const double c[8], double stepSin, double stepCos,
                              uint8_t table[256], uint64_t nearWhole[4]);
// ChangeHsv of `pixels` RGB pixels from `in` into `out` (the same array or
// apart), eight at a time.
using ChangeHsvLanesKernel = void(const uint8_t* in, uint8_t* out, size_t pixels,
                                  const HsvChange& change);
// LayerSampler::Blend (sampler.h) for n pixels side by side from out: points
// and ramps hold (x, y) and (wx, wy) pairs.
using BlendRunKernel = void(const LayerSampler& sampler, uint8_t* out, const int32_t* points,
                            const float* ramps, int n);
// Rows [first, last) of a 3 x 3 filter of src into out (apart from src),
// every neighbour wrapped; rows may go to different threads.
using Rows3x3Kernel = void(const uint8_t* src, uint8_t* out, int first, int last);
// embossLayer's level of each sum of squares: ApproxIntSqrt capped at 255,
// by the steps of the set's embossRows (the tests run every sum through it).
using EmbossLevelsKernel = void(const uint32_t* sums, uint8_t* levels, size_t count);
// mandelBrot's escape count (MandelEscape in mandel_plain.cpp) of the w
// points (crs[x], ci), crs padded to a multiple of 8.
using MandelRowKernel = void(const float* crs, float ci, float bailout, int w, uint8_t* counts);

struct TexKernels {
  const char* name;  // "plain" or "wide"
  // The operations' own loops take their AVX-512 build (RunKernel).
  bool wideLoops;
  MapChannelsKernel* mapChannels;
  CombineMappedKernel* combineMapped;
  PickKernel* pick;
  AddWeightedKernel* addWeighted;
  MulScaledKernel* mulScaled;
  SineChainsKernel* sineChains;
  // Null in the plain set, where the operation's per-pixel loop is the rule.
  ChangeHsvLanesKernel* changeHsvLanes;
  BlendRunKernel* blendRun;
  Rows3x3Kernel* sharpenRows;
  Rows3x3Kernel* embossRows;
  Rows3x3Kernel* medianRows;
  EmbossLevelsKernel* embossLevels;
  MandelRowKernel* mandelRow;
};

// The table in use.
extern const TexKernels* texKernels;

extern const TexKernels kPlainTexKernels;
#if defined(__x86_64__)
extern const TexKernels kWideTexKernels;
#endif
