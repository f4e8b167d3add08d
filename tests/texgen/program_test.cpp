// Whole programs: one that uses every operation renders the same every time,
// and the same again after a trip through its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "export.h"
#include "parallel.h"
#include "texgen.h"

namespace {

// The program's text must be exactly what ExportProgram writes back, since the round-trip test
// compares the two strings. That fixes the spacing, number forms, `true` and one statement per
// line. The program must also use every opcode FindTexOp knows below 64.
const char kEveryOperation[] =
    "stack 0\n"
    "subPlasma(0,16,7,256,true);\n"
    "sinePlasma(1,0.05,0.09,256);\n"
    "perlinNoise(2,32,3,256,160,5,true);\n"
    "addLayers(0,2,0,0.6,0.5);\n"
    "mulLayers(0,1,3,1,1.2);\n"
    "randCombineLayers(0,3,3,0.2,0.1);\n"
    "minCombineLayers(0,1,2,1,0.8);\n"
    "maxCombineLayers(2,3,2,1,1.1);\n"
    "xorLayers(0,1,3,1,0.7);\n"
    "orLayers(3,2,3,0.5,0.25);\n"
    "andLayers(3,0,1,1.3,1);\n"
    "stack 1\n"
    "particle(1,0.8);\n"
    "colorLayer(2,200,90,30);\n"
    "checkerBoardLayer(3,32,16,255,255,255,40,40,80);\n"
    "blobsLayer(0,9,6,true);\n"
    "scaleLayerRGB(0,0,1.2,0.9,0.7);\n"
    "scaleLayerHSV(1,1,1.1,0.5,1);\n"
    "adjustLayerRGB(2,2,-20,10,30);\n"
    "adjustLayerHSV(3,3,40,0.2,-10);\n"
    "sineLayerRGB(0,1,0.5,0.7,0.9);\n"
    "equalizeRGB(1,2);\n"
    "stretchRGB(2,3);\n"
    "stack 2\n"
    "mandelBrot(4,-2,3,-1.5,3,16);\n"
    "cellMachine(5,5,30);\n"
    "invertLayer(5,1);\n"
    "embossLayer(0,2);\n"
    "woodLayer(3,3,3);\n"
    "blurLayer(2,2);\n"
    "sharpenLayer(3,0);\n"
    "edgeHLayer(0,1);\n"
    "edgeVLayer(1,2);\n"
    "motionBlur(2,3,3);\n"
    "makeTilable(3,3,16);\n"
    "medianLayer(0,0);\n"
    "stack 3\n"
    "sineDistort(0,1,0.1,4,0.07,3);\n"
    "twirlLayer(1,1,2.5,0.6);\n"
    "mapDistort(1,2,3,0.05,0.03);\n"
    "tileLayer(3,0);\n"
    "noiseDistort(0,1,77,4);\n"
    "moveDistort(1,2,16,8);\n"
    "kaleidLayer(2,3,2);\n"
    "tunnelDistort(3,0,20);\n"
    "sculptureLayer(0,1);\n"
    "logPolLayer(1,2);\n"
    "erodeLayer(2,3);\n"
    "dilateLayer(3,0);\n"
    "stack 4\n"
    "addLayers(0,4,4,0.4,0.3);\n"
    "maxCombineLayers(4,3,4,1,0.6);\n"
    "addLayers(4,2,4,1,0.25);\n";

// A failed compile is recorded but the stacks are still returned, so the test goes on and reports
// later mismatches too.
std::vector<OpStack> Compile(const std::string& text) {
  std::vector<OpStack> stacks(kTexStackCount);
  std::string error;
  EXPECT_TRUE(CompileProgram(text, stacks.data(), error)) << error;
  return stacks;
}

// Every program serialises to the same fixed kTexFileBytes image.
std::vector<uint8_t> Bytes(const std::vector<OpStack>& stacks) {
  std::vector<uint8_t> bytes(kTexFileBytes);
  StoreTexProgram(stacks.data(), bytes.data());
  return bytes;
}

// texSeed survives between programs; each render starts it at 0 as a fresh process does.
std::vector<uint32_t> Render(const std::vector<uint8_t>& bytes, int32_t size) {
  // One uint32_t per pixel; the count is multiplied in size_t.
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  uint32_t* out = pixels.data();
  std::string error;
  // Without this reset, the second render in one process would start from the seed the first one
  // left, and the two would differ.
  texGen.texSeed = 0;
  EXPECT_TRUE(LoadTexMemory(&out, bytes.data(), bytes.size(), size, size, false, error)) << error;
  return pixels;
}

// Builds the set of opcodes every stack uses, then checks each opcode from 0 to 63 that FindTexOp
// knows; a missing one is reported by name.
TEST(WholeProgram, UsesEveryOperation) {
  const auto stacks = Compile(kEveryOperation);
  std::set<int32_t> used;
  for (const OpStack& s : stacks) used.insert(s.opcodes, s.opcodes + s.count);
  for (int32_t op = 0; op < 64; ++op) {
    if (FindTexOp(op) == nullptr) continue;
    EXPECT_TRUE(used.count(op)) << FindTexOp(op)->name;
  }
}

// Renders the bytes twice and expects the same pixels. It then parses them back and exports them,
// which must give the original text. Recompiling that text must give identical bytes and the same
// picture.
TEST(WholeProgram, RendersTheSameTwiceAndAfterATextRoundTrip) {
  const auto bytes = Bytes(Compile(kEveryOperation));
  const auto first = Render(bytes, 64);
  EXPECT_EQ(Render(bytes, 64), first);

  std::vector<OpStack> parsed(kTexStackCount);
  std::string text, error;
  ASSERT_TRUE(ParseTexProgram(bytes.data(), bytes.size(), parsed.data(), error));
  ASSERT_TRUE(ExportProgram(parsed.data(), text, error)) << error;
  EXPECT_EQ(text, kEveryOperation);
  const auto again = Bytes(Compile(text));
  EXPECT_EQ(again, bytes);
  EXPECT_EQ(Render(again, 64), first);

  // More than 100 distinct colours shows the equalities above compare real content.
  const std::set<uint32_t> colours(first.begin(), first.end());
  EXPECT_GT(colours.size(), 100u) << "a flat picture proves nothing";
}

TEST(WholeProgram, SizesOtherThanSquareAndTiny) {
  const auto bytes = Bytes(Compile(kEveryOperation));
  // Covers a tiny size and both non-square shapes. Only success is checked; the pixels are not
  // compared.
  for (auto [w, h] : {std::pair{2, 2}, {4, 64}, {64, 4}}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    uint32_t* out = pixels.data();
    std::string error;
    EXPECT_TRUE(LoadTexMemory(&out, bytes.data(), bytes.size(), w, h, false, error)) << error;
  }
}

// The operations that share their rows with the worker thread leave every
// layer and the seed exactly as they do on one thread: several sizes (the
// rows split unevenly or not at all), layer 5 as source and destination, and
// both kernel builds.
TEST(WholeProgram, RowWorkerChangesNoByte) {
  // The slots are copied into OpParams.slot in order; slots not listed stay zero from `p = {}`.
  struct Op {
    int32_t opcode;
    std::initializer_list<float> slots;
  };
  // Each opcode appears twice. The second entry uses layer 5 as source and/or destination with
  // larger or negative values.
  const Op ops[] = {{7, {0, -2, -1.5f, 1, 1.5f}},
                    {7, {5, -0.76f, 0.08f, -0.74f, 0.1f}},
                    {6, {1, 9, 16, 1}},
                    {6, {5, 3, 5, 0}},
                    {40, {0, 1, 0.1f, 4, 0.07f, 3}},
                    {40, {5, 5, 0.3f, 40, 0.45f, -25}},
                    {41, {1, 1, 2.5f, 0.6f}},
                    {41, {0, 5, -7.5f, 0.25f}},
                    {42, {0, 2, 1, 0.05f, 0.03f}},
                    {42, {5, 0, 5, 0.37f, -0.19f}},
                    {47, {3, 0, 20}},
                    {47, {5, 5, 300}},
                    {49, {1, 2}},
                    {49, {5, 5}}};
  // 256x256 is the plain case. The thin, tall and tiny sizes make the rows split unevenly or leave
  // a side with none.
  for (std::pair<int, int> size : {std::pair{256, 256}, {64, 16}, {16, 128}, {2, 2}, {8, 4}}) {
    const int w = size.first,
              h = size.second;  // not structured bindings: clang 14 cannot capture those
    // Layers are made anew for each size and freed at the end of its loop.
    InitLayers(w, h);
    for (const Op& op : ops) {
      OpParams p = {};
      std::copy(op.slots.begin(), op.slots.end(), p.slot);
      // Both runs refill every layer first, so they start from the same bytes. Each returns all
      // layers followed by texSeed, low byte first.
      auto run = [&](bool worker) {
        std::string error;
        for (int layer = 0; layer < kTexLayerCount; ++layer) {  // seeded plasma inputs
          OpParams fill = {};
          // The slots vary with the layer index, so each layer starts with different content.
          const float slots[] = {static_cast<float>(layer), 4, static_cast<float>(layer + 11), 256,
                                 1};
          std::copy(std::begin(slots), std::end(slots), fill.slot);
          EXPECT_TRUE(RunOperation(0, fill, error));
        }
        // The fill runs under whatever setting the previous run left, so the comparison also
        // relies on opcode 0 giving the same bytes either way.
        UseParallelHelpers(worker);
        EXPECT_TRUE(RunOperation(op.opcode, p, error));
        std::vector<uint8_t> all;
        for (uint8_t* layer : texGen.layers) all.insert(all.end(), layer, layer + TexLayerBytes());
        for (int shift : {0, 8, 16, 24})
          all.push_back(static_cast<uint8_t>(texGen.texSeed >> shift));
        return all;
      };
      // The one-thread result is the reference the worker run must match byte for byte.
      const auto single = run(false);
      EXPECT_EQ(run(true), single) << "opcode " << op.opcode << " at " << w << "x" << h;
    }
    // Turns the helpers back on so later tests start with the worker in use.
    UseParallelHelpers(true);
    FreeLayers();
  }
}

#ifdef TEXGEN_TOOL
// status is the tool's exit code, or -1 if it did not exit normally. out and err hold its captured
// stdout and stderr.
struct ToolRun {
  int status;
  std::string out, err;
};

// ctest runs tests as parallel processes: each keeps its files apart.
std::string ScratchPrefix() {
  // The process id separates the files of tests ctest runs at the same time.
  return ::testing::TempDir() + "texgen_program_" + std::to_string(getpid()) + "_";
}

std::string ReadAll(const std::string& path) {
  // Read in binary so PPM bytes arrive unchanged; a missing file reads as empty text.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// args go into the shell command unquoted, so paths must not contain spaces. The outputs are sent
// to files and read back after the tool ends.
ToolRun Tool(const std::string& args) {
  const std::string dir = ScratchPrefix();
  const std::string command =
      std::string(TEXGEN_TOOL) + " " + args + " >" + dir + "tool.out 2>" + dir + "tool.err";
  // On POSIX, system returns a wait status; WIFEXITED and WEXITSTATUS decode it.
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(dir + "tool.out"),
          ReadAll(dir + "tool.err")};
}

// The source starts with a comment and a blank line. Export must drop both and give
// kEveryOperation exactly.
TEST(Tool, CompileExportRender) {
  const std::string dir = ScratchPrefix();
  // The temporary stream is flushed and closed at the end of this statement, before the tool reads
  // the file.
  std::ofstream(dir + "every.txt") << "# every operation\n\n" << kEveryOperation;
  ASSERT_EQ(Tool("compile " + dir + "every.txt " + dir + "every.tex").status, 0);
  EXPECT_EQ(ReadAll(dir + "every.tex").size(), kTexFileBytes);
  const ToolRun exported = Tool("export " + dir + "every.tex");
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.out, kEveryOperation);

