// scratch.h - the scratch-layer patterns and the 3 x 3 row walker shared by
// the filter and distortion families.
//
// Copy first: the source is copied into layer 5 and the result is computed
// from that copy alone. Build in scratch: the result is built in layer 5 from
// the source and then copied to the destination. In both, every pixel is
// computed from the inputs as they were when the operation started, so any
// layer argument may be layer 5: when an input would be overwritten while
// still being read, the result is built aside (one temporary layer, only on
// that path) and then put in place. Afterwards layer 5 holds the source copy
// or the built result, exactly as the pattern says; later operations read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "texgen.h"

inline size_t RowBytes() { return static_cast<size_t>(texGen.width) * 3; }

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

// Runs `kernel(out, up, mid, down, n)` over every row of `src` into `out`.
// The kernel computes bytes i = 0 .. n-1 of a run from up[i-3 .. i+3],
// mid[i-3 .. i+3] and down[i-3 .. i+3] (the left, centre and right pixel of
// the same channel). The inner columns go in one run per row; the two border
// columns go through small strips holding their wrapped neighbours.
template <class Kernel>
void Walk3x3(const uint8_t* src, uint8_t* out, Kernel kernel) {
  const int w = texGen.width;
  const size_t row = RowBytes();
  for (int y = 0; y < texGen.height; ++y) {
    const uint8_t* rows[3] = {src + static_cast<size_t>((y - 1) & texGen.yMask) * row,
                              src + static_cast<size_t>(y) * row,
                              src + static_cast<size_t>((y + 1) & texGen.yMask) * row};
    uint8_t* o = out + static_cast<size_t>(y) * row;
    kernel(o + 3, rows[0] + 3, rows[1] + 3, rows[2] + 3, static_cast<ptrdiff_t>(row) - 6);
    for (int x : {0, w - 1}) {
      const int columns[3] = {(x - 1) & texGen.xMask, x, (x + 1) & texGen.xMask};
      uint8_t strip[3][9];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) std::memcpy(strip[r] + 3 * c, rows[r] + 3 * columns[c], 3);
      kernel(o + 3 * x, strip[0] + 3, strip[1] + 3, strip[2] + 3, 3);
    }
  }
}
