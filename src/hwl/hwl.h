// hwl.h - HWL wavelet image codec: file format, decoder and encoder. Pure
// C++ (no GL, no SDL); bit-exact results on every machine and kernel build.
//
// THREADS. Every function may be called from any thread, and from several at
// once (no global state but the kernel choice). LoadHwl shares images of
// 256 x 256 and more with ParallelFor's helper thread (parallel.h).
// CPU. Runs anywhere C++20 does; on x86-64 the decoder's inner loops take
// their AVX2 or AVX-512 build when the processor has it (hwl_dispatch.h).
// The environment variable KESTREL_NO_SIMD=1 forces the plain build (and
// TexGen's plain kernels).
//
// An HWL file is a 36-byte header, one band scale table per plane and, per
// plane, a block of 2-bit symbols and a block of bit-packed magnitudes of the
// quantised coefficients of a multi-level Haar transform. 8 bits per pixel is
// one grey plane; 24 bits is three planes Y, U, V. Little-endian throughout.
//
// ERRORS. Every reading and writing operation returns an HwlStatus; kOk is the
// only success. HwlStatusText() gives a short lower-case message for the tool
// ("file ends early", ...). Nothing throws for bad input and nothing aborts.
// LoadHwl/LoadHwlStream fill `header` with the file's first 36 bytes whenever
// they could be read, whatever the status (all zero when the file is shorter),
// and touch `pixels` only on kOk. Status meanings for a texture loader:
//   kNotAnImage   bitsPerPixel is neither 8 nor 24; the header is valid, no
//                 pixels were produced (the loader's own "could not load" case,
//                 like a header height of 0).
//   kCannotOpen, kTruncated, kBadLevels, kBadValueBits, kBadSize, kBufferSize
//                 the file cannot be decoded: an input/output failure.
//
// LIMITS (refused, in this order, before anything is allocated):
//   bitsPerPixel not 8 or 24          -> kNotAnImage (nothing after the header is read)
//   levels > 16                       -> kBadLevels
//   a decoded plane's value bits not in 1..8 -> kBadValueBits
//   width or height 0, above kHwlMaxSide, or width x height above kHwlMaxPixels
//                                     -> kBadSize
// Symbol and value counts are trusted only as far as the bytes exist: a file
// shorter than its blocks is kTruncated; a stream that ends before W x H
// coefficients leaves the rest 0; a zero run never writes past the plane.
// Widths and heights that are not multiples of 2^(levels+1) decode safely:
// rows and columns that an odd-sized stage does not produce are 0.
//
// PIXELS. 8-bit: W x H bytes, one grey byte per pixel. 24-bit: W x H x 4 bytes,
// per pixel blue, green, red, 0. Rows in order from row 0, no flip.
//
// PLANES. Every plane argument is W x H elements, row-major, row length W.
// Transforms work in doubles; results are bit-exact across builds (no FMA).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

constexpr int kHwlHeaderBytes = 36;
constexpr int kHwlMaxLevels = 16;
constexpr int kHwlScaleCapacity = kHwlMaxLevels + 2;  // one table: L+2 entries used
constexpr int kHwlMaxSide = 16384;
constexpr int64_t kHwlMaxPixels = int64_t{1} << 24;   // e.g. 4096 x 4096
constexpr double kHwlSynthesis = 0.7071067811865476;  // 1/sqrt(2), both directions

// The file's first 36 bytes, kept as the same packed record.
#pragma pack(push, 1)
struct HwlHeader {
  char magic[3];  // "HWL"; written, never checked
  uint16_t width;
  uint16_t height;
  uint8_t bitsPerPixel;     // 8: grey; 24: Y, U, V; anything else: no image
  uint8_t levels;           // L: the transform has L+1 stages
  uint32_t symbolCount[3];  // 2-bit symbols per plane
  uint32_t valueCount[3];   // magnitudes per plane
  uint8_t valueBits[3];     // bits per magnitude, 1..8
};
#pragma pack(pop)
static_assert(sizeof(HwlHeader) == kHwlHeaderBytes);

// Entry i <= L: detail bands of stage i (0 = finest); entry L+1: approximation.
// A coefficient q decodes to q * (1 / scale); a scale of 0 decodes to 0.
struct BandScales {
  double scale[kHwlScaleCapacity];
};

enum class HwlStatus {
  kOk,
  kCannotOpen,
  kCannotWrite,
  kTruncated,
  kNotAnImage,
  kBadLevels,
  kBadValueBits,
  kBadSize,
  kBufferSize,
  kBadArgument,
};

