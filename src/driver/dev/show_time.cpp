/*
 * Formats and parses show times. Parsing picks one form from an "ms" suffix or a colon. It reads
 * that form with small readers that advance a shared index. Then it requires the whole text to be
 * used.
 */
#include "show_time.h"

#include <cstdio>
#include <string_view>

namespace {

bool IsDigit(std::string_view text, size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// 1 to maxDigits digits from text[*at] on, and no digit after them.
bool ReadWhole(std::string_view text, size_t* at, size_t maxDigits, int64_t* value) {
  size_t begin = *at;
  *value = 0;
  // Reading stops after maxDigits, and the check after it turns a further digit into failure: with
  // a limit of 2, "075" reads 07, then fails on the 5.
  while (IsDigit(text, *at) && *at - begin < maxDigits)
    *value = *value * 10 + (text[(*at)++] - '0');
  return *at > begin && !IsDigit(text, *at);
}

// Nothing, or '.' and 1 to 3 digits: the milliseconds of a decimal fraction.
bool ReadFraction(std::string_view text, size_t* at, int64_t* ms) {
  *ms = 0;
  if (*at == text.size() || text[*at] != '.') return true;
  ++*at;
  // Digits weigh 100, 10 and 1, so ".5" gives 500 and ".51" gives 510.
  for (int64_t scale = 100; scale > 0 && IsDigit(text, *at); scale /= 10)
    *ms += (text[(*at)++] - '0') * scale;
  // Fails on a bare '.' and on a fourth decimal digit.
  return text[*at - 1] != '.' && !IsDigit(text, *at);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  // Strictly longer, so the suffix alone leaves no empty number to read.
  return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string ShowTimeText(int32_t ms) {
  char text[32];
  // E.g. 68511: 68511 / 60000 = 1 minute, 68 % 60 = 8 seconds, 511 ms.
  std::snprintf(text, sizeof text, "%d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

bool ParseShowTime(const std::string& text, int32_t* ms) {
  constexpr size_t kMaxDigits = 10;  // enough for INT32_MAX ms; more would overflow the sums
  std::string_view t = text;
  size_t at = 0;
  int64_t value = 0, whole = 0, fraction = 0;
  if (EndsWith(t, "ms")) {
    t.remove_suffix(2);
    if (!ReadWhole(t, &at, kMaxDigits, &value)) return false;
  } else if (t.find(':') != std::string_view::npos) {
    int64_t minutes;
    // The minutes must end at the colon; the seconds take one or two digits below 60. E.g.
    // "1:08.5" gives 60000 + 8000 + 500 = 68500.
    if (!ReadWhole(t, &at, kMaxDigits, &minutes) || t[at++] != ':' ||
        !ReadWhole(t, &at, 2, &whole) || whole >= 60 || !ReadFraction(t, &at, &fraction))
      return false;
    value = minutes * 60000 + whole * 1000 + fraction;
  } else {
    // "68.5s" and "68.5" read the same: 68 * 1000 + 500 = 68500.
    if (EndsWith(t, "s")) t.remove_suffix(1);
    if (!ReadWhole(t, &at, kMaxDigits, &whole) || !ReadFraction(t, &at, &fraction)) return false;
    value = whole * 1000 + fraction;
  }
  // Leftover text, such as a second colon, fails; with at most ten digits per part, the sums fit
  // in int64 before this range check.
  if (at != t.size() || value > INT32_MAX) return false;
  *ms = static_cast<int32_t>(value);
  return true;
}
