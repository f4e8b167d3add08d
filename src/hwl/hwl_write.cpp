// hwl_write.cpp - the symbol and value coder and the HWL writers.
#include "hwl_internal.h"

#include <bit>
#include <cstdlib>
#include <memory>
#include <ostream>

namespace {

// Packs symbols four to a byte, in place; returns the block size.
uint32_t PackSymbols(uint8_t* symbols, uint32_t count) {
  // Four 2-bit symbols go in each byte, the first in the low bits; byte n is written only after
  // symbols 4n to 4n + 3 are read. For count = 5 the second byte holds symbol 4 alone.
  uint32_t bytes = (count + 3) / 4;
  for (uint32_t n = 0; n < bytes; ++n) {
    uint8_t b = 0;
    for (uint32_t j = 0; j < 4 && 4 * n + j < count; ++j) b |= symbols[4 * n + j] << (2 * j);
    symbols[n] = b;
  }
  return bytes;
}

// Packs values into an LSB-first bit stream of `bits` per value, in place
// (byte o is written only after value o has been read); returns the size.
uint32_t PackValues(uint8_t* values, uint32_t count, int bits) {
  if (bits == 8) return count;
  // acc never holds more than 14 bits. The size is (count * bits + 7) / 8, as the reader computes
  // it: bits = 3 and count = 3 give nine bits, so two bytes, the last holding one bit.
  uint32_t acc = 0, held = 0, out = 0;
  const uint32_t mask = (1u << bits) - 1;
  for (uint32_t k = 0; k < count; ++k) {
    acc |= (values[k] & mask) << held;
    held += bits;
    while (held >= 8) {
      values[out++] = static_cast<uint8_t>(acc);
      acc >>= 8;
      held -= 8;
    }
  }
  if (held > 0) values[out++] = static_cast<uint8_t>(acc);
  return out;
}

struct PlaneBlocks {
  std::unique_ptr<uint8_t[]> symbols, values;
  uint32_t symbolCount, valueCount, symbolBytes, valueBytes;
};

PlaneBlocks EncodeAndPack(const int32_t* plane, int width, int height, int bits) {
  size_t n = size_t(width) * height;
  // n bytes suffice for each block: a nonzero coefficient takes one symbol and one value, a lone
  // zero one symbol, and a run two symbols and one value for at least four coefficients.
  PlaneBlocks blocks{std::unique_ptr<uint8_t[]>(new uint8_t[n]),
                     std::unique_ptr<uint8_t[]>(new uint8_t[n]),
                     0,
                     0,
                     0,
                     0};
  // EncodePlane appends after the counts it is given, which start at 0 here.
  EncodePlane(plane, blocks.symbols.get(), blocks.values.get(), &blocks.symbolCount,
              &blocks.valueCount, width, height, bits);
  blocks.symbolBytes = PackSymbols(blocks.symbols.get(), blocks.symbolCount);
  blocks.valueBytes = PackValues(blocks.values.get(), blocks.valueCount, bits);
  return blocks;
}

bool Fits(const int32_t* plane, size_t n, int bits) {
  // bits = 3 allows -7 to 7, so abs(c) fits the value mask, and INT32_MIN is rejected.
  const int32_t top = (1 << bits) - 1;
  for (size_t i = 0; i < n; ++i)
    if (plane[i] > top || plane[i] < -top) return false;
  return true;
}

HwlStatus CheckWrite(const int32_t* const planes[3], int width, int height, int bitsPerPixel,
                     int levels, const BandScales* const scales[3], const int valueBits[3]) {
  int count = HwlPlaneCount(bitsPerPixel);
  // An unrecognised bitsPerPixel passes, and WriteHwlStream then writes nothing.
  if (count == 0) return HwlStatus::kOk;
  if (width < 1 || height < 1 || width > kHwlMaxSide || height > kHwlMaxSide ||
      int64_t(width) * height > kHwlMaxPixels || levels < 0 || levels > kHwlMaxLevels)
    return HwlStatus::kBadArgument;
  for (int p = 0; p < count; ++p) {
    if (!planes[p] || !scales[p] || valueBits[p] < 1 || valueBits[p] > 8 ||
        !Fits(planes[p], size_t(width) * height, valueBits[p]))
      return HwlStatus::kBadArgument;
  }
  return HwlStatus::kOk;
}

void PutScales(std::ostream& out, const BandScales& scales, int levels) {
  uint8_t bytes[kHwlScaleCapacity * 8];
  for (int i = 0; i < levels + 2; ++i) {
    // The IEEE bit pattern goes out least significant byte first, whatever the host order, as
    // ReadScales rebuilds it.
    uint64_t bits = std::bit_cast<uint64_t>(scales.scale[i]);
    for (int j = 0; j < 8; ++j) bytes[8 * i + j] = static_cast<uint8_t>(bits >> (8 * j));
  }
  out.write(reinterpret_cast<const char*>(bytes), (levels + 2) * 8);
}

// All planes are coded before anything is written, so the header goes out
// once, complete, and the stream never has to seek back.
void PutFile(std::ostream& out, const int32_t* const planes[3], int width, int height,
             int bitsPerPixel, int levels, const BandScales* const scales[3],
             const int valueBits[3]) {
  int count = HwlPlaneCount(bitsPerPixel);
  HwlHeader header{{'H', 'W', 'L'},
                   static_cast<uint16_t>(width),
                   static_cast<uint16_t>(height),
                   static_cast<uint8_t>(bitsPerPixel),
                   static_cast<uint8_t>(levels),
                   {0, 0, 0},
                   {0, 0, 0},
                   {static_cast<uint8_t>(valueBits[0]), static_cast<uint8_t>(valueBits[1]),
                    static_cast<uint8_t>(valueBits[2])}};
  PlaneBlocks blocks[3];
  for (int p = 0; p < count; ++p) {
    blocks[p] = EncodeAndPack(planes[p], width, height, valueBits[p]);
    header.symbolCount[p] = blocks[p].symbolCount;
    header.valueCount[p] = blocks[p].valueCount;
  }
  uint8_t bytes[kHwlHeaderBytes];
  StoreHwlHeader(header, bytes);
  out.write(reinterpret_cast<const char*>(bytes), kHwlHeaderBytes);
  // The header goes first, then every plane's scale table, then each plane's symbol and value
  // blocks, the order in which ReadHwlTables and ReadRawPlane consume them.
  for (int p = 0; p < count; ++p) PutScales(out, *scales[p], levels);
  for (int p = 0; p < count; ++p) {
    out.write(reinterpret_cast<const char*>(blocks[p].symbols.get()), blocks[p].symbolBytes);
    out.write(reinterpret_cast<const char*>(blocks[p].values.get()), blocks[p].valueBytes);
  }
}

}  // namespace

