// hwl - encodes PNG/PPM/PGM images to HWL files, decodes them, prints headers.
//
//   hwl encode IN.(png|ppm|pgm) OUT.hwl [--levels L] [--bits B|B0,B1,B2] [--threshold T]
//   hwl decode IN.hwl OUT.(png|ppm|pgm)
//   hwl info IN.hwl
//
// Exit codes: 0 success, 1 a file could not be read, written or encoded,
// 2 bad command line. Output files are written whole or not at all
// (output_file.h).
#include "hwl.h"
#include "image_io.h"
#include "output_file.h"
#include "version.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Printed to stderr on errors and to stdout for --help.
const char kUsage[] =
    "usage:\n"
    "  hwl encode IN.(png|ppm|pgm) OUT.hwl [--levels L] [--bits B|B0,B1,B2] [--threshold T]\n"
    "      grey images give 8-bit files, RGB gives 24-bit (alpha is ignored);\n"
    "      defaults: L = 3, B = 8 for every plane, no threshold; width and\n"
    "      height must be multiples of 2^(L+1)\n"
    "  hwl decode IN.hwl OUT.(png|ppm|pgm)\n"
    "  hwl info IN.hwl\n"
    "  hwl --help\n"
    "  hwl --version\n";

// Every command-line error ends here with exit code 2, with the problem line shown first if one is
// given.
int Usage(const char* problem) {
  if (problem) fprintf(stderr, "hwl: %s\n", problem);
  fputs(kUsage, stderr);
  return 2;
}

// Reports a file-level problem as "hwl: FILE: PROBLEM" and gives exit code 1.
int Fail(const std::string& file, const std::string& problem) {
  fprintf(stderr, "hwl: %s: %s\n", file.c_str(), problem.c_str());
  return 1;
}

// A directory opens for reading like a file; only its first read fails.
bool IsDirectory(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The whole text must be a decimal number in [lo, hi]. "12x" and "" fail, and strtol's clamped
// overflow falls outside the range.
bool ParseInt(const char* text, int lo, int hi, int* value) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  *value = static_cast<int>(v);
  return true;
}

// "5" gives 5,5,5; "8,6,6" gives three values. "8,6" fails for lack of a second comma, and
// "8,6,6,6" fails because the last piece "6,6" is not a number.
bool ParseBits(const char* text, int bits[3]) {
  std::string s = text;
  size_t comma = s.find(',');
  if (comma == std::string::npos) {
    if (!ParseInt(text, 1, 8, &bits[0])) return false;
    bits[1] = bits[2] = bits[0];
    return true;
  }
  size_t comma2 = s.find(',', comma + 1);
  if (comma2 == std::string::npos) return false;
  return ParseInt(s.substr(0, comma).c_str(), 1, 8, &bits[0]) &&
         ParseInt(s.substr(comma + 1, comma2 - comma - 1).c_str(), 1, 8, &bits[1]) &&
         ParseInt(s.substr(comma2 + 1).c_str(), 1, 8, &bits[2]);
}

int Encode(int argc, char** argv) {
  if (argc < 2) return Usage("encode needs IN and OUT");
  const std::string in = argv[0], out = argv[1];
  int levels = 3, bits[3] = {8, 8, 8};
  double threshold = 0;
  // Options come in name/value pairs after IN and OUT, and a repeated option overrides the earlier
  // one.
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage("option without a value");
    const char* opt = argv[i];
    const char* val = argv[i + 1];
    if (strcmp(opt, "--levels") == 0) {
      if (!ParseInt(val, 0, kHwlMaxLevels, &levels)) return Usage("--levels must be 0 to 16");
    } else if (strcmp(opt, "--bits") == 0) {
      if (!ParseBits(val, bits)) return Usage("--bits must be B or B0,B1,B2, each 1 to 8");
    } else if (strcmp(opt, "--threshold") == 0) {
      char* end = nullptr;
      threshold = strtod(val, &end);
      // Written as !(>= 0) so that NaN is refused as well as negatives.
      if (end == val || *end != '\0' || !(threshold >= 0))
        return Usage("--threshold must be a number >= 0");
    } else {
      return Usage("unknown option");
    }
  }

  Image image{};
  std::string error = ReadImageFile(in, &image);
  if (!error.empty()) return Fail(in, error);
  // Each level halves the image, and one more halving is required: levels 3 needs multiples of 16,
  // so 640x480 passes but 100x100 fails.
  const int w = image.width, h = image.height, step = 1 << (levels + 1);
  if (w % step != 0 || h % step != 0)
    return Fail(in, std::to_string(w) + " x " + std::to_string(h) +
                        ": width and height must be multiples of " + std::to_string(step) +
                        " for --levels " + std::to_string(levels));
  if (w > kHwlMaxSide || h > kHwlMaxSide || int64_t(w) * h > kHwlMaxPixels)
    return Fail(in, "image too large for HWL");

  // Only channels 0-2 are split into planes, so a fourth (alpha) channel is dropped.
  const bool colour = image.channels >= 3;
  const size_t n = size_t(w) * h;
  const int planeCount = colour ? 3 : 1;
  std::vector<double> source[3], transformed[3];
  for (int p = 0; p < planeCount; ++p) {
    source[p].resize(n);
    transformed[p].resize(n);
    for (size_t i = 0; i < n; ++i) source[p][i] = image.bytes[i * image.channels + p];
  }
  if (colour) {
    ForwardTransformColour(source[0].data(), source[1].data(), source[2].data(),
                           transformed[0].data(), transformed[1].data(), transformed[2].data(), w,
                           h, w, h, levels);
  } else {
    ForwardHaar(source[0].data(), transformed[0].data(), w, h, w, h, levels);
  }
  std::vector<int32_t> coefficients[3];
  BandScales scales[3] = {};
  for (int p = 0; p < planeCount; ++p) {
    // With a threshold of 0, no coefficient is zeroed.
    if (threshold > 0) ZeroSmallCoefficients(transformed[p].data(), threshold, w, h, levels);
    coefficients[p].resize(n);
    // Grey images use bits[0] only.
    QuantisePlane(transformed[p].data(), coefficients[p].data(), w, h, levels, bits[p], &scales[p]);
  }
  const int32_t* planes[3] = {coefficients[0].data(), coefficients[1].data(),
                              coefficients[2].data()};
  const BandScales* tables[3] = {&scales[0], &scales[1], &scales[2]};
  std::ostringstream stream;
  // 24 bits per pixel marks colour files and 8 marks grey.
  HwlStatus status = WriteHwlStream(stream, planes, w, h, colour ? 24 : 8, levels, tables, bits);
  if (status != HwlStatus::kOk) return Fail(out, HwlStatusText(status));
  std::string_view bytes = stream.view();
  // The encoded stream goes out as one piece with durable sync.
  error = WriteOutputFile(out, {{bytes.data(), bytes.size()}}, OutputSync::kDurable);
  if (!error.empty()) return Fail(out, error);
  return 0;
}

