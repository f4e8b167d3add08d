// ops_filter.cpp - filter operations (opcodes 30-39).
//
// invertLayer and woodLayer map each byte on its own and touch no other layer.
// The neighbourhood filters copy their source into layer 5 first and read
// only that copy (scratch.h), so any layer may be source and destination.
// The 3 x 3 filters are straight byte loops the compiler vectorises; only the
// two border columns of each row take the wrapped path.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "ops.h"
#include "scratch.h"

namespace {

using Bytes = uint8_t* __restrict;
using Row = const uint8_t* __restrict;

void Filter3x3(int32_t source, int32_t dest, auto kernel) {
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    Walk3x3(texGen.layers[kTexScratchLayer], out, kernel);
  });
}

// ApproxIntSqrt capped at 255. From 65536 on the root is at least 256, so the
// cap is all that is left to know.
const std::array<uint8_t, 65536>& EmbossRoots() {
  static const std::array<uint8_t, 65536> roots = [] {
    std::array<uint8_t, 65536> t{};
    for (uint32_t n = 0; n < t.size(); ++n) t[n] = static_cast<uint8_t>(std::min(ApproxIntSqrt(n), 255u));
    return t;
  }();
  return roots;
}

// min(2e, 255) for e = |v|, in 16-bit lanes.
int16_t DoubledCapped(int16_t v) {
  const int16_t e = std::min<int16_t>(std::max<int16_t>(v, static_cast<int16_t>(-v)), 128);
  return std::min<int16_t>(static_cast<int16_t>(2 * e), 255);
}

uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

}  // namespace

void invertLayer(int32_t source, int32_t dest) {
  const uint8_t* in = texGen.layers[source];
  uint8_t* out = texGen.layers[dest];
  const size_t n = TexLayerBytes();
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(255 - in[i]);
}

void woodLayer(int32_t source, int32_t dest, int32_t shift) {
  // Of a byte shifted by 8 or more nothing is left in the low 8 bits, so both
  // counts stop at 8. Eight bytes at a time: shift the word, then mask off
  // the bits that crossed into a neighbouring byte.
  const unsigned left = std::min(static_cast<uint32_t>(shift) & 31u, 8u);
  const unsigned right = std::min((8u - static_cast<uint32_t>(shift)) & 31u, 8u);
  const uint64_t ones = 0x0101010101010101u;
  const uint64_t keepLeft = ones * ((0xFFu << left) & 0xFFu);
  const uint64_t keepRight = ones * (0xFFu >> right);
  const uint8_t* in = texGen.layers[source];
  uint8_t* out = texGen.layers[dest];
  const size_t n = TexLayerBytes();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, in + i, 8);
    v = ((v << left) & keepLeft) | ((v >> right) & keepRight);
    std::memcpy(out + i, &v, 8);
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>((in[i] << left) | (in[i] >> right));
}

void blurLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    uint16_t v[kChunk + 6];
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      for (ptrdiff_t i = 0, j = start - 3; i < len + 6; ++i, ++j) v[i] = static_cast<uint16_t>(u[j] + 2 * m[j] + d[j]);
      const uint16_t *left = v, *centre = v + 3, *right = v + 6;
      uint8_t* out = o + start;
      for (ptrdiff_t i = 0; i < len; ++i) out[i] = static_cast<uint8_t>((left[i] + 2 * centre[i] + right[i]) >> 4);
    });
  });
}

void sharpenLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i) {
      const uint16_t centre = static_cast<uint16_t>(5 * m[i]) >> 1;
      const uint16_t corners = static_cast<uint16_t>(u[i - 3] + d[i - 3] + u[i + 3] + d[i + 3]) >> 3;
      const uint16_t sides = static_cast<uint16_t>(m[i - 3] + m[i + 3] + u[i] + d[i]) >> 2;
      const int16_t v = static_cast<int16_t>(centre - corners - sides);
      o[i] = static_cast<uint8_t>(std::min<int16_t>(std::max<int16_t>(v, 0), 255));
    }
  });
}

