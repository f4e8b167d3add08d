// Bad input against the real binaries: the show with one file of its table
// damaged (the others linked from the repository's data/), and the hwl and
// texgen tools on folders, empty files, a full device and missing folders.
// Each case must end with its exit status and one line on stderr, quickly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "content.h"
#include "headless_run.h"

namespace {

namespace fs = std::filesystem;

// How a case's file is altered before the run: kNone marks a tool case (no show file, tool
// folder), kMissing leaves the file out, kHalf and kTen keep the first half or first ten bytes,
// kRandom replaces every byte with noise of the same length, kByte changes one byte. CaseName
// indexes its word table by these values, so the two must stay in the same order.
enum class Damage { kNone, kMissing, kEmpty, kHalf, kTen, kRandom, kByte };

// One run of a real binary: which binary, its arguments, which show file to damage and how, and
// the exit status and stderr line it must end with.
struct BadInput {
  std::string name;
  const char* binary;             // KESTREL_BINARY, HWL_BINARY or TEXGEN_BINARY
  std::vector<std::string> args;  // the show's when empty
  std::string file;               // a file of the show's table, damaged as `damage` says
  Damage damage;
  // Used only by kByte; `offset` must lie inside the file, since Damaged writes there without a
  // check.
  int offset, value;  // kByte: the byte at `offset` becomes `value`
  int status;
  // Matched with std::regex_match against the whole first stderr line, so regex characters in
  // paths and messages count as regex syntax.
  std::string line;  // the one stderr line, as a regular expression; "": silent
};

// Just long enough to load everything and open the track: the last 0.4 s.
const std::vector<std::string> kShow = {"--no-dialog", "--window", "--mute", "--size",
                                        "64x48",       "--start",  "145000"};

// File name without folder or extension, e.g. "flare" for flare.hwl; it starts each show case's
// name.
std::string Stem(const ShowFile& file) { return fs::path(file.name).stem().string(); }

// Nine cases for each HWL image of the show's table, seven for the .tex program and six for the
// track. `program` ends as the last kTexProgram entry, and is dereferenced below, so the table
// must hold at least one.
std::vector<BadInput> ShowCases() {
  const std::string notTexture = "kestrel: emkTexture: Could not load Texture";
  const std::string noFormat = "kestrel: FMOD: Unknown file format";
  std::vector<BadInput> cases;
  const ShowFile* program = nullptr;
  for (const ShowFile& show : kShowFiles) {
    if (show.kind == ShowFileKind::kTexProgram) program = &show;
    if (show.kind != ShowFileKind::kHwlImage) continue;
    const std::string image = Stem(show);
    const std::string file = ShowFilePath(show);
    // Regex for the show's run-time error line: code, a hexadecimal address, the damaged file's
    // path, then the message.
    auto runtime = [&](int code, const std::string& text) {
      return "Runtime error " + std::to_string(code) + " at 0x[0-9A-F]+: " + file + ": " + text;
    };
    // Empty, half and ten-byte images all stop with the same code-100 message.
    const std::string shortFile = runtime(100, "file ends early");
    auto add = [&](Damage damage, int offset, int value, int status, const std::string& line) {
      cases.push_back({image, KESTREL_BINARY, {}, file, damage, offset, value, status, line});
    };
    add(Damage::kMissing, 0, 0, 2, runtime(2, "cannot open file"));
    add(Damage::kEmpty, 0, 0, 100, shortFile);
    add(Damage::kHalf, 0, 0, 100, shortFile);
    add(Damage::kTen, 0, 0, 100, shortFile);
    // Noise fails differently from a short file: status 1 with the texture loader's line, not a
    // run-time error.
    add(Damage::kRandom, 0, 0, 1, notTexture);
    add(Damage::kByte, 7, 0, 1, notTexture);                          // bits per pixel
    add(Damage::kByte, 8, 17, 100, runtime(100, "levels above 16"));  // levels
    // Byte 4 set to 0xFF must be refused as a bad width or height.
    add(Damage::kByte, 4, 0xFF, 100, runtime(100, "width or height is 0 or too large"));
    add(Damage::kByte, 33, 0, 100, runtime(100, "value bits outside 1 to 8"));
  }
  const std::string programFile = ShowFilePath(*program);
  auto texLine = [&](int code, const std::string& text) {
    return "Runtime error " + std::to_string(code) + " at 0x[0-9A-F]+: " + programFile + ": " +
           text;
  };
  // A missing program reports code 2 with the system's reason.
  cases.push_back({Stem(*program),
                   KESTREL_BINARY,
                   {},
                   programFile,
                   Damage::kMissing,
                   0,
                   0,
                   2,
                   texLine(2, "cannot open: No such file or directory")});
  cases.push_back({Stem(*program),
                   KESTREL_BINARY,
                   {},
                   programFile,
                   Damage::kEmpty,
                   0,
                   0,
                   100,
                   texLine(100, "program is 0 bytes, shorter than 22020")});
  // A program file of exactly 22020 bytes halves to 11010, which the message repeats.
  cases.push_back({Stem(*program),
                   KESTREL_BINARY,
                   {},
                   programFile,
                   Damage::kHalf,
                   0,
                   0,
                   100,
                   texLine(100, "program is 11010 bytes, shorter than 22020")});
  cases.push_back({Stem(*program),
                   KESTREL_BINARY,
                   {},
                   programFile,
                   Damage::kTen,
                   0,
                   0,
                   100,
                   texLine(100, "program is 10 bytes, shorter than 22020")});
  // The noise comes from a generator seeded with the file size, so it is the same on every run;
  // the first check to refuse it is stack 0's count, whose sign the regex leaves open.
  cases.push_back({Stem(*program),
                   KESTREL_BINARY,
                   {},
                   programFile,
                   Damage::kRandom,
                   0,
                   0,
                   100,
                   texLine(100, "stack 0: count -?[0-9]+ is above 100")});
  // The count is a little-endian int32 at offset 0; with a count up to 100 its upper three bytes
  // are zero, so a low byte of 0xFF reads 255.
  cases.push_back({Stem(*program),
                   KESTREL_BINARY,
                   {},
                   programFile,
                   Damage::kByte,
                   0,
                   0xFF,
                   100,
                   texLine(100, "stack 0: count 255 is above 100")});
  // A negative count runs no operation of that stack.
  cases.push_back({Stem(*program), KESTREL_BINARY, {}, programFile, Damage::kByte, 3, 0x80, 0, ""});
  const std::string track = ShowFilePath(kShowTrack);
  const std::string trackName = Stem(kShowTrack);
  // A missing track is reported by FMOD with status 1, not as a run-time error.
  cases.push_back({trackName,
                   KESTREL_BINARY,
                   {},
                   track,
                   Damage::kMissing,
                   0,
                   0,
                   1,
                   "kestrel: FMOD: File not found"});
  cases.push_back({trackName, KESTREL_BINARY, {}, track, Damage::kEmpty, 0, 0, 1, noFormat});
  // Half a track still decodes as far as it goes: the show must run to its end silently.
  cases.push_back({trackName, KESTREL_BINARY, {}, track, Damage::kHalf, 0, 0, 0, ""});
  cases.push_back({trackName, KESTREL_BINARY, {}, track, Damage::kTen, 0, 0, 1, noFormat});
  cases.push_back({trackName, KESTREL_BINARY, {}, track, Damage::kRandom, 0, 0, 1, noFormat});
  // A broken ID3 tag: mpg123 looks on for the first frame.
  cases.push_back({trackName, KESTREL_BINARY, {}, track, Damage::kByte, 0, 'X', 0, ""});
  return cases;
}

// Every tool case runs in a folder holding: dir/ (a folder), empty (an empty
// file), full.png and full.tex (links to /dev/full, which the tools write in
// place, as a device) and good inputs in.pgm, in.hwl, in.tex and in.txt.
// Outputs on a full disk are in output_files_test.cpp.
std::vector<BadInput> ToolCases() {
  // Tool cases damage nothing and name no show file; they run in the folder MakeToolFolder builds.
  auto hwl = [](const char* name, std::vector<std::string> args, int status, const char* line) {
    return BadInput{name, HWL_BINARY, std::move(args), "", Damage::kNone, 0, 0, status, line};
  };
  auto texgen = [](const char* name, std::vector<std::string> args, int status, const char* line) {
    return BadInput{name, TEXGEN_BINARY, std::move(args), "", Damage::kNone, 0, 0, status, line};
  };
  // Failures about files end with status 1; a bad --levels is a usage error with status 2, while
  // texgen refuses a bad --size with status 1.
  return {
      hwl("info_folder", {"info", "dir"}, 1, "hwl: dir: is a directory"),
      hwl("decode_folder", {"decode", "dir", "out.png"}, 1, "hwl: dir: is a directory"),
      hwl("encode_folder", {"encode", "dir", "out.hwl"}, 1, "hwl: dir: is a directory"),
      hwl("info_empty", {"info", "empty"}, 1, "hwl: empty: file ends early"),
      hwl("decode_empty", {"decode", "empty", "out.png"}, 1, "hwl: empty: file ends early"),
      hwl("encode_empty", {"encode", "empty", "out.hwl"}, 1,
          "hwl: empty: not a PNG, PGM or PPM image"),
      hwl("encode_full", {"encode", "in.pgm", "full.tex"}, 1,
          "hwl: full.tex: write failed: No space left on device"),
      hwl("decode_full", {"decode", "in.hwl", "full.png"}, 1,
          "hwl: full.png: write failed: No space left on device"),
      hwl("encode_no_folder", {"encode", "in.pgm", "none/out.hwl"}, 1,
          "hwl: none/out.hwl: cannot create: No such file or directory"),
      hwl("decode_no_folder", {"decode", "in.hwl", "none/out.png"}, 1,
          "hwl: none/out.png: cannot create: No such file or directory"),
      hwl("levels_range", {"encode", "in.pgm", "out.hwl", "--levels", "99999999999"}, 2,
          "hwl: --levels must be 0 to 16"),
      texgen("render_folder", {"render", "dir", "out.png"}, 1, "texgen: dir: is a directory"),
      texgen("export_folder", {"export", "dir"}, 1, "texgen: dir: is a directory"),
      texgen("compile_folder", {"compile", "dir", "out.tex"}, 1, "texgen: dir: is a directory"),
      texgen("render_empty", {"render", "empty", "out.png"}, 1,
             "texgen: empty: program is 0 bytes, shorter than 22020"),
      texgen("export_empty", {"export", "empty"}, 1,
             "texgen: empty: program is 0 bytes, shorter than 22020"),
      // An empty text is a program with no operations.
      texgen("compile_empty", {"compile", "empty", "out.tex"}, 0, ""),
      texgen("render_full", {"render", "in.tex", "full.png", "--size", "16"}, 1,
             "texgen: full.png: write failed: No space left on device"),
      texgen("compile_full", {"compile", "in.txt", "full.tex"}, 1,
             "texgen: full.tex: write failed: No space left on device"),
      texgen("render_no_folder", {"render", "in.tex", "none/out.png", "--size", "16"}, 1,
             "texgen: none/out.png: cannot create: No such file or directory"),
      texgen("compile_no_folder", {"compile", "in.txt", "none/out.tex"}, 1,
             "texgen: none/out.tex: cannot create: No such file or directory"),
      texgen("size_range", {"render", "in.tex", "out.png", "--size", "99999999999"}, 1,
             "texgen: --size 99999999999: not a power of two from 2 to 4096"),
      texgen("size_above", {"render", "in.tex", "out.png", "--size", "8192"}, 1,
             "texgen: --size 8192: not a power of two from 2 to 4096"),
  };
}

// Show cases first, then tool cases; this order is the order of the instantiated tests.
std::vector<BadInput> AllCases() {
  std::vector<BadInput> cases = ShowCases();
  for (BadInput& c : ToolCases()) cases.push_back(c);
  return cases;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives the bytes the case's file should hold; kNone and kMissing return them unchanged
// (kMissing's file is never written).
std::string Damaged(const std::string& bytes, const BadInput& c) {
  switch (c.damage) {
    case Damage::kNone:
    case Damage::kMissing: return bytes;
    case Damage::kEmpty: return "";
    case Damage::kHalf: return bytes.substr(0, bytes.size() / 2);
    case Damage::kTen: return bytes.substr(0, 10);
    case Damage::kRandom: {
      // Same length as the original, and each byte is the low 8 bits of one 32-bit draw.
      std::mt19937 random(static_cast<uint32_t>(bytes.size()));
      std::string noise(bytes.size(), '\0');
      for (char& b : noise) b = static_cast<char>(random());
      return noise;
    }
    case Damage::kByte: {
      std::string changed = bytes;
      changed[c.offset] = static_cast<char>(c.value);
      return changed;
    }
  }
  // Reached only for a value outside the enumerators.
  return bytes;
}

// Rebuilds the show's layout under `folder`: every file but the case's is a symlink into the data
// folder; the case's file is written damaged, or not at all for kMissing. The match works because
// ShowCases took `c.file` from the same ShowFilePath.
void MakeShowFolder(const fs::path& folder, const BadInput& c) {
  for (const ShowFile& file : kShowFiles) {
    const fs::path source = fs::path(KESTREL_DATA) / file.name;
    const fs::path path = folder / ShowFilePath(file);
    fs::create_directories(path.parent_path());
    if (ShowFilePath(file) != c.file) {
      fs::create_symlink(source, path);
    } else if (c.damage != Damage::kMissing) {
      WriteFile(path, Damaged(ReadFile(source), c));
    }
  }
}

// Inputs every tool case may name; the /dev/full links make any write fail with "No space left on
// device".
void MakeToolFolder(const fs::path& folder) {
  fs::create_directories(folder / "dir");
  WriteFile(folder / "empty", "");
  fs::create_symlink("/dev/full", folder / "full.png");
  fs::create_symlink("/dev/full", folder / "full.tex");
  fs::copy_file(fs::path(KESTREL_DATA) / "flare.hwl", folder / "in.hwl");
  fs::copy_file(fs::path(KESTREL_DATA) / "bw_one.tex", folder / "in.tex");
  // A one-operation program in the text form, for compile.
  WriteFile(folder / "in.txt", "stack 0\nsubPlasma(0,8,3,256,true);\n");
  // 16 x 16 grey, which any --levels up to 3 takes.
  WriteFile(folder / "in.pgm", "P5 16 16 255\n" + std::string(256, '\x40'));
}

// Tool cases become "hwl_" or "texgen_" plus the name; show cases become stem, damage word and,
// for kByte, the offset, e.g. "flare_byte7". The name also names the temporary folder, so it must
// be unique and fit a path.
std::string CaseName(const testing::TestParamInfo<BadInput>& info) {
  const BadInput& c = info.param;
  if (c.damage == Damage::kNone)
    return std::string(std::string(c.binary) == HWL_BINARY ? "hwl_" : "texgen_") + c.name;
  static const char* const kDamage[] = {"",          "missing", "empty", "half",
                                        "ten_bytes", "random",  "byte"};
  std::string name = c.name + "_" + kDamage[static_cast<int>(c.damage)];
  if (c.damage == Damage::kByte) name += std::to_string(c.offset);
  return name;
}

// gtest prints a failing parameter as its case name; CaseName ignores the index, so 0 is passed.
void PrintTo(const BadInput& c, std::ostream* out) { *out << CaseName({c, 0}); }

// Each case gets its own folder under the temporary directory, keyed by process id and case name;
// SetUp clears leftovers and TearDown removes it.
class BadInputTest : public testing::TestWithParam<BadInput> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kestrel_bad_" + std::to_string(getpid()) + "_" + CaseName({GetParam(), 0}));
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_P(BadInputTest, EndsWithItsStatusAndOneLine) {
  const BadInput& c = GetParam();
  if (c.damage == Damage::kNone) {
    MakeToolFolder(folder_);
  } else {
    MakeShowFolder(folder_, c);
  }
  // Empty `args` means the show's own arguments from kShow.
  const HeadlessRun run = RunHeadless(c.binary, folder_, c.args.empty() ? kShow : c.args);
  EXPECT_EQ(run.status, c.status) << run.err;
  if (c.line.empty()) {
    EXPECT_EQ(run.err, "");
    return;
  }
  // A usage error (status 2) may add the usage after its line.
  const size_t end = run.err.find('\n');
  // The expected line must end with a newline.
  ASSERT_NE(end, std::string::npos) << run.err;
  // Outside usage errors, the first newline must be the last character: exactly one line.
  if (c.status != 2) {
    EXPECT_EQ(end, run.err.size() - 1) << "more than one line:\n" << run.err;
  }
  EXPECT_TRUE(std::regex_match(run.err.substr(0, end), std::regex(c.line)))
      << run.err << "does not match: " << c.line;
}

// CaseName also gives each instantiated test its name.
INSTANTIATE_TEST_SUITE_P(Data, BadInputTest, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
