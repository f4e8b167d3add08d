#include "timeline.h"

#include "scenes.h"
#include "show.h"

SceneCallback initTable[kTimelineSlots];
SceneCallback renderTable[kTimelineSlots];
SceneCallback postTable[kTimelineSlots];

namespace {

struct Scene {
  SceneCallback init, render, post;
  int32_t number;  // S1 to S7
  const char* name;
};

constexpr Scene kOpening = {OpeningInit, OpeningRenderA, OpeningPost, 1, "opening"};
constexpr Scene kSpindle = {SpindleInit, SpindleRender, SpindlePost, 2, "spindle"};
constexpr Scene kSpiralWeb = {SpiralWebInit, SpiralWebRender, SpiralWebPost, 3, "spiral web"};
constexpr Scene kLightRings = {LightRingsInit, LightRingsRender, LightRingsPost, 4, "light rings"};
constexpr Scene kGlareWave = {GlareWaveInit, GlareWaveRender, GlareWavePost, 5, "glare wave"};
constexpr Scene kVortex = {VortexInit, VortexRender, VortexPost, 6, "vortex"};
constexpr Scene kClosing = {ClosingInit, ClosingRender, ClosingPost, 7, "closing"};

struct Block {
  const Scene* scene;
  int32_t start, end;
};

// In order: a later block overwrites the boundary slot it shares with the one before.
constexpr Block kSchedule[] = {
    {&kOpening, 0, 14151},          {&kSpindle, 14151, 35831},   {&kGlareWave, 35831, 46245},
    {&kGlareWave, 46245, 49490},    {&kSpiralWeb, 49490, 68511}, {&kLightRings, 68511, 84410},
    {&kGlareWave, 84410, 98883},    {&kVortex, 98883, 120008},   {&kSpiralWeb, 120008, 121008},
    {&kLightRings, 121008, 122008}, {&kVortex, 122008, 123008},  {&kSpiralWeb, 123008, 128008},
    {&kLightRings, 128008, 134008}, {&kVortex, 134008, 140008},  {&kClosing, 140008, 145500},
};

constexpr int32_t kOpeningSplit = 7090;  // S1 switches to its second render callback

void Fill(SceneCallback* table, int32_t first, int32_t last, SceneCallback callback) {
  for (int32_t t = first; t <= last; ++t) table[t] = callback;
}

}  // namespace

void NoOpCallback() {}

TimelineBlock FindTimelineBlock(int32_t t) {
  constexpr int32_t kBlocks = sizeof kSchedule / sizeof kSchedule[0];
  int32_t i = kBlocks - 1;
  while (i > 0 && t < kSchedule[i].start) --i;
  const Block& block = kSchedule[i];
  return {i + 1, block.start, block.end, block.scene->number, block.scene->name, block.scene->init};
}

int32_t SceneFirstStart(int32_t scene) {
  for (const Block& block : kSchedule)
    if (block.scene->number == scene) return block.start;
  return 0;
}

void ClearTimeline() {
  Fill(initTable, 0, kLastSlot, NoOpCallback);
  Fill(renderTable, 0, kLastSlot, NoOpCallback);
  Fill(postTable, 0, kLastSlot, NoOpCallback);
}

void BuildTimeline() {
  ClearTimeline();
  for (const Block& block : kSchedule) {
    Fill(initTable, block.start, block.start + kInitLength, block.scene->init);
    if (block.scene == &kOpening) {
      Fill(renderTable, block.start, kOpeningSplit, OpeningRenderA);
      Fill(renderTable, kOpeningSplit, block.end, OpeningRenderB);
    } else {
      Fill(renderTable, block.start, block.end, block.scene->render);
    }
    Fill(postTable, block.start, block.end, block.scene->post);
  }
  currentScene = -1;
}

std::vector<int32_t> BlockStarts() {
  std::vector<int32_t> starts;
  for (const Block& block : kSchedule) starts.push_back(block.start);
  return starts;
}
