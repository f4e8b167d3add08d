// image_io.cpp - PNG through libpng, PGM/PPM by hand.
#include "image_io.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "output_file.h"

namespace {

// Closes the file whichever way the reader returns; a null pointer from a failed fopen is skipped,
// since fclose must not be given one.
struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) fclose(f);
  }
};

// Returns an empty message when the size passes. The side tests run first, so the product is only
// formed with both sides at most kImageMaxSide, and it fits in int64_t. Example: 16384 x 16384
// grey is exactly 2^28 bytes and passes; the same size in RGB, three times that, is too large.
std::string CheckSize(int64_t width, int64_t height, int channels) {
  if (width <= 0 || height <= 0) return "image has no pixels";
  if (width > kImageMaxSide || height > kImageMaxSide ||
      static_cast<uint64_t>(width * height * channels) > kImageMaxBytes)
    return "image too large";
  return "";
}

// ---- PNG ----

// libpng reports errors by longjmp; the jumps stay inside the two functions
// below, which own no C++ objects, so nothing is skipped on the way out.
struct PngReader {
  png_structp png;
  png_infop info;
  // Filled by PngError before it jumps; ReadPng zero-initialises the reader, so it stays an empty
  // string until then.
  char message[128];
};

// Installed as libpng's error handler. It records the text, then jumps back to the setjmp of
// whichever of PngReadInfo and PngReadRows is running, and that function then returns false.
void PngError(png_structp png, png_const_charp text) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  snprintf(reader->message, sizeof reader->message, "bad PNG: %s", text);
  png_longjmp(png, 1);
}

// Warnings are dropped and reading goes on.
void PngWarning(png_structp, png_const_charp) {}

bool PngReadInfo(PngReader* r, FILE* f, png_uint_32* width, png_uint_32* height, int* channels) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_init_io(r->png, f);
  // A wider or taller image makes png_read_info fail through PngError, before any row buffer is
  // sized from it.
  png_set_user_limits(r->png, kImageMaxSide, kImageMaxSide);
  png_read_info(r->png, r->info);
  int colorType = png_get_color_type(r->png, r->info);
  int depth = png_get_bit_depth(r->png, r->info);
  // The transforms bring every input to 8-bit samples: a palette becomes RGB, 1/2/4-bit grey
  // becomes 8-bit, a transparency chunk adds an alpha channel, and 16-bit samples are scaled down.
  // Example: a palette image with a tRNS chunk comes out with 4 channels.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r->png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r->png);
  if (png_get_valid(r->png, r->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r->png);
  if (depth == 16) png_set_scale_16(r->png);
  // Lets png_read_image return the finished, de-interlaced image in one call over the row array.
  png_set_interlace_handling(r->png);
  // Applies the transforms to info, so the width, height and channel count read next describe the
  // output rows, not the stored ones.
  png_read_update_info(r->png, r->info);
  *width = png_get_image_width(r->png, r->info);
  *height = png_get_image_height(r->png, r->info);
  *channels = png_get_channels(r->png, r->info);
  return true;
}

bool PngReadRows(PngReader* r, png_bytep* rows) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_image(r->png, rows);
  // Reads the chunks after the image data; passing no info struct drops their contents.
  png_read_end(r->png, nullptr);
  return true;
}

std::string ReadPng(FILE* f, Image* image) {
  PngReader r{};
  // &r becomes the error pointer that PngError reads back with png_get_error_ptr.
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngError, PngWarning);
  if (!r.png) return "out of memory";
  r.info = png_create_info_struct(r.png);
  if (!r.info) {
    png_destroy_read_struct(&r.png, nullptr, nullptr);
    return "out of memory";
  }
  png_uint_32 width = 0, height = 0;
  int channels = 0;
  std::string error;
  if (!PngReadInfo(&r, f, &width, &height, &channels)) error = r.message;
  if (error.empty()) error = CheckSize(width, height, channels);
  // Each row pointer below gets exactly width * channels bytes, so any other row length from
  // libpng is refused before reading. Example: 100 RGB pixels need 300 bytes per row.
  if (error.empty() && png_get_rowbytes(r.png, r.info) != size_t{width} * channels)
    error = "bad PNG: unexpected row size";
  if (error.empty()) {
    std::vector<uint8_t> bytes(size_t{width} * height * channels);
    std::vector<png_bytep> rows(height);
    // Rows point into one contiguous buffer, top row first. Example: with width 3 and 3 channels,
    // row 2 starts at byte 18.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = bytes.data() + size_t{y} * width * channels;
    // image is written only once every row has been read; on failure it is left as it was.
    if (PngReadRows(&r, rows.data())) {
      image->width = static_cast<int>(width);
      image->height = static_cast<int>(height);
      image->channels = channels;
      image->bytes = std::move(bytes);
    } else {
      error = r.message;
    }
  }
  // Reached on every path once both structs exist, so they are freed whether reading succeeded or
  // not.
  png_destroy_read_struct(&r.png, &r.info, nullptr);
  return error;
}