const char* HwlStatusText(HwlStatus status);

// ---- Reading (file layout) ----

// Unpacks / packs the 36 header bytes (endian-independent).
void ParseHwlHeader(const uint8_t bytes[kHwlHeaderBytes], HwlHeader* header);
void StoreHwlHeader(const HwlHeader& header, uint8_t bytes[kHwlHeaderBytes]);

HwlStatus ReadHwlHeader(const char* fileName, HwlHeader* header);

// Reads the coefficient planes and scale tables. Plane 0 (and, for 24-bit
// files, planes 1 and 2) is resized to W x H; an 8-bit file leaves planes 1
// and 2 and tables 1 and 2 alone; any other bitsPerPixel touches nothing and
// returns kNotAnImage. Applies the header limits above.
HwlStatus ReadHwlPlanes(const char* fileName, std::vector<int32_t> planes[3], BandScales scales[3]);
HwlStatus ReadHwlStream(std::istream& in, std::vector<int32_t> planes[3], BandScales scales[3]);

// Rebuilds W x H coefficients from unpacked symbols (one per byte, 0..3) and
// values (one per byte). Coefficients the streams do not reach are 0.
void DecodePlane(int32_t* plane, const uint8_t* symbols, uint32_t symbolCount,
                 const uint8_t* values, uint32_t valueCount, int width, int height, int valueBits);

// ---- Reconstruction ----

// Decodes a whole file into `pixels` (layout above). With `allocate` the
// buffer is resized to the image; without it, it must already have that size
// (else kBufferSize, nothing written).
HwlStatus LoadHwl(std::vector<uint8_t>& pixels, HwlHeader& header, const char* fileName,
                  bool allocate);
HwlStatus LoadHwlStream(std::vector<uint8_t>& pixels, HwlHeader& header, std::istream& in,
                        bool allocate);

void DequantisePlane(const int32_t* coefficients, double* plane, int width, int height, int levels,
                     const BandScales& scales);

// Inverse transform of the cw x ch region, d further stages below it (call with
// cw = W, ch = H, d = L). `source` is not modified and may equal `destination`.
void InverseHaar(const double* source, double* destination, int cw, int ch, int width, int height,
                 int stages);

// Inverse transforms Y, U, V and converts them to R, G, B planes.
void InverseTransformColour(const double* y, const double* u, const double* v, double* r, double* g,
                            double* b, int width, int height, int levels);

// Rounds half to even and clamps to 0..255 (NaN packs as 0).
uint8_t PackSample(double v);
void PackGrey(const double* plane, uint8_t* pixels, int width, int height);
void PackBgr(const double* r, const double* g, const double* b, uint8_t* pixels, int width,
             int height);

// ---- Encoding ----

void ForwardHaar(const double* source, double* destination, int cw, int ch, int width, int height,
                 int stages);
void ForwardTransformColour(const double* r, const double* g, const double* b, double* y, double* u,
                            double* v, int cw, int ch, int width, int height, int levels);

// Sets detail coefficients with 0 < |c| <= threshold to 0; returns how many.
int64_t ZeroSmallCoefficients(double* plane, double threshold, int width, int height, int levels);

void QuantisePlane(const double* plane, int32_t* coefficients, int width, int height, int levels,
                   int valueBits, BandScales* scales);
void QuantisePlane(const double* const planes[3], int32_t* const coefficients[3], int width,
                   int height, int levels, const int valueBits[3], BandScales scales[3]);

int64_t CountZeros(const int32_t* coefficients, int width, int height);

// Appends the symbols and values of one plane (one per byte; both arrays W x H
// bytes) to the arrays at *symbolCount and *valueCount. Magnitudes must fit
// in valueBits bits.
void EncodePlane(const int32_t* coefficients, uint8_t* symbols, uint8_t* values,
                 uint32_t* symbolCount, uint32_t* valueCount, int width, int height, int valueBits);

// Writes a whole file to `out` (writable and seekable, positioned at 0); the
// caller chooses where the bytes go (the hwl tool: output_file.h). Planes 1
// and 2 and their tables may be null for 8-bit. Refuses (kBadArgument) sizes
// outside 1..kHwlMaxSide, levels above 16, value bits outside 1..8 and
// magnitudes that do not fit their value bits. Any bitsPerPixel other than 8
// or 24 writes nothing.
HwlStatus WriteHwlStream(std::ostream& out, const int32_t* const planes[3], int width, int height,
                         int bitsPerPixel, int levels, const BandScales* const scales[3],
                         const int valueBits[3]);
