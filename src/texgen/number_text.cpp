// number_text.cpp - see number_text.h.
#include "number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

template <typename T>
T ReadBack(const char* text) {
  if constexpr (sizeof(T) == sizeof(float)) return std::strtof(text, nullptr);
  else return std::strtod(text, nullptr);
}

// <charconv>'s shortest form: the fewest significant digits that read back
// as v (the nearest such number when there are several), written with an
// exponent of at least two digits or in plain decimal. A plain integer needs
// no digit beyond the point, so there every integer of its length is as
// short and the closest one, v itself, is written.
template <typename T>
std::string ShortestByPrintf(T v, bool exponent) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char text[400];
  if (!exponent && v == std::trunc(v)) {
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
    return text;
  }
  for (int precision = 0;; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, static_cast<double>(v));
    if (ReadBack<T>(text) == v || precision == 17) break;
  }
  // text is [-]d[.ddd]e(+|-)xx: split into sign, digits and exponent.
  std::string s(text);
  const size_t e = s.find('e');
  const bool negative = s[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int power = std::atoi(s.c_str() + e + 1);
  std::string out = negative ? "-" : "";
  if (exponent) {
    out.append(digits, 0, 1);
    if (digits.size() > 1) out.append(".").append(digits, 1);
    const int magnitude = std::abs(power);
    out.append(power < 0 ? "e-" : "e+");
    if (magnitude < 10) out.append("0");
    return out.append(std::to_string(magnitude));
  }
  if (digits == "0") return out.append("0");
  if (power < 0)
    return out.append("0.").append(static_cast<size_t>(-power - 1), '0').append(digits);
  const size_t point = static_cast<size_t>(power) + 1;
  if (digits.size() <= point) return out.append(digits).append(point - digits.size(), '0');
  return out.append(digits, 0, point).append(".").append(digits, point);
}

bool Is(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
  return true;
}

// The text <charconv> reads whole in its general format: an optional '-', then
// digits with at most one point (one digit at least) and an optional
// exponent, or inf, infinity, nan or nan(letters, digits, _), in any case.
bool WellFormed(std::string_view s, bool& nonZeroDigit) {
  nonZeroDigit = false;
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  if (Is(s, "inf") || Is(s, "infinity") || Is(s, "nan")) return true;
  if (s.size() >= 5 && Is(s.substr(0, 4), "nan(") && s.back() == ')') {
    for (char c : s.substr(4, s.size() - 5))
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
  }
  size_t i = 0, digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i]))) {
      ++digits;
      nonZeroDigit |= s[i] != '0';
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (s[i] != 'e' && s[i] != 'E') return false;
  if (++i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// Out of range, as <charconv> has it: a finite text that overflows, or
// digits that are not all zero rounding to zero.
template <typename T>
bool ParseByStrtod(std::string_view s, T& out) {
  bool nonZeroDigit;
  if (s.empty() || s.size() > 4096 || !WellFormed(s, nonZeroDigit)) return false;
  // <charconv> keeps no payload of nan(...): the plain quiet NaN, signed.
  const char first = s.front() == '-' ? s[1] : s.front();
  const bool nan = first == 'n' || first == 'N';
  const std::string text(nan ? (s.front() == '-' ? "-nan" : "nan") : s);
  const T v = ReadBack<T>(text.c_str());
  if ((std::isinf(v) && s.find_first_of("iI") == std::string_view::npos) ||
      (v == 0 && nonZeroDigit))
    return false;
  out = v;
  return true;
}

template <typename T>
bool ParseByCharconv(std::string_view s, T& out) {
  const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && !s.empty();
}

#if !defined(__EMSCRIPTEN__)
template <typename T>
std::string ShortestByCharconv(T v, bool exponent) {
  char text[400] = {};  // all of it defined, for the memory checkers
  const auto res =
      std::to_chars(text, text + sizeof text, v,
                    exponent ? std::chars_format::scientific : std::chars_format::fixed);
  return std::string(text, res.ptr);
}
#endif

}  // namespace

std::string ShortestDecimalPrintf(float v, bool exponent) { return ShortestByPrintf(v, exponent); }
std::string ShortestDecimalPrintf(double v, bool exponent) { return ShortestByPrintf(v, exponent); }
bool ParseDecimalStrtod(std::string_view s, float& out) { return ParseByStrtod(s, out); }
bool ParseDecimalStrtod(std::string_view s, double& out) { return ParseByStrtod(s, out); }
bool ParseDecimal(std::string_view s, int& out) { return ParseByCharconv(s, out); }
bool ParseDecimal(std::string_view s, int64_t& out) { return ParseByCharconv(s, out); }

#if defined(__EMSCRIPTEN__)
std::string ShortestDecimal(float v, bool exponent) { return ShortestByPrintf(v, exponent); }
std::string ShortestDecimal(double v, bool exponent) { return ShortestByPrintf(v, exponent); }
bool ParseDecimal(std::string_view s, float& out) { return ParseByStrtod(s, out); }
bool ParseDecimal(std::string_view s, double& out) { return ParseByStrtod(s, out); }
#else
std::string ShortestDecimal(float v, bool exponent) { return ShortestByCharconv(v, exponent); }
std::string ShortestDecimal(double v, bool exponent) { return ShortestByCharconv(v, exponent); }
bool ParseDecimal(std::string_view s, float& out) { return ParseByCharconv(s, out); }
bool ParseDecimal(std::string_view s, double& out) { return ParseByCharconv(s, out); }
#endif
