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

uint8_t Med9(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t p5,
             uint8_t p6, uint8_t p7, uint8_t p8) {
  // Selection network for the fifth of nine values; sorting pairs with
  // min/max keeps duplicates counted.
  auto sort = [](uint8_t& a, uint8_t& b) {
    const uint8_t lo = std::min(a, b);
    b = std::max(a, b);
    a = lo;
  };
  sort(p1, p2); sort(p4, p5); sort(p7, p8);
  sort(p0, p1); sort(p3, p4); sort(p6, p7);
  sort(p1, p2); sort(p4, p5); sort(p7, p8);
  p3 = std::max(p0, p3);
  p5 = std::min(p5, p8);
  sort(p4, p7);
  p6 = std::max(p3, p6);
  p4 = std::max(p1, p4);
  p2 = std::min(p2, p5);
  p4 = std::min(p4, p7);
  sort(p4, p2);
  p4 = std::max(p6, p4);
  return std::min(p4, p2);
}

}  // namespace

void invertLayer(int32_t source, int32_t dest) {
  const uint8_t* in = texGen.layers[source];
  uint8_t* out = texGen.layers[dest];
  const size_t n = TexLayerBytes();
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(255 - in[i]);
}

void woodLayer(int32_t source, int32_t dest, int32_t shift) {
  // Of a byte shifted by 8 or more nothing is left in the low 8 bits, so the
  // counts can stop at 8 and the work fits 16-bit lanes.
  const unsigned left = std::min(static_cast<uint32_t>(shift) & 31u, 8u);
  const unsigned right = std::min((8u - static_cast<uint32_t>(shift)) & 31u, 8u);
  const uint8_t* in = texGen.layers[source];
  uint8_t* out = texGen.layers[dest];
  const size_t n = TexLayerBytes();
  for (size_t i = 0; i < n; ++i) {
    const uint16_t b = in[i];
    out[i] = static_cast<uint8_t>((b << left) | (b >> right));
  }
}

void blurLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i)
      o[i] = static_cast<uint8_t>((u[i - 3] + 2 * u[i] + u[i + 3] + 2 * m[i - 3] + 4 * m[i] +
                                   2 * m[i + 3] + d[i - 3] + 2 * d[i] + d[i + 3]) >> 4);
  });
}

void sharpenLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i) {
      const int v = ((5 * m[i]) >> 1) - ((u[i - 3] + d[i - 3] + u[i + 3] + d[i + 3]) >> 3) -
                    ((m[i - 3] + m[i + 3] + u[i] + d[i]) >> 2);
      o[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  });
}

void embossLayer(int32_t source, int32_t dest) {
  const uint8_t* roots = EmbossRoots().data();
  Filter3x3(source, dest, [roots](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i) {
      const int gx = 128 - u[i - 3] - m[i - 3] - d[i - 3] + u[i + 3] + m[i + 3] + d[i + 3];
      const int gy = 128 - u[i - 3] - u[i] - u[i + 3] + d[i - 3] + d[i] + d[i + 3];
      const int sum = gx * gx + gy * gy;
      o[i] = sum < 65536 ? roots[sum] : 255;
    }
  });
}

void edgeHLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row, Row d, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i) {
      const int e = std::abs(u[i - 3] + 2 * u[i] + u[i + 3] - d[i - 3] - 2 * d[i] - d[i + 3]);
      o[i] = static_cast<uint8_t>(std::min(2 * e, 255));
    }
  });
}

void edgeVLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i) {
      const int e = std::abs(u[i - 3] + 2 * m[i - 3] + d[i - 3] - u[i + 3] - 2 * m[i + 3] - d[i + 3]);
      o[i] = static_cast<uint8_t>(std::min(2 * e, 255));
    }
  });
}

void medianLayer(int32_t source, int32_t dest) {
  Filter3x3(source, dest, [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i)
      o[i] = Med9(u[i - 3], u[i], u[i + 3], m[i - 3], m[i], m[i + 3], d[i - 3], d[i], d[i + 3]);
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
    // Below 2^22 taps the sum and the divisor are exact doubles and the
    // quotient cannot round up to the next integer; beyond, 128-bit integers.
    const bool viaDouble = taps <= (uint64_t{1} << 22);
    const double divisorF = static_cast<double>(taps * taps);
    const unsigned __int128 divisorI = static_cast<unsigned __int128>(taps) * taps;
    const uint8_t* src = texGen.layers[kTexScratchLayer];
    for (int y = 0; y < texGen.height; ++y) {
      const uint8_t* s = src + static_cast<size_t>(y) * RowBytes();
      uint8_t* o = out + static_cast<size_t>(y) * RowBytes();
      for (int c = 0; c < 3; ++c) {
        auto at = [&](uint64_t p) -> uint64_t { return s[3 * (p & mask) + c]; };
        uint64_t rowSum = 0;
        for (uint64_t p = 0; p < w; ++p) rowSum += at(p);
        // Unsigned wrap-around in the sliding updates cancels out exactly.
        uint64_t pa = 0, sumQ = 0;
        for (uint64_t k = 0; k < m; ++k) pa += at(start + k);
        uint64_t pb = pa;
        for (uint64_t k = 0; k < m; ++k) {
          sumQ += pb;
          pb += at(start + k + m) - at(start + k);
        }
        const unsigned __int128 base = static_cast<unsigned __int128>(q * rowSum) * (taps + m);
        for (uint64_t x = 0, p = start; x < w; ++x, ++p) {
          const unsigned __int128 sum = base + sumQ;
          o[3 * x + c] = viaDouble ? static_cast<uint8_t>(static_cast<double>(static_cast<uint64_t>(sum)) / divisorF)
                                   : static_cast<uint8_t>(sum / divisorI);
          sumQ += pb - pa;
          pa += at(p + m) - at(p);
          pb += at(p + 2 * m) - at(p + m);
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
