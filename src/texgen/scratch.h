// scratch.h - the scratch-layer patterns shared by the filter and distortion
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
      if (source != kTexScratchLayer)
        std::memcpy(scratch + first * row, src + first * row, (last - first) * row);
      walk(src, out, first, last);
    });
    return;
  }
  RunCopyFirst(source, dest, [&](uint8_t* out) {
    ParallelFor(texGen.height, blockRows, [&](int, int first, int last) {
      walk(texGen.layers[kTexScratchLayer], out, first, last);
    });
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