void embossLayer(int32_t source, int32_t dest) {
  const uint8_t* roots = EmbossRoots().data();
  Filter3x3(source, dest, [roots](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    int16_t column[kChunk + 6], below[kChunk + 6];  // u + m + d, d - u
    uint16_t squares[kChunk];
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      for (ptrdiff_t i = 0, j = start - 3; i < len + 6; ++i, ++j) {
        column[i] = static_cast<int16_t>(u[j] + m[j] + d[j]);
        below[i] = static_cast<int16_t>(d[j] - u[j]);
      }
      const int16_t *left = column, *right = column + 6;
      const int16_t *belowLeft = below, *belowCentre = below + 3, *belowRight = below + 6;
      // Sums from 65535 on all give 255, as 65535 itself does.
      for (ptrdiff_t i = 0; i < len; ++i) {
        const int gx = 128 - left[i] + right[i];
        const int gy = 128 + belowLeft[i] + belowCentre[i] + belowRight[i];
        squares[i] = static_cast<uint16_t>(std::min(gx * gx + gy * gy, 65535));
      }
      uint8_t* out = o + start;
      for (ptrdiff_t i = 0; i < len; ++i) out[i] = roots[squares[i]];
    });
  });
}

void edgeHLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row, Row d, ptrdiff_t n) {
    int16_t v[kChunk + 6];  // above - below
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      for (ptrdiff_t i = 0, j = start - 3; i < len + 6; ++i, ++j) v[i] = static_cast<int16_t>(u[j] - d[j]);
      const int16_t *left = v, *centre = v + 3, *right = v + 6;
      uint8_t* out = o + start;
      for (ptrdiff_t i = 0; i < len; ++i)
        out[i] = static_cast<uint8_t>(DoubledCapped(static_cast<int16_t>(left[i] + 2 * centre[i] + right[i])));
    });
  });
}

void edgeVLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    int16_t v[kChunk + 6];
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      for (ptrdiff_t i = 0, j = start - 3; i < len + 6; ++i, ++j) v[i] = static_cast<int16_t>(u[j] + 2 * m[j] + d[j]);
      const int16_t *left = v, *right = v + 6;
      uint8_t* out = o + start;
      for (ptrdiff_t i = 0; i < len; ++i) out[i] = static_cast<uint8_t>(DoubledCapped(static_cast<int16_t>(left[i] - right[i])));
    });
  });
}

void medianLayer(int32_t source, int32_t dest) {
  // Sort each column of three; the median of the nine is then the median of
  // the largest low, the middle middle and the smallest high.
  Filter3x3(source, dest, [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    uint8_t low[kChunk + 6], mid[kChunk + 6], high[kChunk + 6];
    ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
      for (ptrdiff_t i = 0, j = start - 3; i < len + 6; ++i, ++j) {
        const uint8_t above = u[j], centre = m[j], c = d[j];
        const uint8_t a = std::min(above, centre), b = std::max(above, centre);
        low[i] = std::min(a, c);
        high[i] = std::max(b, c);
        mid[i] = std::max(a, std::min(b, c));
      }
      uint8_t* out = o + start;
      for (ptrdiff_t i = 0; i < len; ++i) {
        const uint8_t lows = std::max({low[i], low[i + 3], low[i + 6]});
        const uint8_t highs = std::min({high[i], high[i + 3], high[i + 6]});
        out[i] = Median3(lows, Median3(mid[i], mid[i + 3], mid[i + 6]), highs);
      }
    });
  });
}

