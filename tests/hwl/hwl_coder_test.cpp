// The symbol/value coder in both directions and the exact block bytes.
#include "hwl_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Returns n zero coefficients; Join below splices such stretches between explicit values.
std::vector<int32_t> Zeros(int n) { return std::vector<int32_t>(n, 0); }

std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
  std::vector<int32_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Sixteen coefficients, a 4 x 4 plane: 5, 0, -3, ten zeros, then 7, 0, 0. The ten zeros are long
// enough to be coded as one run.
const std::vector<int32_t> kWorked = Join({{5, 0, -3}, Zeros(10), {7, 0, 0}});

struct EncodeCase {
  const char* name;
  int bits;
  std::vector<int32_t> coefficients;
  std::vector<uint8_t> symbols, values;
};

// As the cases show, symbol 0 is one zero, 2 a positive and 3 a negative coefficient whose
// magnitude comes from the value stream, and 1 a run. A run's value is its low part and the next
// symbol its high part, covering value + (high << bits) + 1 zeros. Worked: value 9, high 0 gives
// 10 zeros. With B=1 the longest run is 1 + 3*2 + 1 = 8, so twenty zeros split 8, 8, 4. Five zeros
// stay single symbols, and the last coefficient is always coded on its own.
TEST(HwlCoder, EncodesSymbolsAndValues) {
  const EncodeCase cases[] = {
      {"worked example", 4, kWorked, {2, 0, 3, 1, 0, 2, 0, 0}, {5, 3, 9, 7}},
      {"five zeros stay single", 4, Join({{1}, Zeros(5), {1}}), {2, 0, 0, 0, 0, 0, 2}, {1, 1}},
      {"six zeros make a run", 4, Join({{1}, Zeros(6), {1}}), {2, 1, 0, 2}, {1, 5, 1}},
      {"last coefficient never in a run", 4, Zeros(16), {1, 0, 0}, {14}},
      {"runs split at maxRun", 1, Join({Zeros(20), {1}}), {1, 3, 1, 3, 1, 1, 2}, {1, 1, 1, 1}},
      {"longest B=8 run", 8, Join({Zeros(1025), {-255}}), {1, 3, 0, 3}, {255, 255}},
  };
  for (const EncodeCase& c : cases) {
    size_t n = c.coefficients.size();
    std::vector<uint8_t> symbols(n), values(n);
    uint32_t s = 0, v = 0;
    // Coded as one row of n coefficients. No case here needs more than n symbols or values, so
    // n-sized buffers hold them. s and v come back as the counts written, and the vectors are cut
    // to those.
    EncodePlane(c.coefficients.data(), symbols.data(), values.data(), &s, &v, static_cast<int>(n),
                1, c.bits);
    symbols.resize(s);
    values.resize(v);
    EXPECT_EQ(symbols, c.symbols) << c.name;
    EXPECT_EQ(values, c.values) << c.name;

    // Starts at 99, so any coefficient the decoder fails to write shows up as a mismatch.
    std::vector<int32_t> back(n, 99);
    DecodePlane(back.data(), symbols.data(), s, values.data(), v, static_cast<int>(n), 1, c.bits);
    EXPECT_EQ(back, c.coefficients) << c.name;
  }
}

// The blocks are raw file bytes. Symbols are packed four to a byte, lowest bits first; values are
// packed bits wide, also lowest bits first.
struct DecodeCase {
  const char* name;
  int width, height, bits;
  uint32_t symbolCount, valueCount;
  std::vector<uint8_t> symbolBlock, valueBlock;
  std::vector<int32_t> expected;
};

