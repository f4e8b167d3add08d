// hwl_read.cpp - the HWL file layout: header, scale tables, symbol and value
// blocks, and the coefficient decoder.
#include "hwl_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

uint32_t Le32(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool ReadExactly(std::istream& in, void* data, uint64_t size) {
  in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
  return static_cast<uint64_t>(in.gcount()) == size;
}

// Bytes a plane stores but the decoder can never reach are read and dropped,
// so the stream stays in step without holding them.
bool SkipExactly(std::istream& in, uint64_t size) {
  in.ignore(static_cast<std::streamsize>(size));
  return static_cast<uint64_t>(in.gcount()) == size;
}

bool ReadScales(std::istream& in, int levels, BandScales* scales) {
  uint8_t bytes[kHwlScaleCapacity * 8];
  if (!ReadExactly(in, bytes, (levels + 2) * 8)) return false;
  for (int i = 0; i < levels + 2; ++i) {
    uint64_t bits = Le32(bytes + 8 * i) | uint64_t{Le32(bytes + 8 * i + 4)} << 32;
    scales->scale[i] = std::bit_cast<double>(bits);
  }
  return true;
}

// Reads one plane's symbol and value blocks and decodes them. Every
// coefficient takes at least one symbol and at most two, and at most one
// value, so only the first 2N symbols and N values can ever be used.
HwlStatus ReadPlane(std::istream& in, uint32_t symbolCount, uint32_t valueCount, int bits,
                    int width, int height, int32_t* plane) {
  uint64_t n = uint64_t(width) * height;
  uint64_t keepS = std::min<uint64_t>(symbolCount, 2 * n);
  uint64_t keepV = std::min<uint64_t>(valueCount, n);
  uint64_t symbolBytes = (uint64_t{symbolCount} + 3) / 4, keepSBytes = (keepS + 3) / 4;
  uint64_t valueBytes = (uint64_t{valueCount} * bits + 7) / 8, keepVBytes = (keepV * bits + 7) / 8;

  std::unique_ptr<uint8_t[]> packed(new uint8_t[std::max(keepSBytes, keepVBytes) + 1]);
  std::unique_ptr<uint8_t[]> symbols(new uint8_t[keepS + 4]);
  std::unique_ptr<uint8_t[]> values(new uint8_t[keepV + 1]);

  if (!ReadExactly(in, packed.get(), keepSBytes) ||
      !SkipExactly(in, symbolBytes - keepSBytes))
    return HwlStatus::kTruncated;
  for (uint64_t i = 0; i < keepSBytes; ++i) {
    uint8_t b = packed[i];
    symbols[4 * i] = b & 3;
    symbols[4 * i + 1] = (b >> 2) & 3;
    symbols[4 * i + 2] = (b >> 4) & 3;
    symbols[4 * i + 3] = b >> 6;
  }

  if (!ReadExactly(in, packed.get(), keepVBytes) || !SkipExactly(in, valueBytes - keepVBytes))
    return HwlStatus::kTruncated;
  if (bits == 8) {
    memcpy(values.get(), packed.get(), keepV);
  } else {
    // A 16-bit window holds any value of up to 8 bits wherever it starts.
    packed[keepVBytes] = 0;
    uint32_t mask = (1u << bits) - 1;
    uint64_t p = 0;
    for (uint64_t k = 0; k < keepV; ++k, p += bits) {
      uint32_t window = packed[p >> 3] | uint32_t{packed[(p >> 3) + 1]} << 8;
      values[k] = static_cast<uint8_t>((window >> (p & 7)) & mask);
    }
  }
  DecodePlane(plane, symbols.get(), static_cast<uint32_t>(keepS), values.get(),
              static_cast<uint32_t>(keepV), width, height, bits);
  return HwlStatus::kOk;
}

}  // namespace

const char* HwlStatusText(HwlStatus status) {
  switch (status) {
    case HwlStatus::kOk: return "ok";
    case HwlStatus::kCannotOpen: return "cannot open file";
    case HwlStatus::kCannotWrite: return "cannot write file";
    case HwlStatus::kTruncated: return "file ends early";
    case HwlStatus::kNotAnImage: return "not an image";
    case HwlStatus::kBadLevels: return "levels above 16";
    case HwlStatus::kBadValueBits: return "value bits outside 1 to 8";
    case HwlStatus::kBadSize: return "width or height is 0 or too large";
    case HwlStatus::kBufferSize: return "pixel buffer has the wrong size";
    case HwlStatus::kBadArgument: return "invalid arguments";
  }
  return "unknown status";
}

void ParseHwlHeader(const uint8_t bytes[kHwlHeaderBytes], HwlHeader* header) {
  memcpy(header->magic, bytes, 3);
  header->width = static_cast<uint16_t>(bytes[3] | bytes[4] << 8);
  header->height = static_cast<uint16_t>(bytes[5] | bytes[6] << 8);
  header->bitsPerPixel = bytes[7];
  header->levels = bytes[8];
  for (int p = 0; p < 3; ++p) {
    header->symbolCount[p] = Le32(bytes + 9 + 4 * p);
    header->valueCount[p] = Le32(bytes + 21 + 4 * p);
    header->valueBits[p] = bytes[33 + p];
  }
}