void EncodePlane(const int32_t* coefficients, uint8_t* symbols, uint8_t* values,
                 uint32_t* symbolCount, uint32_t* valueCount, int width, int height,
                 int valueBits) {
  const uint64_t n = uint64_t(width) * height;
  // A run length z is split into a 2-bit symbol z >> valueBits and a value z & mask, so z stays
  // below 2^(valueBits + 2).
  const uint64_t maxRun = uint64_t{1} << (valueBits + 2);
  const uint64_t minRun = (valueBits + 4) / 2;
  const uint32_t mask = (1u << valueBits) - 1;
  uint32_t s = *symbolCount, v = *valueCount;
  for (uint64_t i = 0; i < n;) {
    int32_t c = coefficients[i];
    if (c != 0) {
      symbols[s++] = c > 0 ? 2 : 3;
      values[v++] = static_cast<uint8_t>(std::abs(c));
      ++i;
      continue;
    }
    uint64_t z = 0;
    while (z < maxRun - 1 && i + 1 + z < n - 1 && coefficients[i + 1 + z] == 0) ++z;
    // With valueBits = 4 (minRun 4), six zeros then a nonzero give z = 5, coded as symbols 1 and 0
    // and value 5. Five zeros give z = 4 and five 0 symbols, each zero recounted on its own pass.
    if (z <= minRun) {
      symbols[s++] = 0;
      ++i;
    } else {
      symbols[s++] = 1;
      symbols[s++] = static_cast<uint8_t>(z >> valueBits);
      values[v++] = static_cast<uint8_t>(z & mask);
      i += z + 1;
    }
  }
  *symbolCount = s;
  *valueCount = v;
}

HwlStatus WriteHwlStream(std::ostream& out, const int32_t* const planes[3], int width, int height,
                         int bitsPerPixel, int levels, const BandScales* const scales[3],
                         const int valueBits[3]) {
  // Arguments are checked before any byte is written, so a rejected call leaves the stream
  // untouched.
  HwlStatus status = CheckWrite(planes, width, height, bitsPerPixel, levels, scales, valueBits);
  if (status != HwlStatus::kOk) return status;
  if (HwlPlaneCount(bitsPerPixel) > 0)
    PutFile(out, planes, width, height, bitsPerPixel, levels, scales, valueBits);
  // Once the arguments pass, a failed write, or a stream that had already failed before the call,
  // gives kCannotWrite.
  return out ? HwlStatus::kOk : HwlStatus::kCannotWrite;
}