// Worked: 0x72 unpacks to 2, 0, 3, 1 and 0x08 to 0, 2, 0, 0; 0x35, 0x79 give 5, 3, 9, 7. In the
// 64-zero case, 0x2d gives symbols 1, 3, 2 and 0x9f gives values 15, 9, so the run is 15 + 3*16 +
// 1 = 64. In the straddle case, the third 3-bit value is bits 6-7 of 0xd1 plus bit 0 of 0x58:
// 0b011 = 3. Short or broken streams leave the remaining coefficients at zero, and a run is cut at
// the plane end.
TEST(HwlCoder, ReadsBlocksFromAFile) {
  const DecodeCase cases[] = {
      {"worked example", 4, 4, 4, 8, 4, {0x72, 0x08}, {0x35, 0x79}, kWorked},
      {"S=5 uses two bits of the last byte",
       4,
       2,
       8,
       5,
       8,
       {0xaa, 0xff},
       {1, 2, 3, 4, 5, 6, 7, 8},
       {1, 2, 3, 4, -5, 0, 0, 0}},
      {"B=3 values straddle bytes",
       4,
       2,
       3,
       8,
       8,
       {0xaa, 0xaa},
       {0xd1, 0x58, 0xbf},
       {1, 2, 3, 4, 5, 6, 7, 5}},
      {"longest B=4 run is 64 zeros", 13, 5, 4, 3, 2, {0x2d}, {0x9f}, Join({Zeros(64), {9}})},
      {"a run stops at the plane end", 2, 2, 4, 2, 1, {0x0d}, {0x0f}, Zeros(4)},
      {"a short stream leaves zeros", 2, 2, 8, 1, 1, {0x02}, {7}, {7, 0, 0, 0}},
      {"a run without its high part ends", 2, 2, 8, 1, 1, {0x01}, {7}, Zeros(4)},
      {"values run out", 2, 2, 8, 2, 1, {0x0a}, {7}, {7, 0, 0, 0}},
  };
  for (const DecodeCase& c : cases) {
    HwlHeader header = OnePlaneHeader(c.width, c.height, 0, c.bits, c.symbolCount, c.valueCount);
    std::istringstream in(OnePlaneFile(header, c.symbolBlock, c.valueBlock));
    std::vector<int32_t> planes[3];
    BandScales scales[3];
    // Only plane 0 is checked. OnePlaneFile writes every scale as 1, so scale[1] must read back as
    // 1.
    ASSERT_EQ(ReadHwlStream(in, planes, scales), HwlStatus::kOk) << c.name;
    EXPECT_EQ(planes[0], c.expected) << c.name;
    EXPECT_EQ(scales[0].scale[1], 1.0) << c.name;
  }
}

TEST(HwlCoder, WorkedExampleFileBytes) {
  const int bits[3] = {4, 4, 4};
  const BandScales scales[1] = {{{0.5, 2.0}}};
  std::string file = WriteToString({kWorked}, 4, 4, 0, bits, scales);
  // 36 header bytes, two doubles (levels + 2 with L=0), two bytes for eight symbols, two bytes for
  // four 4-bit values.
  ASSERT_EQ(file.size(), 36u + 16 + 2 + 2);
  EXPECT_EQ(file.substr(0, 3), "HWL");
  // The blocks start at 52 = 36 + 16 and equal the bytes of the decode test's worked example.
  EXPECT_EQ(file.substr(52), std::string("\x72\x08\x35\x79"));
  double first;
  // The first double of the table is scales.scale[0].
  memcpy(&first, file.data() + 36, 8);
  EXPECT_EQ(first, 0.5);
}