int Decode(int argc, char** argv) {
  if (argc != 2) return Usage("decode needs IN and OUT");
  const std::string in = argv[0], out = argv[1];
  std::vector<uint8_t> pixels;
  HwlHeader header;
  HwlStatus status = LoadHwl(pixels, header, in.c_str(), true);
  if (status != HwlStatus::kOk) return Fail(in, HwlStatusText(status));
  const size_t n = size_t(header.width) * header.height;
  // 24-bit files become three-channel images; everything else is read as one channel per pixel.
  Image image{header.width, header.height, header.bitsPerPixel == 24 ? 3 : 1, {}};
  if (image.channels == 1) {
    image.bytes = std::move(pixels);
  } else {
    image.bytes.resize(3 * n);
    for (size_t i = 0; i < n; ++i) {
      // Colour pixels arrive as four bytes; the first and third are swapped and the fourth dropped
      // to get RGB order.
      image.bytes[3 * i] = pixels[4 * i + 2];
      image.bytes[3 * i + 1] = pixels[4 * i + 1];
      image.bytes[3 * i + 2] = pixels[4 * i];
    }
  }
  std::string error = WriteImageFile(out, image);
  if (!error.empty()) return Fail(out, error);
  return 0;
}

int Info(int argc, char** argv) {
  if (argc != 1) return Usage("info needs IN");
  const char* in = argv[0];
  HwlHeader header;
  HwlStatus status = ReadHwlHeader(in, &header);
  if (status != HwlStatus::kOk) return Fail(in, HwlStatusText(status));
  std::string magic;
  // Bytes outside printable ASCII show as '?'.
  for (char c : header.magic) magic += c >= 32 && c < 127 ? c : '?';
  printf("magic: %s\nwidth: %u\nheight: %u\nbitsPerPixel: %u\nlevels: %u\n", magic.c_str(),
         unsigned{header.width}, unsigned{header.height}, unsigned{header.bitsPerPixel},
         unsigned{header.levels});
  printf("symbolCount: %u %u %u\n", header.symbolCount[0], header.symbolCount[1],
         header.symbolCount[2]);
  printf("valueCount: %u %u %u\n", header.valueCount[0], header.valueCount[1],
         header.valueCount[2]);
  printf("valueBits: %u %u %u\n", unsigned{header.valueBits[0]}, unsigned{header.valueBits[1]},
         unsigned{header.valueBits[2]});
  std::vector<int32_t> planes[3];
  BandScales scales[3];
  status = ReadHwlPlanes(in, planes, scales);
  if (status != HwlStatus::kOk) return Fail(in, HwlStatusText(status));
  for (int p = 0; p < (header.bitsPerPixel == 24 ? 3 : 1); ++p) {
    printf("scales[%d]:", p);
    // Each plane has levels + 2 scales; %.17g prints each double precisely enough to read back the
    // same value.
    for (int i = 0; i < header.levels + 2; ++i) printf(" %.17g", scales[p].scale[i]);
    printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  const char* command = argv[1];
  if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (strcmp(command, "--version") == 0) {
    printf("hwl %s\n", kKestrelVersion);
    return 0;
  }
  // Picks the subcommand handler; an unknown name leaves null.
  int (*run)(int, char**) = strcmp(command, "encode") == 0   ? Encode
                            : strcmp(command, "decode") == 0 ? Decode
                            : strcmp(command, "info") == 0   ? Info
                                                             : nullptr;
  if (!run) return Usage("unknown command");
  // Checks IN before running, so a directory gets a clear message instead of a failed read later.
  if (argc > 2 && IsDirectory(argv[2])) return Fail(argv[2], "is a directory");
  // The handler sees only the arguments after the command name.
  return run(argc - 2, argv + 2);
}