void motionBlur(int32_t source, int32_t dest, int32_t radius) {
  // The loader refuses negative radii; a direct caller gets a plain copy.
  const uint64_t r = static_cast<uint64_t>(std::max(radius, 0));
  RunCopyFirst(source, dest, [r](uint8_t* out) {
    // A tent of half-width r is a box of r + 1 taps run twice, so along a
    // wrapped row of width w, with r + 1 = q w + m:
    //   sum(x) = q R (r + 1 + m) + Q(x - r),
    // R the row sum, P(p) the sum of m bytes from p, Q(p) the sum of m P's
    // from p. Sliding P and Q costs O(w) per row for any radius.
    const uint64_t w = static_cast<uint64_t>(texGen.width);
    const uint64_t mask = static_cast<uint64_t>(texGen.xMask);
    const uint64_t taps = r + 1, q = taps / w, m = taps % w;
    const uint64_t start = (0 - r) & mask;
    // Up to 2^22 taps the sum and the divisor are exact doubles and the
    // quotient cannot round up to the next integer (the divisor is below 2^45,
    // the quotient below 256); beyond, 128-bit integers.
    const bool viaDouble = taps <= (uint64_t{1} << 22);
    const double divisor = static_cast<double>(taps * taps);
    const unsigned __int128 wideDivisor = static_cast<unsigned __int128>(taps) * taps;
    auto divide = [&](unsigned __int128 sum) {
      return static_cast<uint8_t>(viaDouble ? static_cast<double>(static_cast<uint64_t>(sum)) / divisor
                                            : static_cast<double>(sum / wideDivisor));
    };
    const uint8_t* src = texGen.layers[kTexScratchLayer];
    for (int y = 0; y < texGen.height; ++y) {
      const uint8_t* s = src + static_cast<size_t>(y) * RowBytes();
      uint8_t* o = out + static_cast<size_t>(y) * RowBytes();
      auto at = [&](uint64_t p) { return s + 3 * (p & mask); };
      // Per channel; unsigned wrap-around in the sliding updates cancels out.
      uint64_t rowSum[3] = {}, pa[3] = {}, pb[3], sumQ[3] = {};
      for (uint64_t p = 0; p < w; ++p)
        for (int c = 0; c < 3; ++c) rowSum[c] += at(p)[c];
      for (uint64_t k = 0; k < m; ++k)
        for (int c = 0; c < 3; ++c) pa[c] += at(start + k)[c];
      std::copy(pa, pa + 3, pb);
      for (uint64_t k = 0; k < m; ++k)
        for (int c = 0; c < 3; ++c) {
          sumQ[c] += pb[c];
          pb[c] += at(start + k + m)[c] - at(start + k)[c];
        }
      unsigned __int128 base[3];
      for (int c = 0; c < 3; ++c) base[c] = static_cast<unsigned __int128>(q * rowSum[c]) * (taps + m);
      for (uint64_t x = 0, p = start; x < w; ++x, ++p) {
        const uint8_t *leave = at(p), *enter = at(p + m), *ahead = at(p + 2 * m);
        for (int c = 0; c < 3; ++c) {
          o[3 * x + c] = divide(base[c] + sumQ[c]);
          sumQ[c] += pb[c] - pa[c];
          pa[c] += static_cast<uint64_t>(enter[c]) - leave[c];
          pb[c] += static_cast<uint64_t>(ahead[c]) - enter[c];
        }
      }
    }
  });
}

void makeTilable(int32_t source, int32_t dest, int32_t border) {
  RunCopyFirst(source, dest, [border](uint8_t* out) {
    const int w = texGen.width, h = texGen.height;
    const int cx = w / 2, cy = h / 2;
    const int32_t r = static_cast<int32_t>(static_cast<uint32_t>(cx) - static_cast<uint32_t>(border));
    const float r2 = static_cast<float>(static_cast<double>(r) * r);
    float k = static_cast<float>(static_cast<double>(cx) * cy - r2);
    k = k != 0 ? static_cast<float>(0.75 / k) : 75000.0f;
    const uint8_t* s = texGen.layers[kTexScratchLayer];
    auto at = [&](int x, int y) { return s + (static_cast<size_t>(y) * w + x) * 3; };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int64_t squares = int64_t{x - cx} * (x - cx) + int64_t{y - cy} * (y - cy);
        const float d = static_cast<float>(static_cast<double>(squares) - r2);
        if (d <= 0) continue;
        float t = static_cast<float>(static_cast<double>(d) * k);
        float a;
        if (t > 0.75f) {
          a = 0.25f;
          t = 0.25f;
        } else {
          a = static_cast<float>(1.0 - t);
          t = static_cast<float>(t * 0.333333);
        }
        const uint8_t* p = at(x, y);
        const uint8_t* px = at(w - 1 - x, y);
        const uint8_t* pxy = at(w - 1 - x, h - 1 - y);
        const uint8_t* py = at(x, h - 1 - y);
        uint8_t* o = out + (static_cast<size_t>(y) * w + x) * 3;
        for (int c = 0; c < 3; ++c) {
          const int mirrors = px[c] + pxy[c] + py[c];
          const double v = static_cast<double>(p[c]) * a + static_cast<double>(mirrors) * t;
          o[c] = static_cast<uint8_t>(TexTrunc(v));
        }
      }
    }
  });
}