// Random sparse planes with long zero stretches survive write and read for
// every value width; the value stream is packed with high bits zero.
TEST(HwlCoder, RoundTripsEveryValueWidth) {
  std::mt19937 rng(7);
  for (int bits = 1; bits <= 8; ++bits) {
    const int w = 37, h = 29, top = (1 << bits) - 1;
    std::vector<int32_t> plane(w * h);
    for (size_t i = 0; i < plane.size();) {
      // One gap in three is up to 299 zeros, which is longer than the longest run for narrow
      // widths. The rest are up to 3 zeros, so single zeros and runs both occur.
      size_t gap = rng() % 3 == 0 ? rng() % 300 : rng() % 4;
      i += gap;
      if (i < plane.size()) plane[i++] = static_cast<int32_t>(rng() % (2 * top + 1)) - top;
    }
    const int allBits[3] = {bits, bits, bits};
    BandScales scales[1] = {};
    std::string file = WriteToString({plane}, w, h, 0, allBits, scales);
    std::istringstream in(file);
    std::vector<int32_t> planes[3];
    BandScales read[3];
    ASSERT_EQ(ReadHwlStream(in, planes, read), HwlStatus::kOk) << bits;
    EXPECT_EQ(planes[0], plane) << "bits " << bits;
    HwlHeader header;
    ParseHwlHeader(reinterpret_cast<const uint8_t*>(file.data()), &header);
    // Padding check, for example with bits 3 and five values: 15 bits, so bit 7 of the last byte
    // must be 0. This relies on the value block ending the file.
    uint64_t valueBits = uint64_t{header.valueCount[0]} * bits;
    if (valueBits % 8 != 0) {
      uint8_t last = static_cast<uint8_t>(file.back());
      EXPECT_EQ(last >> (valueBits % 8), 0) << "bits " << bits;
    }
  }
}

// The reader decodes straight from the packed bytes, four or 32 symbols at a
// time from any position where it can; on any stream, with every decoder
// build, it must agree with DecodePlane.
TEST(HwlCoder, PackedDecodingAgreesWithDecodePlane) {
  // The seed is set inside the body, so each kernel set sees the same 200 streams.
  ForEachKernelWidth([] {
    std::mt19937 rng(19);
    for (int trial = 0; trial < 200; ++trial) {
      const int bits = 1 + trial % 8, w = 1 + rng() % 40, h = 1 + rng() % 20;
      // Counts are random and unrelated to w*h, so a stream may end early or hold more than the
      // plane uses.
      const uint32_t symbolCount = rng() % (3 * w * h), valueCount = rng() % (2 * w * h);
      std::vector<uint8_t> symbols(symbolCount), values(valueCount);
      // Mostly non-run symbols, so both the many-at-once paths and runs
      // occur; every fourth trial has long stretches without a run.
      const uint32_t runOdds = trial % 4 == 3 ? 200 : 8;
      // A run with probability 1/runOdds; otherwise a single zero one time in three, else symbol 2
      // or 3.
      for (uint8_t& s : symbols)
        s = rng() % runOdds == 0 ? 1 : (rng() % 3 == 0 ? 0 : 2 + rng() % 2);
      for (uint8_t& v : values) v = static_cast<uint8_t>(rng() & ((1 << bits) - 1));
      std::vector<uint8_t> symbolBlock((symbolCount + 3) / 4), valueBlock;
      // Packs four 2-bit symbols per byte, lowest bits first, as the reader expects.
      for (uint32_t j = 0; j < symbolCount; ++j) symbolBlock[j / 4] |= symbols[j] << (2 * (j % 4));
      // acc gathers values from the low end, and every full byte is flushed. held counts the bits
      // still pending.
      uint64_t acc = 0;
      int held = 0;
      for (uint8_t v : values) {
        acc |= uint64_t{v} << held;
        for (held += bits; held >= 8; held -= 8, acc >>= 8) valueBlock.push_back(acc & 255);
      }
      // A partial last byte keeps its unused high bits zero.
      if (held > 0) valueBlock.push_back(acc & 255);

      std::istringstream in(OnePlaneFile(OnePlaneHeader(w, h, 0, bits, symbolCount, valueCount),
                                         symbolBlock, valueBlock));
      std::vector<int32_t> planes[3];
      BandScales scales[3];
      ASSERT_EQ(ReadHwlStream(in, planes, scales), HwlStatus::kOk);
      std::vector<int32_t> expected(w * h, 99);
      DecodePlane(expected.data(), symbols.data(), symbolCount, values.data(), valueCount, w, h,
                  bits);
      ASSERT_EQ(planes[0], expected) << "trial " << trial;
    }
  });
}

}  // namespace
