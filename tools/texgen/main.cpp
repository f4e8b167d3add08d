// texgen - renders, exports and compiles TexGen programs.
//
//   texgen render PROGRAM.tex OUT.(png|ppm) [--size N]   layer 4 as RGB, N x N (256)
//   texgen export PROGRAM.tex                            program text on stdout
//   texgen compile SOURCE.txt OUT.tex                    program text to a .tex file
//   texgen --help | --version
//
// Exit 0 on success, 1 with one line on stderr when a file is bad, 2 on usage.
// Output files are written whole or not at all (output_file.h).
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "export.h"
#include "image_io.h"
#include "output_file.h"
#include "texgen.h"
#include "version.h"

namespace {

// Printed to stdout by --help, where it is not an error, and to stderr by Usage().
const char kUsage[] =
    "usage: texgen render PROGRAM.tex OUT.(png|ppm) [--size N]\n"
    "       texgen export PROGRAM.tex\n"
    "       texgen compile SOURCE.txt OUT.tex\n"
    "       texgen --help\n"
    "       texgen --version\n";

// Exit code 2 marks a usage error, as distinct from 1 for a bad file.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Every file or write failure ends here: one "texgen: " line on stderr and exit code 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "texgen: %s\n", message.c_str());
  return 1;
}

// Serves both a size that parsed but failed TexSizeValid and a number too large for int32_t.
int BadSize(const std::string& value) {
  return Fail("--size " + value + ": not a power of two from 2 to " + std::to_string(kTexMaxSize));
}

// A directory opens for reading like a file; only its first read fails.
bool IsDirectory(const std::string& path) {
  // If stat fails, for example because the path does not exist, this returns false and the later
  // open reports the real error.
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The size is checked before LoadTex, so an invalid --size fails before the program file is read.
int Render(const std::string& program, const std::string& out, int32_t size) {
  std::string error;
  if (!TexSizeValid(size, size, error)) return BadSize(std::to_string(size));
  uint32_t* pixels = nullptr;
  if (!LoadTex(&pixels, program.c_str(), size, size, true, error)) return Fail(error);
  Image image{size, size, 3, std::vector<uint8_t>(static_cast<size_t>(size) * size * 3)};
  for (size_t i = 0; i < static_cast<size_t>(size) * size; ++i) {
    // Each packed pixel keeps red in bits 16-23, green in bits 8-15 and blue in bits 0-7, and its
    // top byte is dropped; 0x00FF8000 becomes 255, 128, 0.
    image.bytes[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
    image.bytes[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    image.bytes[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  // Freed before the write, so the pixels are released whether or not writing the image succeeds.
  UnloadTexPixels(pixels);
  error = WriteImageFile(out, image);
  return error.empty() ? 0 : Fail(out + ": " + error);
}

int Export(const std::string& program) {
  auto stacks = std::make_unique<OpStack[]>(kTexStackCount);
  std::string error, text;
  if (!ReadTexFile(program.c_str(), stacks.get(), error)) return Fail(error);
  if (!ExportProgram(stacks.get(), text, error)) return Fail(program + ": " + error);
  // Checking both the fwrite count and fflush lets a closed pipe or a full disk end with exit code
  // 1.
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return 0;
  return Fail(std::string("standard output: write failed: ") + std::strerror(errno));
}

int Compile(const std::string& source, const std::string& out) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return Fail(source + ": cannot open");
  std::ostringstream text;
  text << in.rdbuf();
  // A read error sets badbit; an empty source is not rejected here and reaches CompileProgram as
  // empty text.
  if (in.bad()) return Fail(source + ": read error");
  auto stacks = std::make_unique<OpStack[]>(kTexStackCount);
  std::string error;
  if (!CompileProgram(text.str(), stacks.get(), error)) return Fail(source + ": " + error);
  auto bytes = std::make_unique<uint8_t[]>(kTexFileBytes);
  StoreTexProgram(stacks.get(), bytes.get());
  // The whole file is written in a single durable call, so OUT.tex is never left half written.
  error = WriteOutputFile(out, {{bytes.get(), kTexFileBytes}}, OutputSync::kDurable);
  return error.empty() ? 0 : Fail(out + ": " + error);
}

}  // namespace

int main(int argc, char** argv) {
  // fputs returns a negative value on failure, so the exit code is 0 on success and 1 if writing
  // the help fails.
  if (argc == 2 && std::string(argv[1]) == "--help") return std::fputs(kUsage, stdout) < 0;
  if (argc == 2 && std::string(argv[1]) == "--version")
    return std::printf("texgen %s\n", kKestrelVersion) < 0;
  std::vector<std::string> args;
  int32_t size = 256;
  bool sizeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg != "--size") {
      args.push_back(arg);
      continue;
    }
    // A --size with no value after it is a usage error; when --size appears twice, the last value
    // wins.
    if (++i == argc) return Usage();
    sizeGiven = true;
    const std::string value = argv[i];
    const auto res = std::from_chars(value.data(), value.data() + value.size(), size);
    if (res.ec == std::errc::result_out_of_range) return BadSize(value);
    // Trailing characters are rejected, so "64px" fails here; "-4" parses and is later refused by
    // TexSizeValid.
    if (res.ec != std::errc() || res.ptr != value.data() + value.size())
      return Fail("--size: \"" + value + "\" is not a whole number");
  }
  // args[1] is the input path for every command, so a directory is caught here before any command
  // opens it.
  if (args.size() >= 2 && IsDirectory(args[1])) return Fail(args[1] + ": is a directory");
  if (args.size() == 3 && args[0] == "render") return Render(args[1], args[2], size);
  // Render is matched first, so --size, wherever it appears, is accepted only with render.
  if (sizeGiven) return Usage();
  if (args.size() == 2 && args[0] == "export") return Export(args[1]);
  if (args.size() == 3 && args[0] == "compile") return Compile(args[1], args[2]);
  return Usage();
}
