// walk3x3.h - the 3 x 3 row walker of the filter and distortion families
// and of the filter kernels (filter_*.cpp), and the chunk and block loops
// the plain kernels are written in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "build.h"
#include "scratch.h"
#include "texgen.h"

// Runs `kernel(out, up, mid, down, n)` over the pixels of rows [first, last)
// of `src` into `out`, and writes no other rows. The kernel computes bytes
// i = 0 .. n-1 of a run from up[i-3 .. i+3], mid[i-3 .. i+3] and
// down[i-3 .. i+3] (the left, centre and right pixel of the same channel).
// Rows 1 to height-2 go in one long run, since their neighbour rows lie
// right before and after them; the first and last rows get their wrapped
// neighbours. Those runs also pass over the border columns with the wrong
// neighbours; the border columns are then redone from rows of four gathered
// pixels (x = w-2, w-1, 0, 1), whose middle two are columns w-1 and 0 with
// their wrapped neighbours.
template <class Kernel>
void Walk3x3Rows(const uint8_t* src, uint8_t* out, const Kernel& kernel, int first, int last) {
  const int w = texGen.width, h = texGen.height;
  const ptrdiff_t row = static_cast<ptrdiff_t>(RowBytes());
  const int runFirst = std::max(first, 1), runLast = std::min(last, h - 1);
  if (runFirst < runLast)
    kernel(out + runFirst * row + 3, src + (runFirst - 1) * row + 3, src + runFirst * row + 3,
           src + (runFirst + 1) * row + 3, (runLast - runFirst) * row - 6);
  for (int y : {0, h - 1}) {
    if (y < first || y >= last) continue;
    const uint8_t* up = src + ((y - 1) & texGen.yMask) * row;
    const uint8_t* down = src + ((y + 1) & texGen.yMask) * row;
    kernel(out + y * row + 3, up + 3, src + y * row + 3, down + 3, row - 6);
  }
  constexpr int kRows = 32;
  constexpr ptrdiff_t kEdge = 12;
  const int columns[4] = {(w - 2) & texGen.xMask, w - 1, 0, 1 & texGen.xMask};
  uint8_t gathered[(kRows + 2) * kEdge], done[kRows * kEdge];
  for (int y0 = first; y0 < last; y0 += kRows) {
    const int rows = std::min(kRows, last - y0);
    for (int r = 0; r < rows + 2; ++r) {
      const uint8_t* s = src + ((y0 + r - 1) & texGen.yMask) * row;
      for (int c = 0; c < 4; ++c) std::memcpy(gathered + r * kEdge + 3 * c, s + 3 * columns[c], 3);
    }
    kernel(done + 3, gathered + 3, gathered + kEdge + 3, gathered + 2 * kEdge + 3,
           rows * kEdge - 6);
    for (int r = 0; r < rows; ++r) {
      uint8_t* o = out + (y0 + r) * row;
      std::memcpy(o + 3 * (w - 1), done + r * kEdge + 3, 3);
      std::memcpy(o, done + r * kEdge + 6, 3);
    }
  }
}

// Walk3x3Rows over every row, compiled for each build.
template <class Kernel>
void Walk3x3(const uint8_t* src, uint8_t* out, const Kernel& kernel) {
  RunKernel([&] { Walk3x3Rows(src, out, kernel, 0, texGen.height); });
}

// Most 3 x 3 kernels (the `kernel` of Walk3x3) work through a chunk at a
// time: first one value per column for the chunk and the pixel on either
// side (entry i for byte i - 3), then, through three pointers 0, 3 and 6
// entries in, the left, centre and right column values combined per byte.
// Written this way, with 16-bit values where the sums fit, the compiler
// vectorises both loops.
constexpr ptrdiff_t kChunk = 512;

template <class Body>
void ForChunks(ptrdiff_t n, Body body) {
  for (ptrdiff_t start = 0; start < n; start += kChunk) body(start, std::min(kChunk, n - start));
}

// Runs loop(at, kBlock) over [0, count) in whole blocks of kBlock entries,
// the last one moved back to end at `count`: a loop of known length
// vectorises with no scalar tail. Blocks may overlap, so the loop must give
// the same values when it runs over an entry twice. Below one block, loop(0, count).
constexpr ptrdiff_t kBlock = 64;

template <class Loop>
void ForBlocks(ptrdiff_t count, Loop loop) {
  if (count < kBlock) {
    loop(0, count);
    return;
  }
  ptrdiff_t at = 0;
  for (; at + kBlock <= count; at += kBlock) loop(at, kBlock);
  if (at < count) loop(count - kBlock, kBlock);
}
