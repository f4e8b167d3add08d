// timeline.h - the show's schedule: three tables with one scene callback per
// millisecond, indexed directly by demoTime (0..145900).
#pragma once

#include <cstdint>
#include <vector>

using SceneCallback = void (*)();

constexpr int32_t kLastSlot = 145900;
constexpr int32_t kTimelineSlots = kLastSlot + 1;
// A block's set-up callback fills its first kInitLength + 1 init slots.
constexpr int32_t kInitLength = 100;

extern SceneCallback initTable[kTimelineSlots];
extern SceneCallback renderTable[kTimelineSlots];
extern SceneCallback postTable[kTimelineSlots];

void NoOpCallback();

// Sets every slot of the three tables to NoOpCallback. The first writes map
// 3.5 MB of fresh pages, which costs; the loading worker does it ahead.
void ClearTimeline();
// One block of the schedule: a scene from start to end (both ms included).
struct TimelineBlock {
  int32_t index;  // 1 to 15, in schedule order
  int32_t start, end;
  int32_t scene;     // 1 to 7: S1 to S7
  const char* name;  // the scene's name, e.g. "spiral web"
  SceneCallback init;
};

// The block whose render callback runs at show time t (a boundary
// millisecond belongs to the block that starts there); before 0 the first
// block, after the last end the last block.
TimelineBlock FindTimelineBlock(int32_t t);
// Where scene S<scene> (1 to 7) first starts in the schedule.
int32_t SceneFirstStart(int32_t scene);

// Fills the three tables from the schedule (a boundary millisecond belongs to
// the block that starts there) and sets currentScene to -1.
void BuildTimeline();
// The first millisecond of every block of the schedule, ascending.
std::vector<int32_t> BlockStarts();