  ASSERT_EQ(Tool("render " + dir + "every.tex " + dir + "every.ppm --size 16").status, 0);
  const std::string ppm = ReadAll(dir + "every.ppm");
  // The header "P6\n16 16\n255\n" is 13 bytes, so pixel i starts at byte 13 + 3i.
  ASSERT_EQ(ppm.substr(0, 13), "P6\n16 16\n255\n");
  const auto pixels = Render(Bytes(Compile(kEveryOperation)), 16);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Packs R, G and B as 0xRRGGBB to match Render's pixels, whose top byte must therefore be
    // zero.
    const uint32_t rgb = static_cast<uint8_t>(ppm[13 + 3 * i]) << 16 |
                         static_cast<uint8_t>(ppm[14 + 3 * i]) << 8 |
                         static_cast<uint8_t>(ppm[15 + 3 * i]);
    ASSERT_EQ(rgb, pixels[i]) << i;
  }
}

TEST(Tool, OneLineErrorsAndExitCodes) {
  const std::string dir = ScratchPrefix();
  std::ofstream(dir + "short.tex") << "abc";
  std::ofstream(dir + "bad.txt") << "stack 0\nblurLayer(0,9);\n";
  std::ofstream(dir + "ok.txt") << "stack 4\ncolorLayer(4,1,2,3);\n";
  // ok.tex is compiled first, so the later cases meet a valid program and fail only on what they
  // test.
  ASSERT_EQ(Tool("compile " + dir + "ok.txt " + dir + "ok.tex").status, 0);
  const struct {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"render " + dir + "none.tex " + dir + "x.png", 1,
       "texgen: " + dir + "none.tex: cannot open"},
      {"render " + dir + "short.tex " + dir + "x.png", 1,
       "texgen: " + dir + "short.tex: program is 3 bytes, shorter than 22020\n"},
      {"render " + dir + "ok.tex " + dir + "x.png --size 12", 1,
       "texgen: --size 12: not a power of two from 2 to 4096\n"},
      {"render " + dir + "ok.tex " + dir + "x.png --size 1", 1, "texgen: --size 1:"},
      {"export " + dir + "short.tex", 1, "texgen: " + dir + "short.tex: program is 3 bytes"},
      {"compile " + dir + "bad.txt " + dir + "bad.tex", 1,
       "texgen: " + dir + "bad.txt: line 2: slot 1 is layer 9; a layer must be 0 to 5\n"},
      {"compile " + dir + "none.txt " + dir + "x.tex", 1,
       "texgen: " + dir + "none.txt: cannot open"},
      {"", 2, "usage:"},
      {"export " + dir + "ok.tex --size 8", 2, "usage:"},
      {"render " + dir + "ok.tex", 2, "usage:"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    // find returning 0 means err starts with the expected text. Entries ending in a newline must
    // match the whole line; the others only its start.
    EXPECT_EQ(run.err.find(c.err), 0u) << run.err;
    // Only errors with status 1 must be a single newline-ended line; usage output with status 2
    // may run longer.
    if (c.status == 1) {
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // one line
    }
  }
}
#endif

}  // namespace