// Compressed in memory first: the file then gets one checked write of the
// whole stream (output_file.h), and libpng's bytes are those it would write
// to a file.
std::string WritePng(const std::string& path, const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = image.channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  // An upper bound on the compressed size. png_image_write_to_memory lowers size to the bytes it
  // actually wrote, and only those go to the file.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
  std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[size]);
  if (!stream) return "out of memory";
  // A row stride of 0 means rows packed at width * channels bytes, as Image stores them;
  // convert_to_8bit is 0 because the samples are already 8-bit.
  if (!png_image_write_to_memory(&png, stream.get(), &size, 0, image.bytes.data(), 0, nullptr)) {
    std::string error = std::string("cannot write PNG: ") + png.message;
    png_image_free(&png);
    return error;
  }
  return WriteOutputFile(path, {{stream.get(), size}}, OutputSync::kNone);
}

// ---- PGM / PPM ----

// Skips whitespace and '#' comments, then reads one decimal number.
bool PnmNumber(FILE* f, int64_t* value) {
  int c = fgetc(f);
  // A '#' comment runs to the end of its line, and the newline that ends it is consumed with it.
  while (c == '#' || isspace(c)) {
    if (c == '#')
      while (c != '\n' && c != EOF) c = fgetc(f);
    c = fgetc(f);
  }
  // Also fails at end of file, since isdigit(EOF) is false.
  if (!isdigit(c)) return false;
  int64_t v = 0;
  while (isdigit(c)) {
    v = v * 10 + (c - '0');
    // Caps the value so that v * 10 cannot overflow: 1000000 is accepted, and 1000001 is refused
    // at its last digit.
    if (v > 1000000) return false;
    c = fgetc(f);
  }
  *value = v;
  return isspace(c);  // exactly one whitespace byte ends the number
}

std::string ReadPnm(FILE* f, int channels, Image* image) {
  int64_t width = 0, height = 0, maxval = 0;
  if (!PnmNumber(f, &width) || !PnmNumber(f, &height) || !PnmNumber(f, &maxval))
    return "bad PGM/PPM header";
  // Only one byte per sample is read below, so any other maxval is refused.
  if (maxval != 255) return "PGM/PPM maxval must be 255";
  std::string error = CheckSize(width, height, channels);
  if (!error.empty()) return error;
  std::vector<uint8_t> bytes(static_cast<size_t>(width * height * channels));
  // Any bytes after the pixel data are ignored.
  if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return "PGM/PPM ends early";
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->channels = channels;
  image->bytes = std::move(bytes);
  return "";
}

std::string WritePnm(const std::string& path, const Image& image) {
  // Example: a 640 x 480 RGB image gets P6, then 640 480, then 255, each ending in a newline; the
  // last newline is the single whitespace byte that PnmNumber expects before the pixel data.
  const std::string header = std::string("P") + (image.channels == 1 ? '5' : '6') + "\n" +
                             std::to_string(image.width) + " " + std::to_string(image.height) +
                             "\n255\n";
  return WriteOutputFile(path,
                         {{header.data(), header.size()}, {image.bytes.data(), image.bytes.size()}},
                         OutputSync::kNone);
}

std::string Extension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  // A '/' after the last dot means the dot belongs to a directory name. Example: "out/Pic.PNG"
  // gives "png", while "my.dir/pic" gives no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return ext;
}

}  // namespace

std::string ReadImageFile(const std::string& path, Image* image) {
  FileCloser file{fopen(path.c_str(), "rb")};
  // errno is read straight after fopen, before another call can change it.
  if (!file.f) return std::string("cannot open: ") + strerror(errno);
  uint8_t magic[8] = {};
  size_t got = fread(magic, 1, sizeof magic, file.f);
  // PNG needs all eight signature bytes. The file is rewound so that libpng reads the signature
  // itself from the start.
  if (got == sizeof magic && png_sig_cmp(magic, 0, sizeof magic) == 0) {
    rewind(file.f);
    return ReadPng(file.f, image);
  }
  if (got >= 3 && magic[0] == 'P' && (magic[1] == '5' || magic[1] == '6')) {
    // Starts the number reader just after the two-byte magic; P5 means 1 channel (grey), P6 means
    // 3 (RGB).
    fseek(file.f, 2, SEEK_SET);
    return ReadPnm(file.f, magic[1] == '5' ? 1 : 3, image);
  }
  return "not a PNG, PGM or PPM image";
}

std::string WriteImageFile(const std::string& path, const Image& image) {
  // These checks run before the extension is looked at, so every format gets the same limits and
  // buffer check.
  if (image.channels != 1 && image.channels != 3) return "only grey or RGB images can be written";
  std::string error = CheckSize(image.width, image.height, image.channels);
  if (!error.empty()) return error;
  // Example: a 4 x 2 RGB image must carry exactly 24 bytes.
  if (image.bytes.size() != size_t(image.width) * image.height * image.channels)
    return "pixel buffer does not match the image size";
  std::string ext = Extension(path);
  if (ext == "png") return WritePng(path, image);
  if (ext == "pgm") {
    if (image.channels != 1) return "PGM holds grey images only; use .ppm or .png";
    return WritePnm(path, image);
  }
  if (ext == "ppm") {
    if (image.channels != 3) return "PPM holds RGB images only; use .pgm or .png";
    return WritePnm(path, image);
  }
  return "unknown image extension (use .png, .ppm or .pgm)";
}
