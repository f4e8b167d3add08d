// hwl_read.cpp - reading the HWL file layout: header, scale tables, symbol
// and value blocks.
#include "hwl_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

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

HwlStatus ReadHwlTables(std::istream& in, const HwlHeader& header, BandScales scales[3]) {
  for (int p = 0; p < HwlPlaneCount(header.bitsPerPixel); ++p)
    if (!ReadScales(in, header.levels, &scales[p])) return HwlStatus::kTruncated;
  return HwlStatus::kOk;
}

namespace {

// Every coefficient takes at least one symbol and at most two, and at most
// one value, so only the first 2N symbols and N values can ever be used.
struct RawLayout {
  uint64_t symbolCount, valueCount, symbolBytes, valueBytes, keepSymbolBytes, keepValueBytes,
      valueRoom;
};

RawLayout LayoutOf(const HwlHeader& header, int p) {
  const uint64_t n = uint64_t{header.width} * header.height;
  const int bits = header.valueBits[p];
  RawLayout l;
  l.symbolCount = std::min<uint64_t>(header.symbolCount[p], 2 * n);
  l.valueCount = std::min<uint64_t>(header.valueCount[p], n);
  l.symbolBytes = (uint64_t{header.symbolCount[p]} + 3) / 4;
  l.valueBytes = (uint64_t{header.valueCount[p]} * bits + 7) / 8;
  l.keepSymbolBytes = (l.symbolCount + 3) / 4;
  l.keepValueBytes = (l.valueCount * bits + 7) / 8;
  l.valueRoom = std::max(l.keepValueBytes, l.valueCount);
  return l;
}

// Groups `groups` - 1 down to 0 of eight kBits-bit values, in place: group g
// takes bytes g * kBits onwards and becomes bytes 8g to 8g + 7. The 64-bit
// word read for group g ends before byte 8g. Three halving steps move the
// fields apart: values 4-7 to bit 32, then 2-3 and 6-7 up by 16, then every
// odd value up by 8.
template <int kBits>
void UnpackGroups(uint8_t* values, uint64_t groups) {
  constexpr uint64_t four = (uint64_t{1} << (4 * kBits)) - 1;
  constexpr uint64_t two = ((uint64_t{1} << (2 * kBits)) - 1) * 0x0000000100000001u;
  constexpr uint64_t one = ((uint64_t{1} << kBits) - 1) * 0x0001000100010001u;
  for (uint64_t g = groups; g-- > 0;) {
    uint64_t word;
    memcpy(&word, values + g * kBits, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    word = (word & four) | ((word >> (4 * kBits)) & four) << 32;
    word = (word & two) | ((word >> (2 * kBits)) & two) << 16;
    word = (word & one) | ((word >> kBits) & one) << 8;
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    memcpy(values + 8 * g, &word, 8);
  }
}

}  // namespace

uint64_t RawPlaneBytes(const HwlHeader& header, int p) {
  const RawLayout l = LayoutOf(header, p);
  return l.keepSymbolBytes + l.valueRoom + 2 * kRawPadding;
}

HwlStatus ReadRawPlane(std::istream& in, const HwlHeader& header, int p, uint8_t* memory,
                       RawPlane* raw) {
  const RawLayout l = LayoutOf(header, p);
  const int bits = header.valueBits[p];
  raw->symbolCount = l.symbolCount;
  raw->valueCount = l.valueCount;
  raw->bits = bits;
  raw->symbols = memory;
  raw->values = memory + l.keepSymbolBytes + kRawPadding;
  uint8_t* values = raw->values;
  memset(raw->symbols + l.keepSymbolBytes, 0, kRawPadding);
  memset(values + l.keepValueBytes, 0, l.valueRoom + kRawPadding - l.keepValueBytes);
  if (!ReadExactly(in, raw->symbols, l.keepSymbolBytes) ||
      !SkipExactly(in, l.symbolBytes - l.keepSymbolBytes) ||
      !ReadExactly(in, values, l.keepValueBytes) ||
      !SkipExactly(in, l.valueBytes - l.keepValueBytes))
    return HwlStatus::kTruncated;
  if (bits < 8) {
    // One value per byte, in place from the last: value k's bits start at or
    // before byte k, and a 16-bit window holds any value wherever it starts.
    // Eight values fill exactly `bits` bytes: whole groups of eight come from
    // one 64-bit word each.
    const uint32_t mask = (1u << bits) - 1;
    const uint64_t whole = l.valueCount / 8;
    for (uint64_t k = l.valueCount; k-- > 8 * whole;) {
      const uint64_t at = k * bits;
      const uint32_t window = values[at >> 3] | uint32_t{values[(at >> 3) + 1]} << 8;
      values[k] = static_cast<uint8_t>((window >> (at & 7)) & mask);
    }
    switch (bits) {
      case 1: UnpackGroups<1>(values, whole); break;
      case 2: UnpackGroups<2>(values, whole); break;
      case 3: UnpackGroups<3>(values, whole); break;
      case 4: UnpackGroups<4>(values, whole); break;
      case 5: UnpackGroups<5>(values, whole); break;
      case 6: UnpackGroups<6>(values, whole); break;
      default: UnpackGroups<7>(values, whole); break;
    }
    memset(values + l.valueCount, 0, kRawPadding);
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
  // Nothing of the caller's changes unless the whole body reads.
  const int count = HwlPlaneCount(header.bitsPerPixel);
  BandScales tables[3];
  status = ReadHwlTables(in, header, tables);
  if (status != HwlStatus::kOk) return status;
  std::vector<int32_t> read[3];
  for (int p = 0; p < count; ++p) {
    std::vector<uint8_t> memory(RawPlaneBytes(header, p));
    RawPlane raw;
    status = ReadRawPlane(in, header, p, memory.data(), &raw);
    if (status != HwlStatus::kOk) return status;
    // Decoded exactly as LoadHwl decodes, then widened.
    std::vector<int16_t> narrow(size_t{header.width} * header.height);
    DecodeRawPlane(raw, narrow.size(), narrow.data());
    read[p].assign(narrow.begin(), narrow.end());
  }
  for (int p = 0; p < count; ++p) {
    planes[p] = std::move(read[p]);
    scales[p] = tables[p];
  }
  return HwlStatus::kOk;
}

HwlStatus ReadHwlPlanes(const char* fileName, std::vector<int32_t> planes[3],
                        BandScales scales[3]) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return HwlStatus::kCannotOpen;
  return ReadHwlStream(in, planes, scales);
}
