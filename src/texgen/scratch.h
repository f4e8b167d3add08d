// scratch.h - the scratch-layer patterns, the plain and wide builds of the
// hot loops, and the 3 x 3 row walker shared by the filter and distortion
// families.
//
// Copy first: the source is copied into layer 5 and the result is computed
// from that copy alone. Build in scratch: the result is built in layer 5 from
// the source and then copied to the destination. In both, every pixel is
// computed from the inputs as they were when the operation started, so any
// layer argument may be layer 5: when an input would be overwritten while
// still being read, the result is built aside (one temporary layer, only on
// that path) and then put in place. Afterwards layer 5 holds the source copy
// or the built result, exactly as the pattern says; later operations read it.
// Copy first by rows shares the work with the helper thread and, where nothing
// can write the source meanwhile, reads the source itself instead of the
// copy: the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "parallel.h"
#include "texgen.h"

inline size_t RowBytes() { return static_cast<size_t>(texGen.width) * 3; }

// Wide kernels: RunKernel(body) runs body() compiled for AVX-512 (F, BW, VL;
// 512-bit vectors) when the processor has it and for plain x86-64 otherwise;
// everything body calls that the compiler can see is inlined into each build
// (calls into the C library stay calls). The two give the same bytes: integer
// work, and floating-point operations in the same order without fused
// multiply-add. Tests switch between them with UseWideTexKernels. Loops meant
// to vectorise take their pointers as function parameters or locals: through
// the lambda's captures, every byte store might change them.
#if defined(__x86_64__)
inline const bool kTexHasWide = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
}();

#if defined(__clang__)
#define TEX_WIDE_BUILD gnu::target("avx512f,avx512bw,avx512vl"), clang::min_vector_width(512)
#else
#define TEX_WIDE_BUILD gnu::target("avx512f,avx512bw,avx512vl,prefer-vector-width=512")
#endif

template <class Body>
[[TEX_WIDE_BUILD, gnu::flatten]] void RunWideBody(const Body& body) {
  body();
}
#else
inline const bool kTexHasWide = false;
#endif

inline bool texWideKernels = kTexHasWide;

// Returns whether wide kernels are in use after the call.
inline bool UseWideTexKernels(bool wide) {
  texWideKernels = wide && kTexHasWide;
  return texWideKernels;
}

template <class Body>
[[gnu::flatten]] void RunPlainBody(const Body& body) {
  body();
}

template <class Body>
void RunKernel(const Body& body) {
#if defined(__x86_64__)
  if (texWideKernels) {
    RunWideBody(body);
    return;
  }
#endif
  RunPlainBody(body);
}

// `compute(out)` reads only layer 5 and writes the pixels it decides to write;
// pixels it skips keep the destination's content.
template <class Compute>
void RunCopyFirst(int source, int dest, Compute compute) {
  CopyLayer(source, kTexScratchLayer);
  uint8_t* scratch = texGen.layers[kTexScratchLayer];
  if (dest != kTexScratchLayer) {
    compute(texGen.layers[dest]);
    return;
  }
  std::vector<uint8_t> result(scratch, scratch + TexLayerBytes());
  compute(result.data());
  std::memcpy(scratch, result.data(), TexLayerBytes());
}

// Copy first with the rows shared with the helper thread in blocks of
// `blockRows`: walk(src, out, first, last) computes rows [first, last) of out
// from any rows of src. When the destination is neither the source nor layer
// 5, nothing writes the source while the walk runs, so src is the source
// itself and each block copies its own rows into layer 5: the same bytes as
// copying first, without one thread copying the whole layer for the other to
// read from its cache. Otherwise src is the copy in layer 5, made first.
template <class Walk>
void RunCopyFirstByRows(int source, int dest, int blockRows, const Walk& walk) {
  if (source != dest && dest != kTexScratchLayer) {
    const uint8_t* src = texGen.layers[source];
    uint8_t* scratch = texGen.layers[kTexScratchLayer];
    uint8_t* out = texGen.layers[dest];
    const size_t row = RowBytes();
    ParallelFor(texGen.height, blockRows, [&](int, int first, int last) {
      if (source != kTexScratchLayer) std::memcpy(scratch + first * row, src + first * row, (last - first) * row);
      walk(src, out, first, last);
    });
    return;
  }
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    ParallelFor(texGen.height, blockRows,
            [&](int, int first, int last) { walk(texGen.layers[kTexScratchLayer], out, first, last); });
  });
}

// `compute(out)` writes every pixel of the result; `readsScratch` says whether
// one of the layers it reads is layer 5.
template <class Compute>
void RunBuildInScratch(bool readsScratch, int dest, Compute compute) {
  uint8_t* scratch = texGen.layers[kTexScratchLayer];
  if (readsScratch) {
    std::vector<uint8_t> result(TexLayerBytes());
    compute(result.data());
    std::memcpy(scratch, result.data(), TexLayerBytes());
  } else {
    compute(scratch);
  }
  CopyLayer(kTexScratchLayer, dest);
}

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
    kernel(done + 3, gathered + 3, gathered + kEdge + 3, gathered + 2 * kEdge + 3, rows * kEdge - 6);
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
