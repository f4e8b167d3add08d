// The web build's number text (printf and strtod) against <charconv>, which
// the desktop tool uses: the same text for every value, the same value or
// refusal for every text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "number_text.h"

namespace {

// Spread builds the test values in three groups. First come fixed edge cases: both signed zeros,
// the largest, smallest normal and smallest subnormal values, both infinities and both signed
// NaNs. Then come `count` random bit patterns, each followed by its three-decimal rounding. Last
// come 28 powers of ten times 1.25. Bits must be the same size as T, because memcpy copies
// sizeof(T) bytes out of it.
template <typename T, typename Bits>
std::vector<T> Spread(size_t count) {
  std::vector<T> values = {T(0),
                           -T(0),
                           T(1e-5),
                           T(0.1),
                           T(123456789),
                           T(1e15),
                           T(1e-6),
                           T(0.5),
                           std::numeric_limits<T>::max(),
                           std::numeric_limits<T>::min(),
                           std::numeric_limits<T>::denorm_min(),
                           std::numeric_limits<T>::infinity(),
                           -std::numeric_limits<T>::infinity(),
                           std::numeric_limits<T>::quiet_NaN(),
                           -std::numeric_limits<T>::quiet_NaN()};
  // The fixed seed makes every run test the same values, so a failure reproduces.
  std::mt19937_64 random(7);
  for (size_t i = 0; i < count; ++i) {
    // For float, the cast keeps the low 32 of the 64 random bits. Raw patterns reach NaN payloads,
    // infinities and subnormals as well as ordinary values.
    const Bits bits = static_cast<Bits>(random());
    T v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    // Rounding gives values with short decimal text, e.g. 0.123456 becomes round(123.456) / 1000 =
    // 0.123; NaN and infinity pass through unchanged.
    values.push_back(std::round(v * 1000) / 1000);  // short decimals too
  }
  // i runs from -8 to 19, giving 1.25e-8 to 1.25e19. The power is computed in double and narrowed
  // to T before the multiply.
  for (int i = -8; i < 20; ++i) values.push_back(static_cast<T>(std::pow(10.0, i)) * T(1.25));
  return values;
}

// ASSERT_EQ returns from this helper at the first mismatch, so a float failure still lets the
// double pass run.
template <typename T, typename Bits>
void SameText() {
  // 5000 random values, their 5000 roundings, 15 fixed cases and 28 powers make 10043 values, each
  // printed in both forms.
  for (T v : Spread<T, Bits>(5000))
    for (bool exponent : {false, true})
      ASSERT_EQ(ShortestDecimalPrintf(v, exponent), ShortestDecimal(v, exponent))
          << (exponent ? "exponent" : "plain");
}

TEST(NumberText, ShortestTextIsCharconvs) {
  // Bits matches the width of each type: 4 bytes for float, 8 for double.
  SameText<float, uint32_t>();
  SameText<double, uint64_t>();
}

TEST(NumberText, ReadsWhatCharconvReads) {
  // The texts mix well-formed numbers with partial or malformed ones, surrounding spaces, hex, NaN
  // payloads, and values at float and double overflow and subnormal limits.
  const char* const texts[] = {"0",
                               "-0",
                               "1",
                               "1.5",
                               "-2.25",
                               ".5",
                               "5.",
                               "-.5",
                               "00012",
                               "1e5",
                               "1E+5",
                               "1e-5",
                               "1e",
                               "1e+",
                               "e5",
                               ".",
                               "-",
                               "",
                               "+1",
                               " 1",
                               "1 ",
                               "0x10",
                               "1e50",
                               "1e-50",
                               "1e-40",
                               "1e-46",
                               "1.4e-45",
                               "4e-324",
                               "1e400",
                               "1e-400",
                               "inf",
                               "-inf",
                               "INF",
                               "infinity",
                               "Infinity",
                               "infinit",
                               "nan",
                               "-nan",
                               "NaN",
                               "nan(12)",
                               "nan()",
                               "nan(x-y)",
                               "1.2.3",
                               "1..2",
                               "3e38",
                               "3.5e38",
                               "340282356779733661637539395458142568447",
                               "0.000000000000000000001",
                               "123456789012345678901234567890"};
  for (const char* text : texts) {
    // Both outputs start at 7. They are compared only when ParseDecimal accepts, so what a refusal
    // leaves in them is not checked.
    float f1 = 7, f2 = 7;
    double d1 = 7, d2 = 7;
    const bool fOk = ParseDecimal(text, f1), dOk = ParseDecimal(text, d1);
    // Acceptance is compared separately for each width, so each path only has to agree with its
    // own counterpart.
    EXPECT_EQ(ParseDecimalStrtod(text, f2), fOk) << text;
    EXPECT_EQ(ParseDecimalStrtod(text, d2), dOk) << text;
    if (fOk) {
      // memcmp compares bits, which == cannot do: it keeps 0 apart from -0 and makes NaN match
      // only with the same sign and payload.
      EXPECT_EQ(std::memcmp(&f1, &f2, 4), 0) << text;
    }
    if (dOk) {
      EXPECT_EQ(std::memcmp(&d1, &d2, 8), 0) << text;
    }
  }
}

}  // namespace
