// filter_plain.cpp - the plain builds of sharpenLayer's, embossLayer's and
// medianLayer's 3 x 3 kernels (their AVX-512 forms are in filter_wide.cpp):
// byte loops over chunks, the form the compiler vectorises.
#include <algorithm>
#include <cmath>

#include "kernel_sets.h"
#include "walk3x3.h"

namespace {

using Bytes = uint8_t* __restrict;
using Row = const uint8_t* __restrict;

uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The levels of sums cut at kPlainCut: ApproxIntSqrt is the integer root
// (sqrtf is exact on these integers) except just below a square, where it
// may be one more: those few call it. From 65025 on the capped root is 255,
// and 65534 is not below a square.
constexpr int kPlainCut = 65534;

inline void PlainLevels(const uint16_t* squares, uint8_t* out, ptrdiff_t count) {
  ForBlocks(count, [&](ptrdiff_t at, ptrdiff_t k) {
    int belowSquare = 0;  // an int: the compiler vectorises no bool reduction here
    for (ptrdiff_t i = at; i < at + k; ++i) {
      const int root = static_cast<int>(std::sqrt(static_cast<float>(squares[i])));
      out[i] = static_cast<uint8_t>(root);
      belowSquare |= squares[i] + 1 == (root + 1) * (root + 1);
    }
    if (belowSquare)
      for (ptrdiff_t i = at; i < at + k; ++i)
        if (squares[i] + 1 == (out[i] + 1) * (out[i] + 1))
          out[i] = static_cast<uint8_t>(ApproxIntSqrt(squares[i]));
  });
}

constexpr auto kSharpen = [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
  uint16_t v[kChunk + 6];  // u + d
  ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
    Row up = u + start - 3, down = d + start - 3, mid = m + start;
    ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
      for (ptrdiff_t i = at; i < at + k; ++i) v[i] = static_cast<uint16_t>(up[i] + down[i]);
    });
    Bytes out = o + start;
    ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
      for (ptrdiff_t i = at; i < at + k; ++i) {
        const uint16_t centre = static_cast<uint16_t>(5 * mid[i]) >> 1;
        const uint16_t corners = static_cast<uint16_t>(v[i] + v[i + 6]) >> 3;
        const uint16_t sides = static_cast<uint16_t>(mid[i - 3] + mid[i + 3] + v[i + 3]) >> 2;
        const int16_t value = static_cast<int16_t>(centre - corners - sides);
        out[i] = static_cast<uint8_t>(std::min<int16_t>(std::max<int16_t>(value, 0), 255));
      }
    });
  });
};

constexpr auto kEmboss = [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
  int16_t column[kChunk + 6], below[kChunk + 6];  // u + m + d, d - u
  uint16_t squares[kChunk];
  ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
    Row up = u + start - 3, mid = m + start - 3, down = d + start - 3;
    ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
      for (ptrdiff_t i = at; i < at + k; ++i) {
        column[i] = static_cast<int16_t>(up[i] + mid[i] + down[i]);
        below[i] = static_cast<int16_t>(down[i] - up[i]);
      }
    });
    ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
      for (ptrdiff_t i = at; i < at + k; ++i) {
        const int gx = 128 - column[i] + column[i + 6];
        const int gy = 128 + below[i] + below[i + 3] + below[i + 6];
        squares[i] = static_cast<uint16_t>(std::min(gx * gx + gy * gy, kPlainCut));
      }
    });
    PlainLevels(squares, o + start, len);
  });
};

// Sort each column of three; the median of the nine is then the median of
// the largest low, the middle middle and the smallest high.
constexpr auto kMedian = [](Bytes o, Row u, Row m, Row d, ptrdiff_t n) {
  uint8_t low[kChunk + 6], middle[kChunk + 6], high[kChunk + 6];
  ForChunks(n, [&](ptrdiff_t start, ptrdiff_t len) {
    Row up = u + start - 3, mid = m + start - 3, down = d + start - 3;
    ForBlocks(len + 6, [&](ptrdiff_t at, ptrdiff_t k) {
      for (ptrdiff_t i = at; i < at + k; ++i) {
        const uint8_t a = std::min(up[i], mid[i]), b = std::max(up[i], mid[i]), c = down[i];
        low[i] = std::min(a, c);
        high[i] = std::max(b, c);
        middle[i] = std::max(a, std::min(b, c));
      }
    });
    Bytes out = o + start;
    ForBlocks(len, [&](ptrdiff_t at, ptrdiff_t k) {
      for (ptrdiff_t i = at; i < at + k; ++i) {
        const uint8_t lows = std::max({low[i], low[i + 3], low[i + 6]});
        const uint8_t highs = std::min({high[i], high[i + 3], high[i + 6]});
        out[i] = Median3(lows, Median3(middle[i], middle[i + 3], middle[i + 6]), highs);
      }
    });
  });
};

}  // namespace

[[gnu::flatten]] void SharpenRowsPlain(const uint8_t* src, uint8_t* out, int first, int last) {
  Walk3x3Rows(src, out, kSharpen, first, last);
}

[[gnu::flatten]] void EmbossRowsPlain(const uint8_t* src, uint8_t* out, int first, int last) {
  Walk3x3Rows(src, out, kEmboss, first, last);
}

[[gnu::flatten]] void MedianRowsPlain(const uint8_t* src, uint8_t* out, int first, int last) {
  Walk3x3Rows(src, out, kMedian, first, last);
}

void EmbossLevelsPlain(const uint32_t* sums, uint8_t* levels, size_t count) {
  for (size_t start = 0; start < count; start += kChunk) {
    const size_t len = std::min<size_t>(kChunk, count - start);
    uint16_t squares[kChunk];
    for (size_t i = 0; i < len; ++i)
      squares[i] = static_cast<uint16_t>(std::min<uint32_t>(sums[start + i], kPlainCut));
    RunPlainBody([&] { PlainLevels(squares, levels + start, static_cast<ptrdiff_t>(len)); });
  }
}