void StoreHwlHeader(const HwlHeader& header, uint8_t bytes[kHwlHeaderBytes]) {
  memcpy(bytes, header.magic, 3);
  bytes[3] = static_cast<uint8_t>(header.width);
  bytes[4] = static_cast<uint8_t>(header.width >> 8);
  bytes[5] = static_cast<uint8_t>(header.height);
  bytes[6] = static_cast<uint8_t>(header.height >> 8);
  bytes[7] = header.bitsPerPixel;
  bytes[8] = header.levels;
  for (int p = 0; p < 3; ++p) {
    PutLe32(bytes + 9 + 4 * p, header.symbolCount[p]);
    PutLe32(bytes + 21 + 4 * p, header.valueCount[p]);
    bytes[33 + p] = header.valueBits[p];
  }
}

HwlStatus CheckHwlHeader(const HwlHeader& header) {
  int planes = HwlPlaneCount(header.bitsPerPixel);
  if (planes == 0) return HwlStatus::kNotAnImage;
  if (header.levels > kHwlMaxLevels) return HwlStatus::kBadLevels;
  for (int p = 0; p < planes; ++p)
    if (header.valueBits[p] < 1 || header.valueBits[p] > 8) return HwlStatus::kBadValueBits;
  int64_t w = header.width, h = header.height;
  if (w == 0 || h == 0 || w > kHwlMaxSide || h > kHwlMaxSide || w * h > kHwlMaxPixels)
    return HwlStatus::kBadSize;
  return HwlStatus::kOk;
}

HwlStatus ReadHeaderFrom(std::istream& in, HwlHeader* header) {
  uint8_t bytes[kHwlHeaderBytes] = {};
  bool whole = ReadExactly(in, bytes, kHwlHeaderBytes);
  if (!whole) memset(bytes, 0, sizeof bytes);
  ParseHwlHeader(bytes, header);
  return whole ? HwlStatus::kOk : HwlStatus::kTruncated;
}

HwlStatus ReadHwlBody(std::istream& in, const HwlHeader& header, std::vector<int32_t> planes[3],
                      BandScales scales[3]) {
  int count = HwlPlaneCount(header.bitsPerPixel);
  BandScales read[3];
  for (int p = 0; p < count; ++p)
    if (!ReadScales(in, header.levels, &read[p])) return HwlStatus::kTruncated;
  std::vector<int32_t> decoded[3];
  for (int p = 0; p < count; ++p) {
    decoded[p].resize(size_t{header.width} * header.height);
    HwlStatus status = ReadPlane(in, header.symbolCount[p], header.valueCount[p],
                                 header.valueBits[p], header.width, header.height,
                                 decoded[p].data());
    if (status != HwlStatus::kOk) return status;
  }
  for (int p = 0; p < count; ++p) {
    planes[p] = std::move(decoded[p]);
    scales[p] = read[p];
  }
  return HwlStatus::kOk;
}

HwlStatus ReadHwlHeader(const char* fileName, HwlHeader* header) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    *header = HwlHeader{};
    return HwlStatus::kCannotOpen;
  }
  return ReadHeaderFrom(in, header);
}

HwlStatus ReadHwlStream(std::istream& in, std::vector<int32_t> planes[3], BandScales scales[3]) {
  HwlHeader header;
  HwlStatus status = ReadHeaderFrom(in, &header);
  if (status == HwlStatus::kOk) status = CheckHwlHeader(header);
  if (status != HwlStatus::kOk) return status;
  return ReadHwlBody(in, header, planes, scales);
}

HwlStatus ReadHwlPlanes(const char* fileName, std::vector<int32_t> planes[3],
                        BandScales scales[3]) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return HwlStatus::kCannotOpen;
  return ReadHwlStream(in, planes, scales);
}

void DecodePlane(int32_t* plane, const uint8_t* symbols, uint32_t symbolCount,
                 const uint8_t* values, uint32_t valueCount, int width, int height,
                 int valueBits) {
  const uint64_t n = uint64_t(width) * height;
  uint64_t i = 0;
  uint32_t j = 0, k = 0;
  while (i < n && j < symbolCount) {
    uint8_t symbol = symbols[j];
    if (symbol == 0) {
      plane[i] = 0;
    } else if (symbol >= 2) {
      if (k == valueCount) break;
      plane[i] = symbol == 2 ? values[k] : -int32_t{values[k]};
      ++k;
    } else {
      if (k == valueCount || j + 1 == symbolCount) break;
      uint64_t run = (uint64_t{symbols[++j]} << valueBits) + values[k++] + 1;
      uint64_t end = std::min(i + run, n);
      std::fill(plane + i, plane + end, 0);
      i = end - 1;
    }
    ++j;
    ++i;
  }
  if (i < n) std::fill(plane + i, plane + n, 0);
}
