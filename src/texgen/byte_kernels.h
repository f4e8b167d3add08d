// byte_kernels.h - whole-layer byte loops of the combine and colour
// operations (and the sine curve's table), in a plain build and an AVX-512
// build (byte permutes, 16 float or 8 double lanes) chosen once from what the
// processor reports.
//
// Each kernel works on flat arrays of n bytes (any n) and computes byte i of
// its output from byte i of its inputs alone, so the output may be the same
// array as an input. Tables are worked out with exact rules (by the
// operations, or for min/max from exact products in the wide build itself);
// the wide lookups only apply them, and the wide arithmetic either repeats the
// scalar IEEE operations lane by lane or reaches the same one rounding through
// steps that are exact (checked per call where that depends on the factors),
// so both builds give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// ClampByte of a single, inline so that loops over it vectorise: 0 for NaN
// and up to 0, 255 from 255 on, else truncated.
inline uint8_t ClampSingle(float v) {
  v = v > 0.0f ? v : 0.0f;
  v = v < 255.0f ? v : 255.0f;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// out[i] = tables[i % 3][in[i]]: one table per channel of RGB pixels.
void MapChannelBytes(const uint8_t* in, uint8_t* out, size_t n, const uint8_t tables[3][256]);

enum class ByteOp { kXor, kOr, kAnd };
// out[i] = ta[a[i]] op tb[b[i]].
void CombineMappedBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n,
                        const uint8_t ta[256], const uint8_t tb[256], ByteOp op);

// The minimum (max false: a[i] where b[i] x fb > a[i] x fa, else b[i]) or
// the maximum (max true: b[i] where b[i] x fb >= a[i] x fa, else a[i]), the
// products in double.
void PickBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float fa, float fb, bool max);

// out[i] = ClampByte(v) with v := a[i] x fa + b[i] x fb in double, rounded to single.
void AddWeightedBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float fa, float fb);

// out[i] = ClampByte(v) with v := single(a[i] x b[i]) x k in single.
void MulScaledBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float k);

// The sine curve's bytes along 8 chains: entry 8k + j is truncate((s + 1) x
// 127.5) of s, chain j's sine (s[j], cosine c[j]) after k rotations by the
// angle whose sine and cosine are stepSin and stepCos, k = 0 to 31. Where
// that value less 1e-9 lies below 0, or it and the value plus 1e-9 truncate
// differently, the approximate sine cannot tell the byte: the index's bit in
// nearWhole is set instead (bit i % 64 of word i / 64) for the caller to
// work out.
void SineChainBytes(const double s[8], const double c[8], double stepSin, double stepCos,
                    uint8_t table[256], uint64_t nearWhole[4]);

// Tests run both builds: false forces the plain one, true takes the wide one
// where the processor has it. Returns whether the wide build is now in use.
bool UseWideByteKernels(bool wide);
bool WideByteKernelsInUse();
