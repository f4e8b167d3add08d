// byte_plain.cpp - the plain byte kernels: the rule of each, one byte at a
// time, as the operations state it (the tests compare the wide set with these).
#include "kernel_sets.h"

#include <algorithm>

#include "byte_kernels.h"

// An output is the same array as an input or apart from it, never shifted,
// so the plain arithmetic loops vectorise without overlap checks.
#if defined(__clang__)
#define SAME_OR_DISJOINT _Pragma("clang loop vectorize(assume_safety)")
#else
#define SAME_OR_DISJOINT _Pragma("GCC ivdep")
#endif

void MapChannelsPlain(const uint8_t* in, uint8_t* out, size_t n, const uint8_t tables[3][256]) {
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    out[i] = tables[0][in[i]];
    out[i + 1] = tables[1][in[i + 1]];
    out[i + 2] = tables[2][in[i + 2]];
  }
  for (; i < n; ++i) out[i] = tables[i % 3][in[i]];
}

void CombineMappedPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n,
                        const uint8_t ta[256], const uint8_t tb[256], ByteOp op) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = ta[a[i]], y = tb[b[i]];
    out[i] = op == ByteOp::kXor ? x ^ y : op == ByteOp::kOr ? x | y : x & y;
  }
}

void PickPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float s1, float s2,
               bool max) {
  const double fa = s1, fb = s2;
  if (max) {
    SAME_OR_DISJOINT
    for (size_t i = 0; i < n; ++i) out[i] = b[i] * fb >= a[i] * fa ? b[i] : a[i];
  } else {
    SAME_OR_DISJOINT
    for (size_t i = 0; i < n; ++i) out[i] = b[i] * fb > a[i] * fa ? a[i] : b[i];
  }
}

void AddWeightedPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float s1,
                      float s2) {
  const double fa = s1, fb = s2;
  SAME_OR_DISJOINT
  for (size_t i = 0; i < n; ++i) out[i] = ClampSingle(static_cast<float>(a[i] * fa + b[i] * fb));
}

// a x b is at most 65025, a single exactly.
void MulScaledPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, float k) {
  SAME_OR_DISJOINT
  for (size_t i = 0; i < n; ++i) out[i] = ClampSingle(static_cast<float>(a[i] * b[i]) * k);
}

void SineChainsPlain(const double start[8], const double startCos[8], double stepSin,
                     double stepCos, uint8_t table[256], uint64_t nearWhole[4]) {
  double s[8], c[8];
  std::copy(start, start + 8, s);
  std::copy(startCos, startCos + 8, c);
  std::fill(nearWhole, nearWhole + 4, 0);
  for (int base = 0; base < 256; base += 8) {
    for (int j = 0; j < 8; ++j) {
      const double v = (s[j] + 1.0) * 127.5, low = v - kSineMargin;  // v below 256
      const int32_t byte = static_cast<int32_t>(low);
      table[base + j] = static_cast<uint8_t>(byte);
      if (!(low >= 0.0 && byte == static_cast<int32_t>(v + kSineMargin)))
        nearWhole[(base + j) / 64] |= uint64_t{1} << ((base + j) % 64);
      RotateSine(s[j], c[j], stepSin, stepCos);
    }
  }
}
