// show_time.h - show times as people read and write them: "1:08.511" on the
// head-up display and in the title, and in a link to a moment of the show.
#pragma once

#include <cstdint>
#include <string>

// "m:ss.mmm": 68511 -> "1:08.511" (ms >= 0).
std::string ShowTimeText(int32_t ms);

// A time as a link gives it, to the millisecond: "1:08.5" (minutes, then
// seconds below 60 with up to three decimals), "68.5" or "68.5s" (seconds,
// up to three decimals) or "68500ms". False for anything else, or a time
// beyond INT32_MAX ms; *ms is left as it was.
bool ParseShowTime(const std::string& text, int32_t* ms);
