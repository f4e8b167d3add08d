/*
 * Checks the schedule that BuildTimeline writes into the init, render and post tables, which are
 * indexed by show millisecond from 0 to kLastSlot. One test samples slots on both sides of each
 * boundary and compares the stored function pointers. The other walks every slot of all three
 * tables and requires each to be non-null, because the main loop calls whichever slot the current
 * time lands on.
 */
#include <gtest/gtest.h>

#include "scenes.h"
#include "show.h"
#include "timeline.h"

namespace {

// Each entry names the table, a label for failure messages, the millisecond index and the callback
// expected there.
struct Slot {
  SceneCallback* table;
  const char* tableName;
  int32_t t;
  SceneCallback expected;
};

TEST(Timeline, SlotsHoldTheScheduledCallbacks) {
  // currentScene is first set to something other than -1, so the check below shows that
  // BuildTimeline itself resets it.
  currentScene = 30;
  BuildTimeline();
  EXPECT_EQ(currentScene, -1);

  // Entries pair the last millisecond of one callback with the first of the next; for example,
  // render 7089 is still OpeningRenderA and 7090 is OpeningRenderB. NoOpCallback fills init slots
  // outside each scene's set-up window (e.g. 101) and everything past 145500 up to 145900.
  const Slot slots[] = {
      {initTable, "init", 0, OpeningInit},
      {initTable, "init", 50, OpeningInit},
      {initTable, "init", 100, OpeningInit},
      {initTable, "init", 101, NoOpCallback},
      {renderTable, "render", 0, OpeningRenderA},
      {renderTable, "render", 7089, OpeningRenderA},
      {renderTable, "render", 7090, OpeningRenderB},
      {postTable, "post", 7090, OpeningPost},
      {renderTable, "render", 14150, OpeningRenderB},
      {renderTable, "render", 14151, SpindleRender},
      {postTable, "post", 14151, SpindlePost},
      {initTable, "init", 14251, SpindleInit},
      {initTable, "init", 14252, NoOpCallback},
      {renderTable, "render", 35831, GlareWaveRender},
      {initTable, "init", 46245, GlareWaveInit},
      {renderTable, "render", 49489, GlareWaveRender},
      {initTable, "init", 49490, SpiralWebInit},
      {renderTable, "render", 50000, SpiralWebRender},
      {initTable, "init", 50000, NoOpCallback},
      {renderTable, "render", 68511, LightRingsRender},
      {renderTable, "render", 84410, GlareWaveRender},
      {renderTable, "render", 98883, VortexRender},
      {renderTable, "render", 120008, SpiralWebRender},
      {initTable, "init", 120008, SpiralWebInit},
      {renderTable, "render", 121500, LightRingsRender},
      {renderTable, "render", 122500, VortexRender},
      {renderTable, "render", 123008, SpiralWebRender},
      {postTable, "post", 123008, SpiralWebPost},
      {initTable, "init", 128108, LightRingsInit},
      {initTable, "init", 134008, VortexInit},
      {renderTable, "render", 140007, VortexRender},
      {renderTable, "render", 140008, ClosingRender},
      {initTable, "init", 140108, ClosingInit},
      {renderTable, "render", 145500, ClosingRender},
      {postTable, "post", 145500, ClosingPost},
      {renderTable, "render", 145501, NoOpCallback},
      {postTable, "post", 145900, NoOpCallback},
      {initTable, "init", 145900, NoOpCallback},
  };
  // Function pointers are compared directly, and the message names the slot, e.g.
  // "renderTable[7090]".
  for (const Slot& s : slots)
    EXPECT_EQ(s.table[s.t], s.expected) << s.tableName << "Table[" << s.t << "]";
}

// Every slot is filled: the main loop may call any of them.
TEST(Timeline, NoSlotIsEmpty) {
  // The timeline is rebuilt here, so this test does not depend on another test having run first.
  BuildTimeline();
  for (int32_t t = 0; t <= kLastSlot; ++t)
    ASSERT_TRUE(initTable[t] && renderTable[t] && postTable[t]) << t;
}

}  // namespace
