// Runs `kestrel --capture` to lossy video and reads it back as players do:
// the colours against the PNG frames of the same span, the colour tags of
// every container, the chapters, and every property --upload promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "headless_run.h"
#include "image_io.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

class CaptureColour : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunCommand("command -v ffmpeg ffprobe >/dev/null").status, 0)
        << "needs ffmpeg (scripts/install-deps.sh test)";
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    folder_ = MakeRunFolder("kestrel_colour_" + name, KESTREL_DATA);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }

  // kestrel with `args`, headless; its standard output, or "" after a failure.
  std::string Kestrel(const std::string& args) {
    CommandOutcome run =
        Shell("env -u DISPLAY -u WAYLAND_DISPLAY " KESTREL_BINARY " " + args + " 2>err.txt");
    EXPECT_EQ(run.status, 0) << args << ": " << ReadFile(folder_ / "err.txt");
    return run.status == 0 ? run.out : "";
  }
  CommandOutcome Shell(const std::string& command) {
    return RunCommand("cd '" + folder_.string() + "' && " + command);
  }
  std::string Probe(const std::string& file, const std::string& entries) {
    return Shell("ffprobe -v error " + entries + " -of csv=p=0 " + file).out;
  }
  fs::path folder_;
};

// Mean difference per channel of `video` from `png`, over all pixels and
// over the saturated ones (two channels at least 48 apart).
struct Bias {
  double all[3], saturated[3];
  long saturatedCount;
};

Bias MeasureBias(const Image& png, const std::string& video) {
  Bias bias = {};
  long sums[3] = {}, saturatedSums[3] = {};
  for (size_t i = 0; i + 2 < png.bytes.size(); i += 3) {
    const uint8_t* p = &png.bytes[i];
    bool saturated = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) >= 48;
    bias.saturatedCount += saturated;
    for (int c = 0; c < 3; ++c) {
      int d = static_cast<uint8_t>(video[i + c]) - p[c];
      sums[c] += d;
      if (saturated) saturatedSums[c] += d;
    }
  }
  long pixels = static_cast<long>(png.bytes.size() / 3);
  for (int c = 0; c < 3; ++c) {
    bias.all[c] = static_cast<double>(sums[c]) / pixels;
    bias.saturated[c] = static_cast<double>(saturatedSums[c]) / std::max(bias.saturatedCount, 1L);
  }
  return bias;
}

struct SizeCase {
  const char* size;
  const char* standard;  // what the stream must say, and be decoded with
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.size; }

class CaptureColourSizes : public CaptureColour, public testing::WithParamInterface<SizeCase> {};

