// Show times as text: what the HUD and the title show, and the times a link
// to a moment of the show may carry.
#include <gtest/gtest.h>

#include <string>

#include "show_time.h"

namespace {

TEST(ShowTime, Text) {
  const struct {
    int32_t ms;
    const char* text;
  } cases[] = {{0, "0:00.000"},      {7, "0:00.007"},      {68511, "1:08.511"},
               {145400, "2:25.400"}, {599999, "9:59.999"}, {600000, "10:00.000"}};
  for (const auto& c : cases) EXPECT_EQ(ShowTimeText(c.ms), c.text) << c.ms;
}

TEST(ShowTime, LinkTimes) {
  const struct {
    const char* text;
    int32_t ms;  // -1: not a time
  } cases[] = {
      // minutes:seconds, with up to three decimals
      {"1:08.5", 68500},
      {"1:08.511", 68511},
      {"1:08", 68000},
      {"1:8.5", 68500},
      {"0:00", 0},
      {"2:25.4", 145400},
      {"0:59.999", 59999},
      {"90:00", 5400000},
      // seconds, bare or with s
      {"68.5", 68500},
      {"68.5s", 68500},
      {"68", 68000},
      {"0.001", 1},
      {"68s", 68000},
      // milliseconds
      {"68500ms", 68500},
      {"0ms", 0},
      {"2147483647ms", 2147483647},
      // not a time
      {"", -1},
      {"abc", -1},
      {"1:60", -1},
      {"1:008", -1},
      {"1:08.", -1},
      {"1:08.5000", -1},
      {"68.", -1},
      {".5", -1},
      {"-5", -1},
      {"+5", -1},
      {" 5", -1},
      {"5 ", -1},
      {"68.5ms", -1},
      {"1:08s", -1},
      {"1:2:3", -1},
      {":30", -1},
      {"1:", -1},
      {"ms", -1},
      {"s", -1},
      {"5x", -1},
      {"68.5.1", -1},
      {"1e3", -1},
      {"0x10", -1},
      {"6 8", -1},
      // beyond what the clock holds, or digits enough to overflow a sum
      {"2147483648ms", -1},
      {"2147484s", -1},
      {"35792:00", -1},
      {"99999999999", -1},
      {"99999999999999999999ms", -1},
      {"9999999999:00", -1},
  };
  for (const auto& c : cases) {
    int32_t ms = -1;
    EXPECT_EQ(ParseShowTime(c.text, &ms), c.ms >= 0) << '"' << c.text << '"';
    EXPECT_EQ(ms, c.ms) << '"' << c.text << '"';
  }
}

TEST(ShowTime, TextReadsBack) {
  for (int32_t ms : {0, 1, 999, 1000, 68511, 145399, 145400}) {
    int32_t back = -1;
    EXPECT_TRUE(ParseShowTime(ShowTimeText(ms), &back)) << ms;
    EXPECT_EQ(back, ms);
  }
}

}  // namespace
