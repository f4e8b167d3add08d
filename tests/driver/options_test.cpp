/*
 * Checks how kestrel's command line becomes Options, and through ApplyOptions how those options
 * override the default ShowSettings. Parse supplies the program name, returns the Options, and
 * reports success and the message through pointers. The cases cover options that imply others,
 * such as --screenshot, --capture and --dev leading to a window and no dialog. They also cover
 * capture defaults, --frames checked against the show's length at the chosen rate, and the fixed
 * --upload forms. A table of malformed lines must each fail with a one-line message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "options.h"

namespace {

// Taken by value, so the caller's list is untouched when "kestrel" goes in front as argv[0].
Options Parse(std::vector<const char*> args, bool* ok, std::string* error) {
  args.insert(args.begin(), "kestrel");
  Options options;
  *ok = ParseOptions(static_cast<int>(args.size()), args.data(), &options, error);
  return options;
}

// With no options, ApplyOptions must leave every default setting as it was.
TEST(Options, NoOptionsKeepTheShowAsDesigned) {
  bool ok;
  std::string error;
  Options options = Parse({}, &ok, &error);
  ASSERT_TRUE(ok);
  ShowSettings settings = kDefaultShowSettings;
  ApplyOptions(options, &settings);
  EXPECT_FALSE(options.noDialog);
  EXPECT_EQ(settings.width, 640);
  EXPECT_EQ(settings.height, 480);
  EXPECT_EQ(settings.colorDepth, 32);
  EXPECT_TRUE(settings.fullscreen);
  EXPECT_TRUE(settings.musicOn);
}

TEST(Options, SettingsAndHeadlessImplications) {
  bool ok;
  std::string error;
  Options options = Parse({"--size", "1920x1080", "--depth", "16", "--seed", "4294967295",
                           "--start", "1000", "--screenshot", "5000,1000,5000", "--out", "shots"},
                          &ok, &error);
  ASSERT_TRUE(ok) << error;
  ShowSettings settings = kDefaultShowSettings;
  ApplyOptions(options, &settings);
  EXPECT_EQ(settings.width, 1920);
  EXPECT_EQ(settings.height, 1080);
  EXPECT_EQ(settings.colorDepth, 16);
  EXPECT_FALSE(settings.fullscreen);  // --screenshot implies --window --mute --no-dialog
  EXPECT_FALSE(settings.musicOn);
  EXPECT_TRUE(options.noDialog);
  // 4294967295 is the largest 32-bit unsigned value and is accepted; 4294967296 is rejected in
  // UsageErrors.
  EXPECT_EQ(options.seed, 4294967295u);
  EXPECT_EQ(options.start, 1000);
  // "5000,1000,5000" comes back sorted with the duplicate dropped.
  EXPECT_EQ(options.screenshots, (std::vector<int32_t>{1000, 5000}));
  EXPECT_EQ(options.outDir, "shots");
}

TEST(Options, CaptureDefaultsAndRange) {
  bool ok;
  std::string error;
  Options options = Parse({"--capture", "show.mp4"}, &ok, &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(options.capture, "show.mp4");
  EXPECT_EQ(options.fps, 60);
  EXPECT_EQ(options.start, 0);
  // The default end, 145400, matches the --frames messages below: 145400 × 60 / 1000 = 8724 frames
  // at 60 fps, so the unit is milliseconds.
  EXPECT_EQ(options.end, 145400);
  EXPECT_TRUE(options.noDialog);
  EXPECT_TRUE(options.window);
  // --capture implies a window and no dialog but not mute.
  EXPECT_FALSE(options.mute);  // the music goes into the video

  // --mute is still accepted with --capture, and 240 is the highest fps allowed (241 fails below).
  options =
      Parse({"--capture", "shots/", "--fps", "240", "--start", "14000", "--end", "14001", "--mute"},
            &ok, &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(options.fps, 240);
  EXPECT_EQ(options.start, 14000);
  EXPECT_EQ(options.end, 14001);
  EXPECT_TRUE(options.mute);
}

TEST(Options, SegmentsLosslessAndPadding) {
  bool ok;
  std::string error;
  Options options = Parse(
      {"--capture", "s.mkv", "--frames", "600-1200", "--fps", "60", "--lossless", "--pad", "16:9"},
      &ok, &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_TRUE(options.framesGiven);
  EXPECT_EQ(options.firstFrame, 600);
  EXPECT_EQ(options.endFrame, 1200);
  EXPECT_TRUE(options.lossless);
  EXPECT_EQ(options.padAspectW, 16);
  EXPECT_EQ(options.padAspectH, 9);
  // --frames leaves `end` at its default and stores its own bounds; the upper bound 1200 is
  // exclusive.
  EXPECT_EQ(options.end, 145400);
  // The last frame of the show alone, at the default 60 fps and at 25.
  EXPECT_TRUE(Parse({"--capture", "s/", "--frames", "8723-8724"}, &ok, &error).framesGiven && ok);
  // At 25 fps, 145.4 s is 3635 frames, so 3634-3635 is the last one.
  Parse({"--capture", "s/", "--frames", "3634-3635", "--fps", "25"}, &ok, &error);
  EXPECT_TRUE(ok) << error;

  // A range the show does not have names the one it has.
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--capture", "s.mkv", "--frames", "8723-8725"},
       "--frames 8723-8725 is outside the show: at 60 fps the show is frames 0 to 8723: give A-B "
       "with 0 <= A < B <= 8724"},
      {{"--capture", "s.mkv", "--frames", "100-100", "--fps", "10"},
       "--frames 100-100 is empty: at 10 fps the show is frames 0 to 1453: give A-B with 0 <= A < "
       "B <= 1454"},
      {{"--capture", "s.mkv", "--frames", "5-2"},
       "--frames 5-2 is empty: at 60 fps the show is frames 0 to 8723: give A-B with 0 <= A < B "
       "<= 8724"},
      {{"--capture", "s.mkv", "--frames", "0-10", "--start", "0"},
       "--frames does not go with --start or --end: at 60 fps the show is frames 0 to 8723: give "
       "A-B with 0 <= A < B <= 8724"},
      {{"--capture", "s.mkv", "--end", "5000", "--frames", "0-10"},
       "--frames does not go with --start or --end: at 60 fps the show is frames 0 to 8723: give "
       "A-B with 0 <= A < B <= 8724"},
      {{"--frames", "0-10"}, "--frames needs --capture"},
      {{"--lossless"}, "--lossless needs --capture"},
      {{"--pad", "16:9"}, "--pad needs --capture"},
  };
  for (const auto& c : cases) {
    Parse(c.args, &ok, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
  }
}

TEST(Options, UploadSetsSizeRateAndPaddingAndTakesNoOtherForm) {
  bool ok;
  std::string error;
  const struct {
    const char* lines;
    int32_t width, height;
  } forms[] = {{"1080", 1440, 1080}, {"1440", 1920, 1440}, {"2160", 2880, 2160}};
  for (const auto& f : forms) {
    Options options = Parse({"--capture", "u.mp4", "--upload", f.lines}, &ok, &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(options.width, f.width);
    EXPECT_EQ(options.height, f.height);
    EXPECT_EQ(options.fps, 60);
    EXPECT_EQ(options.padAspectW, 16);
    EXPECT_EQ(options.padAspectH, 9);
  }
  // The message is the same whether the clashing option comes before or after --upload.
  const std::string clash =
      "--upload sets the size, frame rate and padding: leave out --size, --fps, --pad and "
      "--lossless";
  const std::vector<std::vector<const char*>> clashes = {
      {"--capture", "u.mp4", "--upload", "1080", "--size", "640x480"},
      {"--capture", "u.mp4", "--fps", "30", "--upload", "1080"},
      {"--capture", "u.mp4", "--upload", "1080", "--pad", "4:3"},
      {"--capture", "u.mkv", "--upload", "1080", "--lossless"},
  };
  for (const auto& args : clashes) {
    Parse(args, &ok, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, clash);
  }
  // Without --capture, --upload fails on that first, not on its own value.
  Parse({"--upload", "1080"}, &ok, &error);
  EXPECT_EQ(error, "--upload needs --capture");
}

// --dev: a window without the dialog; the music stays as asked.
TEST(Options, DevIsWindowedWithoutDialog) {
  bool ok;
  std::string error;
  // --dev gives a window and no dialog but keeps music on; --mute still works with it.
  Options options =
      Parse({"--dev", "--size", "320x240", "--start", "49490", "--seed", "3"}, &ok, &error);
  ASSERT_TRUE(ok) << error;
  ShowSettings settings = kDefaultShowSettings;
  ApplyOptions(options, &settings);
  EXPECT_TRUE(options.dev);
  EXPECT_TRUE(options.noDialog);
  EXPECT_FALSE(settings.fullscreen);
  EXPECT_TRUE(settings.musicOn);
  EXPECT_EQ(settings.width, 320);
  EXPECT_EQ(options.start, 49490);
  EXPECT_TRUE(Parse({"--dev", "--mute"}, &ok, &error).mute);
  EXPECT_TRUE(ok) << error;
}

TEST(Options, UsageErrors) {
  // From these rows: a size is exactly WxH with both parts positive and at most 16384; depth 24 is
  // refused; --screenshot and --out need each other. A capture fps must be 1 to 240. --fps and
  // --end need --capture, and --dev excludes --bench, --screenshot and --capture. --pad is W:H
  // with parts 1 to 100, and --upload takes only 1080, 1440 or 2160.
  const std::vector<std::vector<const char*>> bad = {
      {"--frobnicate"},
      {"--size"},
      {"--size", "640"},
      {"--size", "0x480"},
      {"--size", "640x-480"},
      {"--size", "16385x100"},
      {"--size", "640x480x2"},
      {"--size", "640 x480"},
      {"--depth", "24"},
      {"--seed", "-1"},
      {"--seed", "4294967296"},
      {"--seed", "12ab"},
      {"--start", "145901"},
      {"--start", "-5"},
      {"--screenshot", "100"},
      {"--out", "dir"},
      {"--screenshot", "100,", "--out", "dir"},
      {"--screenshot", "145401", "--out", "dir"},
      {"--screenshot", "100", "--out", "dir", "--start", "200"},
      {"--screenshot", "100", "--out", "dir", "--bench"},
      {"--capture"},
      {"--capture", ""},
      {"--capture", "a.mp4", "--fps", "0"},
      {"--capture", "a.mp4", "--fps", "241"},
      {"--capture", "a.mp4", "--end", "0"},
      {"--capture", "a.mp4", "--end", "145401"},
      {"--capture", "a.mp4", "--start", "1000", "--end", "1000"},
      {"--capture", "a.mp4", "--start", "145400"},
      {"--capture", "a.mp4", "--bench"},
      {"--capture", "a.mp4", "--screenshot", "100", "--out", "dir"},
      {"--fps", "30"},
      {"--end", "1000"},
      {"--dev", "--bench"},
      {"--dev", "--screenshot", "100", "--out", "dir"},
      {"--dev", "--capture", "a.mp4"},
      {"--capture", "a.mkv", "--frames"},
      {"--capture", "a.mkv", "--frames", "10"},
      {"--capture", "a.mkv", "--frames", "-10"},
      {"--capture", "a.mkv", "--frames", "1-2-3"},
      {"--capture", "a.mkv", "--frames", "1-+2"},
      {"--capture", "a.mkv", "--frames", "1-99999999999"},
      {"--capture", "a.mkv", "--pad", "16"},
      {"--capture", "a.mkv", "--pad", "0:9"},
      {"--capture", "a.mkv", "--pad", "16:101"},
      {"--capture", "a.mkv", "--pad", "16/9"},
      {"--capture", "a.mp4", "--upload", "720"},
      {"--capture", "a.mp4", "--upload", "1080p"},
      {"--capture", "a.mp4", "--upload"},
  };
  for (const auto& args : bad) {
    bool ok;
    std::string error;
    Parse(args, &ok, &error);
    // The first one or two arguments are printed so a failing row can be told apart.
    EXPECT_FALSE(ok) << args[0] << (args.size() > 1 ? std::string(" ") + args[1] : "");
    EXPECT_FALSE(error.empty());
    // Every message must be a single line, with no newline inside.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