// The spindle's greens fill most of the frame: the colour a wrong matrix shifts most.
TEST_P(CaptureColourSizes, PlayersShowTheFramesAsThePngs) {
  const SizeCase& c = GetParam();
  std::string span =
      std::string(" --start 20000 --end 20100 --fps 30 --seed 7 --mute --size ") + c.size;
  Kestrel("--capture v.mp4" + span);
  Kestrel("--capture png/" + span);
  EXPECT_EQ(
      Probe("v.mp4",
            "-select_streams v -show_entries stream=color_space,color_primaries,color_transfer,"
            "color_range"),
      std::string("tv,") + c.standard + "," + c.standard + "," + c.standard + "\n");
  for (int frame = 0; frame < 3; ++frame) {
    Image png;
    char name[32];
    std::snprintf(name, sizeof name, "png/frame_%06d.png", frame);
    ASSERT_EQ(ReadImageFile((folder_ / name).string(), &png), "") << name;
    // As a player decodes it: the matrix and range the stream names, converted
    // exactly (swscale's default fast path alone darkens saturated green by
    // about 1.5/255, a rounding players do not have).
    ASSERT_EQ(Shell("ffmpeg -v error -y -i v.mp4 -vf 'select=eq(n\\," + std::to_string(frame) +
                    "),scale=in_color_matrix=" + c.standard +
                    ":in_range=tv:flags=accurate_rnd+full_chroma_int,format=rgb24' -frames:v 1"
                    " -f rawvideo decoded.rgb")
                  .status,
              0);
    std::string decoded = ReadFile(folder_ / "decoded.rgb");
    ASSERT_EQ(decoded.size(), png.bytes.size()) << name;
    Bias bias = MeasureBias(png, decoded);
    EXPECT_GT(bias.saturatedCount, static_cast<long>(png.bytes.size() / 3 / 4)) << name;
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_LE(std::abs(bias.all[ch]), 2.0) << name << " channel " << ch;
      EXPECT_LE(std::abs(bias.saturated[ch]), 2.0) << name << " channel " << ch << ", saturated";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptureColourSizes,
                         testing::Values(SizeCase{"1440x1080", "bt709"},
                                         SizeCase{"640x480", "smpte170m"}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return std::string(info.param.standard) + "_" +
                                  (info.param.size[0] == '1' ? "1080" : "480");
                         });

// One frame each: the tags follow the height in every lossy container, and
// the lossless one stays RGB.
TEST_F(CaptureColour, EveryLossyContainerIsTaggedWithTheStandardOfItsHeight) {
  const struct {
    const char* file;
    const char* options;
    const char* tags;
  } cases[] = {
      {"a.mp4", "--size 160x120", "tv,smpte170m,smpte170m,smpte170m"},
      {"a.mkv", "--size 160x120", "tv,smpte170m,smpte170m,smpte170m"},
      {"a.webm", "--size 160x120", "tv,smpte170m,smpte170m,smpte170m"},
      {"b.mp4", "--size 960x720", "tv,bt709,bt709,bt709"},
      {"b.mkv", "--size 960x720", "tv,bt709,bt709,bt709"},
      {"b.webm", "--size 960x720", "tv,bt709,bt709,bt709"},
      {"c.mp4", "--size 1280x708 --pad 16:9", "tv,bt709,bt709,bt709"},  // padded to 1280x720
      {"s.mkv", "--size 160x120 --frames 0-1", "tv,smpte170m,smpte170m,smpte170m"},
      {"l.mkv", "--size 160x120 --lossless", "pc,gbr,unknown,unknown"},
  };
  for (const auto& c : cases) {
    std::string range = std::string(c.file) == "s.mkv" ? "" : " --start 20000 --end 20001";
    Kestrel(std::string("--capture ") + c.file + " --mute --seed 1 " + c.options + range);
    EXPECT_EQ(Probe(c.file,
                    "-select_streams v -show_entries stream=color_range,color_space,"
                    "color_transfer,color_primaries"),
              std::string(c.tags) + "\n")
        << c.file << " " << c.options;
  }
}

// A span across the cut from the opening to the spindle at 14151 ms.
TEST_F(CaptureColour, ChaptersAtSceneStartsNamedAsTheSeekBarNamesThem) {
  for (const char* file : {"c.mp4", "c.mkv"}) {
    std::string lines = Kestrel(std::string("--capture ") + file +
                                " --start 14000 --end 14300 --fps 10 --mute "
                                "--size 160x120 --seed 1");
    EXPECT_EQ(lines, "0:00 S1 opening\n0:00 S2 spindle\n") << file;
    EXPECT_EQ(Probe(file,
                    "-show_chapters -show_entries chapter=start_time,end_time:chapter_tags="
                    "title"),
              "0.000000,0.151000,S1 opening\n0.151000,0.300000,S2 spindle\n")
        << file;
  }
  EXPECT_EQ(Kestrel("--capture c.webm --start 14000 --end 14300 --fps 10 --mute --size 160x120"),
            "");
}

TEST_F(CaptureColour, UploadRefusesOtherTargets) {
  const struct {
    const char* args;
    const char* line;
  } cases[] = {
      {"--capture s.webm --upload 1080",
       "kestrel: s.webm: --upload writes OUT.mp4 (a segment with --frames: OUT.mkv)\n"},
      {"--capture s/ --upload 1440",
       "kestrel: s/: --upload writes OUT.mp4 (a segment with --frames: OUT.mkv)\n"},
      {"--capture s.mp4 --upload 1080 --frames 0-30",
       "kestrel: s.mp4: a segment (--frames) is written to OUT.mkv or to DIR/\n"},
  };
  for (const auto& c : cases) {
    CommandOutcome run =
        Shell("env -u DISPLAY " KESTREL_BINARY " " + std::string(c.args) + " 2>err.txt");
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(ReadFile(folder_ / "err.txt"), c.line);
  }
  EXPECT_FALSE(fs::exists(folder_ / "s.webm"));
  EXPECT_FALSE(fs::exists(folder_ / "s.mp4"));
}

// Every property --upload 1080 promises, read back from the file.
TEST_F(CaptureColour, Upload1080HasEveryPropertyTheSitesAskFor) {
  Kestrel("--capture u.mp4 --upload 1080 --start 13500 --end 14500 --seed 7");
  EXPECT_EQ(Probe("u.mp4",
                  "-select_streams v -show_entries stream=codec_name,profile,width,"
                  "height,pix_fmt,field_order,r_frame_rate,color_space"),
            "h264,High,1920,1080,yuv420p,bt709,progressive,60/1\n");
  // CABAC: x264 writes its settings into the stream.
  std::string bytes = ReadFile(folder_ / "u.mp4");
  size_t settings = bytes.find("x264 - core");
  ASSERT_NE(settings, std::string::npos);
  EXPECT_NE(bytes.find(" cabac=1 ", settings), std::string::npos);
  EXPECT_LT(bytes.find(" cabac=1 ", settings), bytes.find('\0', settings));
  EXPECT_EQ(Probe("u.mp4",
                  "-select_streams a -show_entries stream=codec_name,profile,sample_rate,"
                  "channels"),
            "aac,LC,48000,2\n");
  std::string audio = Probe("u.mp4", "-select_streams a -show_entries stream=bit_rate");
  EXPECT_NEAR(std::atof(audio.c_str()), 384000, 40000) << audio;

  // The music at 48 kHz still starts with the first frame, to the sample:
  // the best match against the track decoded from 13.5 s has no lag.
  ASSERT_EQ(Shell("ffmpeg -v error -y -i u.mp4 -map 0:a -ac 1 -f s16le a.raw && ffmpeg -v error -y "
                  "-ss 13 -i data/diravuder.mp3 -af aresample=48000 -ac 1 -f s16le t.raw")
                .status,
            0);
  std::string captured = ReadFile(folder_ / "a.raw"), track = ReadFile(folder_ / "t.raw");
  auto sample = [](const std::string& raw, size_t i) {
    return static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                static_cast<uint8_t>(raw[2 * i + 1]) << 8);
  };
  const size_t from = 10000, length = 4800, trackFrom = 24000 + from;  // 13.5 s in t.raw
  ASSERT_GE(captured.size(), 2 * (from + length));
  ASSERT_GE(track.size(), 2 * (trackFrom + length + 300));
  int bestLag = 0;
  double best = -1e300;
  for (int lag = -300; lag <= 300; ++lag) {
    double sum = 0;
    for (size_t i = 0; i < length; ++i)
      sum += 1.0 * sample(captured, from + i) * sample(track, trackFrom + i + lag);
    if (sum > best) best = sum, bestLag = lag;
  }
  EXPECT_EQ(bestLag, 0);

  // Frame types in order of display: an IDR every 30 frames and two B-frames between
  // the P-frames.
  std::string types = Probe("u.mp4", "-select_streams v -show_entries frame=pict_type,key_frame");
  std::istringstream lines(types);
  std::string line, order;
  int frame = 0;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;  // the first frame's side data
    line = line.substr(0, 3);
    EXPECT_EQ(line == "1,I", frame % 30 == 0) << "frame " << frame << ": " << line;
    order += line.back();
    ++frame;
  }
  EXPECT_EQ(frame, 60);
  EXPECT_NE(order.find("PBBP"), std::string::npos) << order;
  EXPECT_EQ(order.find("BBB"), std::string::npos) << order;
  EXPECT_EQ(order.find("PP"), std::string::npos) << order;

  // At least 12 Mbit in every second: the one second of this span.
  std::string packets = Probe("u.mp4", "-select_streams v -show_entries packet=pts_time,size");
  double bits = 0;
  std::istringstream sizes(packets);
  while (std::getline(sizes, line)) bits += 8 * std::atof(line.substr(line.find(',') + 1).c_str());
  EXPECT_GE(bits, 12e6);

  // Fast start: the index before the media, in the file's top-level boxes.
  std::string boxes;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    uint64_t size = uint64_t{b[0]} << 24 | b[1] << 16 | b[2] << 8 | b[3];
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | b[i];
    }
    boxes += bytes.substr(at + 4, 4) + " ";
    if (size < 8) break;
    at += size;
  }
  EXPECT_EQ(boxes.substr(0, 10), "ftyp moov ") << boxes;
  EXPECT_NE(boxes.find("mdat"), std::string::npos) << boxes;
}

}  // namespace
