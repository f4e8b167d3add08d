// pictures.h - picture tests: frames of the show rendered by the kestrel binary
// at fixed times with seed 1 at 320 x 240, compared with stored PNGs in golden/.
//
// The frames are rendered headless in a temporary folder whose data/ links to
// the committed data/, so changing a caption sheet or the random generator
// means new golden files. With KESTREL_UPDATE_GOLDEN=1 in the environment the
// rendered frames are written as the golden files instead (look at them
// before committing). A frame passes when it is close to its golden file on
// average and in all but a few pixels; a frame that differs is kept in the
// temporary folder for a look.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef KESTREL_BINARY
#include "headless_run.h"
#include "image_io.h"

namespace pictures {

namespace fs = std::filesystem;

// Average difference per channel, and share of pixels off by more than kFar in
// some channel: rasteriser versions may move an edge, a broken scene moves much more.
constexpr double kMeanLimit = 1.0;
constexpr int kFar = 32;
constexpr double kFarShareLimit = 0.005;

// Runs kestrel in `folder` with no display, so it renders headless.
inline std::string RunShow(const fs::path& folder, const std::vector<std::string>& args) {
  const HeadlessRun run = RunHeadless(KESTREL_BINARY, folder, args);
  return run.status == 0 ? "" : "kestrel failed: " + run.err;
}

// Where pixel p (row 0 at the top) differs: "pixel (x, y) is r g b, golden r g b".
inline std::string PixelDifference(const Image& got, const Image& want, size_t p) {
  const auto channels = [&](const Image& image) {
    std::string text;
    for (int c = 0; c < image.channels; ++c) {
      if (c) text += ' ';
      text += std::to_string(image.bytes[p * image.channels + c]);
    }
    return text;
  };
  return "pixel (" + std::to_string(p % got.width) + ", " + std::to_string(p / got.width) +
         ") is " + channels(got) + ", golden " + channels(want);
}

inline void CompareWithGolden(const fs::path& rendered, const std::string& name) {
  const fs::path golden = fs::path(SCENES_GOLDEN_DIR) / (name + ".png");
  if (std::getenv("KESTREL_UPDATE_GOLDEN")) {
    fs::create_directories(golden.parent_path());
    fs::copy_file(rendered, golden, fs::copy_options::overwrite_existing);
    return;
  }
  Image want, got;
  ASSERT_EQ(ReadImageFile(golden.string(), &want), "") << golden;
  ASSERT_EQ(ReadImageFile(rendered.string(), &got), "") << rendered;
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.channels, want.channels);
  const size_t pixels = size_t(got.width) * got.height;
  double total = 0;
  size_t far = 0;
  size_t firstDiffering = pixels;
  for (size_t p = 0; p < pixels; ++p) {
    int worst = 0;
    for (int c = 0; c < got.channels; ++c) {
      int d =
          std::abs(int(got.bytes[p * got.channels + c]) - int(want.bytes[p * got.channels + c]));
      total += d;
      worst = std::max(worst, d);
    }
    far += worst > kFar;
    if (worst > 0 && firstDiffering == pixels) firstDiffering = p;
  }
  const double mean = total / double(pixels * got.channels);
  const double farShare = double(far) / double(pixels);
  EXPECT_TRUE(mean <= kMeanLimit && farShare <= kFarShareLimit)
      << name << ": mean difference " << mean << ", " << 100 * farShare
      << " % of pixels far off, the first " << PixelDifference(got, want, firstDiffering)
      << "; frame kept at " << rendered;
}

// Renders every time in one run from `start` and checks each frame against
// golden/<scene>_<time>.png.
inline void CheckGoldenFrames(const std::string& scene, int32_t start,
                              const std::vector<int32_t>& times) {
  const fs::path folder =
      fs::temp_directory_path() /
      ("kestrel_pictures_" + scene + "_" + std::to_string(start) + "_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::create_directory_symlink(KESTREL_DATA_DIR, folder / "data");
  std::string list;
  for (int32_t t : times) list += (list.empty() ? "" : ",") + std::to_string(t);
  std::string error = RunShow(folder, {"--screenshot", list, "--start", std::to_string(start),
                                       "--size", "320x240", "--seed", "1", "--out", "frames"});
  ASSERT_EQ(error, "");
  for (int32_t t : times)
    CompareWithGolden(folder / "frames" / ("frame_" + std::to_string(t) + ".png"),
                      scene + "_" + std::to_string(t));
  if (!testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace pictures

#define CHECK_GOLDEN_FRAMES(scene, start, ...) \
  pictures::CheckGoldenFrames(scene, start, __VA_ARGS__)
#else
#define CHECK_GOLDEN_FRAMES(scene, start, ...) GTEST_SKIP() << "built without the show binary"
#endif
