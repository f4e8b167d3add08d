// The maker's mode's transport against a fake music clock: a table of key
// presses, clock steps and frames, and the show times and set-ups it gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "show_loop.h"
#include "transport.h"

namespace {

// What SeekMusic and PauseMusic do to the clock, without a device.
struct FakeMusic {
  // clock is the millisecond the fake music reports; while paused is set, Play drops +N/-N steps,
  // so the clock holds still.
  int32_t clock;
  bool paused;
};

// A seek only moves the clock, a pause both stops it and moves it to the command's ms, a resume
// clears paused and keeps the clock, and kNone changes nothing.
void Apply(FakeMusic* music, TransportCommand command) {
  switch (command.kind) {
    case MusicCommand::kSeek: music->clock = command.ms; break;
    case MusicCommand::kPause: music->paused = true, music->clock = command.ms; break;
    case MusicCommand::kResume: music->paused = false; break;
    case MusicCommand::kNone: break;
  }
}

// These are the step names Play accepts; kKeys.at throws std::out_of_range on an unknown name, so
// a misspelt step in a case aborts with an exception instead of being skipped.
const std::map<std::string, DevKey> kKeys = {
    {"Space", DevKey::kPause},     {"Left", DevKey::kBack},          {"Right", DevKey::kForward},
    {"sLeft", DevKey::kBackFine},  {"sRight", DevKey::kForwardFine}, {"PgUp", DevKey::kBackFar},
    {"PgDn", DevKey::kForwardFar}, {"Home", DevKey::kHome},          {"1", DevKey::kScene1},
    {"2", DevKey::kScene2},        {"3", DevKey::kScene3},           {"4", DevKey::kScene4},
    {"5", DevKey::kScene5},        {"6", DevKey::kScene6},           {"7", DevKey::kScene7},
    {"[", DevKey::kLoopStart},     {"]", DevKey::kLoopEnd},          {"L", DevKey::kLoopToggle},
};

// Steps: a key name presses it; +N / -N moves the fake clock (when playing);
// f draws a frame. Each frame reads "<time>", then ":S<n>" when it lands from a
// jump (in a block of scene S<n>), then "=" when paused (no post callback).
std::string Play(int32_t start, const std::string& steps) {
  Transport transport;
  StartTransport(&transport, start);
  // The fake music starts playing at the same millisecond the transport starts from.
  FakeMusic music = {start, false};
  std::istringstream in(steps);
  std::string step, frames;
  while (in >> step) {
    if (step == "f") {
      // The frame reads the music's clock, and any command it returns is applied before the next
      // step is read.
      TransportFrame frame = NextFrame(&transport, music.clock);
      Apply(&music, frame.command);
      if (!frames.empty()) frames += ' ';
      frames += std::to_string(frame.time);
      // landing stays empty unless the frame lands from a jump; the scene number comes from the
      // block holding the frame's time.
      char landing[16] = "";
      if (frame.lands)
        std::snprintf(landing, sizeof landing, ":S%d", FindTimelineBlock(frame.time).scene);
      frames += landing;
      if (!frame.post) frames += "=";
    } else if (step[0] == '+' || (step[0] == '-' && step.size() > 1)) {
      if (!music.paused) music.clock += std::stoi(step);
    } else {
      Apply(&music, PressKey(&transport, kKeys.at(step)));
    }
  }
  return frames;
}

TEST(Transport, KeysClockAndFrames) {
  struct Case {
    const char* name;
    int32_t start;
    const char* steps;
    const char* frames;
  };
  // Worked trace for "pause holds at 145399": +99 brings the clock to 145399, Space pauses there
  // so both +1000 steps are dropped and frames read "145399=", the second Space resumes without
  // moving the clock, then +1 reaches 145400, where the transport reports paused again.
  const Case cases[] = {
      {"plays from the start", 0, "f +100 f +7000 f", "0:S1 100 7100"},
      {"--start enters its block", 60000, "f +10 f", "60000:S3 60010"},
      {"scene keys land on each first start", 0, "2 f 3 f 4 f 5 f 6 f 7 f 1 f",
       "14151:S2 49490:S3 68511:S4 35831:S5 98883:S6 140008:S7 0:S1"},
      {"seeks across several scenes", 30000, "f +20 f PgDn f Right f sRight f PgDn f PgDn f",
       "30000:S2 30020 40020:S5 41020:S5 41120:S5 51120:S3 61120:S3"},
      {"back through the alternating stretch", 123500, "f Left f Left f Left f Left f",
       "123500:S3 122500:S6 121500:S4 120500:S3 119500:S6"},
      {"back into the same scene sets it up again", 125000, "f +30 f sLeft f sLeft f",
       "125000:S3 125030 124930:S3 124830:S3"},
      {"forward out of the stretch", 120950, "f sRight f sRight f PgDn f",
       "120950:S3 121050:S4 121150:S4 131150:S4"},
      {"loop over a scene cut", 14000, "f [ +300 f ] L +10 f +50 f +300 f +20 f",
       "14000:S1 14300 14000:S1 14050 14000:S1 14020"},
      {"loop off plays through its end", 14000, "f [ +300 f ] L +10 f L +500 f",
       "14000:S1 14300 14000:S1 14500"},
      {"empty loop range loops nothing", 0, "f ] L +100 f", "0:S1 100"},
      {"pause holds at 145399", 145300, "f +99 f Space +1000 f +1000 f Space f +1 f +1000 f",
       "145300:S7 145399 145399= 145399= 145399 145400= 145400="},
      {"seek while paused", 2000, "Space Right f +500 f Space +20 f", "3000:S1= 3000= 3020"},
      {"clamped at 0", 500, "f Left f sLeft f PgUp f Home f", "500:S1 0:S1 0:S1 0:S1 0:S1"},
      {"clamped at 145400, paused there", 145000, "f PgDn f +5 f Space +5 f Home f",
       "145000:S7 145400:S7= 145400= 145400= 0:S1="},
      {"never back between seeks", 1000, "f -5 f +10 f", "1000:S1 1000 1005"},
  };
  for (const Case& c : cases) EXPECT_EQ(Play(c.start, c.steps), c.frames) << c.name;
}

TEST(Transport, LoopKeysKeepARange) {
  Transport transport;
  StartTransport(&transport, 90000);
  PressKey(&transport, DevKey::kLoopEnd);  // end before the start: the start goes to 0
  EXPECT_EQ(transport.loopStart, 0);
  EXPECT_EQ(transport.loopEnd, 90000);
  // The far forward key moves 10000 ms, 90000 to 100000, matching the 30020 to 40020 step in the
  // seek case above.
  PressKey(&transport, DevKey::kForwardFar);
  PressKey(&transport, DevKey::kLoopStart);  // start after the end: the end goes to the show's
  EXPECT_EQ(transport.loopStart, 100000);
  EXPECT_EQ(transport.loopEnd, kShowEnd);
}

// A seek from outside the keys (the page's seek bar) enters the block that
// owns its time, clamped, and moves the music there.
TEST(Transport, SeekFromOutside) {
  const struct {
    int32_t start;
    // to is 64-bit, so values far beyond the show, such as 2^40, test the clamp to kShowEnd
    // without overflowing, while -20 clamps to 0.
    int64_t to;
    int32_t lands;
    int32_t scene;
  } cases[] = {{0, 75000, 75000, 4},        {100000, 50000, 50000, 3},
               {50000, 50100, 50100, 3},    {1000, -20, 0, 1},
               {1000, 200000, kShowEnd, 7}, {1000, int64_t{1} << 40, kShowEnd, 7}};
  for (const auto& c : cases) {
    Transport transport;
    StartTransport(&transport, c.start);
    // A frame is drawn first, so the seek comes from a transport that is already running rather
    // than one that has only been started.
    NextFrame(&transport, c.start);
    TransportCommand command = SeekTransport(&transport, c.to);
    EXPECT_EQ(command.kind, MusicCommand::kSeek) << c.to;
    EXPECT_EQ(command.ms, c.lands) << c.to;
    // The next frame reads the clock at the commanded millisecond, as if the music had obeyed the
    // seek.
    TransportFrame frame = NextFrame(&transport, command.ms);
    EXPECT_EQ(frame.time, c.lands) << c.to;
    EXPECT_TRUE(frame.lands) << c.to;
    EXPECT_EQ(FindTimelineBlock(frame.time).scene, c.scene) << c.to;
  }
}

TEST(Timeline, BlockLookup) {
  const struct {
    int32_t t;
    int32_t index, scene;
    const char* name;
  } cases[] = {{-5, 1, 1, "opening"},          {0, 1, 1, "opening"},
               {14150, 1, 1, "opening"},       {14151, 2, 2, "spindle"},
               {46245, 4, 5, "glare wave"},    {120008, 9, 3, "spiral web"},
               {121500, 10, 4, "light rings"}, {122008, 11, 6, "vortex"},
               {145400, 15, 7, "closing"},     {145900, 15, 7, "closing"}};
  for (const auto& c : cases) {
    TimelineBlock block = FindTimelineBlock(c.t);
    EXPECT_EQ(block.index, c.index) << c.t;
    EXPECT_EQ(block.scene, c.scene) << c.t;
    EXPECT_STREQ(block.name, c.name) << c.t;
  }
  // First starts are not in scene order: scene 5 first plays at 35831, before scene 3 at 49490.
  const int32_t firstStarts[] = {0, 14151, 49490, 68511, 35831, 98883, 140008};
  for (int32_t scene = 1; scene <= 7; ++scene)
    EXPECT_EQ(SceneFirstStart(scene), firstStarts[scene - 1]) << "S" << scene;
}

}  // namespace
