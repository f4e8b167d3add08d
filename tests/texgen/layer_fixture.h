// layer_fixture.h - the layers the filter and distortion tests work on: set
// up and freed, filled with patterns or noise, read back and compared; and
// the aliasing check both families share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "texgen.h"

using Pattern = uint8_t (*)(int x, int y, int c);

struct Layers {
  Layers(int w, int h) { InitLayers(w, h); }
  ~Layers() { FreeLayers(); }
};

inline uint8_t& At(int layer, int x, int y, int c) { return TexPixel(layer, x, y)[c]; }

inline void Fill(int layer, Pattern f) {
  for (int y = 0; y < texGen.height; ++y)
    for (int x = 0; x < texGen.width; ++x)
      for (int c = 0; c < 3; ++c) At(layer, x, y, c) = f(x, y, c);
}

inline void FillNoise(int layer, uint32_t seed, uint8_t mask = 0xFF) {
  for (size_t i = 0; i < TexLayerBytes(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    texGen.layers[layer][i] = static_cast<uint8_t>(seed >> 24) & mask;
  }
}

inline std::vector<uint8_t> Bytes(int layer) {
  return {texGen.layers[layer], texGen.layers[layer] + TexLayerBytes()};
}

inline uint64_t Fnv(int layer) {
  uint64_t h = 0xcbf29ce484222325u;
  for (size_t i = 0; i < TexLayerBytes(); ++i) h = (h ^ texGen.layers[layer][i]) * 0x100000001b3u;
  return h;
}

// The layer texgen_model.py computes from.
inline uint8_t Pattern256(int x, int y, int c) {
  return static_cast<uint8_t>(x * 29 + y * 47 + x * y * 3 + c * 85);
}

// Runs `run(source, dest)` with its layers aliased every way layer 5 allows
// (in place, into layer 5, from layer 5, layer 5 onto itself), each from the
// start reset(seed) makes (the source in layers 0 and 1, layer 5 filled from
// seed; the source is put into layer 5 too where it is read from there), and
// expects `result`, what run(0, 1) gave, every time.
template <class Run, class Reset>
void ExpectSameResultWhenAliased(const char* what, Run run, Reset reset,
                                 const std::vector<uint8_t>& source,
                                 const std::vector<uint8_t>& result) {
  reset(2);
  run(0, 0);
  EXPECT_EQ(Bytes(0), result) << what << " in place";

  reset(3);
  run(0, 5);
  EXPECT_EQ(Bytes(5), result) << what << " into layer 5";
  EXPECT_EQ(Bytes(0), source) << what << " into layer 5";

  reset(4);
  std::memcpy(texGen.layers[5], source.data(), source.size());
  run(5, 1);
  EXPECT_EQ(Bytes(1), result) << what << " from layer 5";

  reset(5);
  std::memcpy(texGen.layers[5], source.data(), source.size());
  run(5, 5);
  EXPECT_EQ(Bytes(5), result) << what << " layer 5 onto itself";
}
