// The hwl command line: exit codes, messages and a round trip through files.
#include "hwl.h"
#include "image_io.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Prefix of every file this suite writes. The process id keeps concurrent runs apart, and TearDown
// removes every temp entry that starts with it.
std::string Dir() { return testing::TempDir() + "hwl_tool_test_" + std::to_string(getpid()) + "_"; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ToolRun {
  int code;
  std::string out, err;
};

// Runs the tool through the shell with stdout and stderr sent to files under Dir(), then reads
// both back. An exit by signal is reported as code -1. The arguments are spliced in unquoted, so
// the paths they carry must hold no shell-special characters.
ToolRun Tool(const std::string& args) {
  std::string out = Dir() + "stdout", err = Dir() + "stderr";
  int status = std::system((std::string(HWL_TOOL) + " " + args + " >" + out + " 2>" + err).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

// Channel 0 rises by 8 per column, channel 1 by 8 per row, and any other channel stays at 100.
// Bytes wrap past 255, so column 32 gives 0 again.
Image Pattern(int width, int height, int channels) {
  Image image{width, height, channels, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        image.bytes.push_back(static_cast<uint8_t>(c == 0 ? 8 * x : c == 1 ? 8 * y : 100));
  return image;
}

class HwlTool : public testing::Test {
 protected:
  // odd.ppm is 24 pixels wide, which feeds the multiples-of-16 encode error. deep.hwl is an
  // eight-byte header whose byte 7, the bitsPerPixel, is 16, followed by 28 zero bytes. short.hwl
  // stops after three bytes, so its reader runs out of file early.
  void SetUp() override {
    ASSERT_EQ(WriteImageFile(Dir() + "grey.pgm", Pattern(32, 16, 1)), "");
    ASSERT_EQ(WriteImageFile(Dir() + "colour.png", Pattern(32, 32, 3)), "");
    ASSERT_EQ(WriteImageFile(Dir() + "odd.ppm", Pattern(24, 16, 3)), "");
    std::ofstream(Dir() + "deep.hwl", std::ios::binary)
        << std::string("HWL\x10\x00\x10\x00\x10", 8) << std::string(28, '\0');
    std::ofstream(Dir() + "short.hwl", std::ios::binary) << "HWL";
  }
  // Only the file name part of Dir() is matched, against each entry directly inside the temp
  // directory.
  void TearDown() override {
    const std::string prefix = std::filesystem::path(Dir()).filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(testing::TempDir()))
      if (entry.path().filename().string().rfind(prefix, 0) == 0)
        std::filesystem::remove(entry.path());
  }
};

// Usage errors must exit with 2 and file errors with 1. Each expected text only has to appear
// somewhere in stderr, not match it whole.
TEST_F(HwlTool, CommandLineErrors) {
  const std::string d = Dir();
  const struct {
    std::string args;
    int code;
    std::string err;  // part of stderr
  } cases[] = {
      {"", 2, "usage:"},
      {"frobnicate", 2, "usage:"},
      {"encode " + d + "grey.pgm", 2, "usage:"},
      {"encode " + d + "grey.pgm x.hwl --levels 17", 2, "--levels"},
      {"encode " + d + "grey.pgm x.hwl --bits 9", 2, "--bits"},
      {"encode " + d + "grey.pgm x.hwl --bits 8,8", 2, "--bits"},
      {"encode " + d + "grey.pgm x.hwl --threshold -1", 2, "--threshold"},
      {"encode " + d + "grey.pgm x.hwl --levels", 2, "usage:"},
      {"encode " + d + "odd.ppm " + d + "x.hwl", 1, "multiples of 16"},
      {"encode " + d + "missing.png " + d + "x.hwl", 1, "missing.png: cannot open"},
      {"decode " + d + "deep.hwl " + d + "x.png", 1, "deep.hwl: not an image"},
      {"decode " + d + "short.hwl " + d + "x.png", 1, "short.hwl: file ends early"},
      {"info " + d + "deep.hwl", 1, "not an image"},
  };
  for (const auto& c : cases) {
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.code, c.code) << c.args;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args << "\n" << run.err;
  }
  // --help is the one invocation expected to succeed here, and it prints its usage to stdout
  // rather than stderr.
  ToolRun help = Tool("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("hwl encode"), std::string::npos);
}

// Each case encodes an input, checks bitsPerPixel both from the header and from info's text,
// decodes to the named output format, and compares with the original image. Grey input gives 8
// bits per pixel and colour gives 24.
TEST_F(HwlTool, EncodeDecodeInfo) {
  const std::string d = Dir();
  const struct {
    std::string in, options, out;
    int bitsPerPixel, channels;
  } cases[] = {
      {"grey.pgm", "", "grey_out.pgm", 8, 1},
      {"colour.png", "--levels 2 --bits 8,6,6 --threshold 0.5", "colour_out.ppm", 24, 3},
      {"colour.png", "--levels 0 --bits 7", "colour_out.png", 24, 3},
  };
  for (const auto& c : cases) {
    std::string hwl = d + "out.hwl";
    ASSERT_EQ(Tool("encode " + d + c.in + " " + hwl + " " + c.options).code, 0) << c.options;
    HwlHeader header;
    ASSERT_EQ(ReadHwlHeader(hwl.c_str(), &header), HwlStatus::kOk);
    EXPECT_EQ(header.bitsPerPixel, c.bitsPerPixel);

    ToolRun info = Tool("info " + hwl);
    EXPECT_EQ(info.code, 0);
    EXPECT_NE(info.out.find("bitsPerPixel: " + std::to_string(c.bitsPerPixel)), std::string::npos);
    EXPECT_NE(info.out.find("scales[0]:"), std::string::npos);

    ASSERT_EQ(Tool("decode " + hwl + " " + d + c.out).code, 0) << c.out;
    Image original{}, decoded{};
    ASSERT_EQ(ReadImageFile(d + c.in, &original), "");
    ASSERT_EQ(ReadImageFile(d + c.out, &decoded), "");
    ASSERT_EQ(decoded.channels, c.channels);
    ASSERT_EQ(decoded.bytes.size(), original.bytes.size());
    // Largest absolute byte difference over every channel of every pixel. The lossy round trip may
    // move any byte by at most 12.
    int worst = 0;
    for (size_t i = 0; i < decoded.bytes.size(); ++i)
      worst = std::max(worst, std::abs(decoded.bytes[i] - original.bytes[i]));
    EXPECT_LE(worst, 12) << c.options;
  }
}

}  // namespace
