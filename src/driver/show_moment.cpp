#include "show_moment.h"

#include <algorithm>
#include <vector>

#include "gl_replay.h"
#include "show_loop.h"
#include "show_state.h"
#include "timeline.h"

namespace {

static_assert(kCheckpointSpacing % kShowStep == 0, "checkpoints lie on the step");

ShowState startState;
// checkpoints[k]: the state after the pass at k * kCheckpointSpacing.
std::vector<ShowState> checkpoints;

// A pass that draws nothing, as the main loop runs one while replaying.
void ReplayPass(int32_t t) {
  demoTime = t;
  DrawShowFrame(t);
  postTable[t]();
}

}  // namespace

void NoteShowStart() {
  SaveShowState(&startState);
  checkpoints.clear();
}

void MakeShowCheckpoints() {
  ReplayShowUpTo(kLastSlot);
  RestoreShowState(startState);
}

bool MakeNextShowCheckpoint() {
  const int32_t next = static_cast<int32_t>(checkpoints.size()) * kCheckpointSpacing;
  if (next > kLastSlot) return false;
  static ShowState live;
  SaveShowState(&live);
  ReplayShowUpTo(next + 1);
  RestoreShowState(live);
  return true;
}

void ReplayShowUpTo(int32_t t) {
  // The last pass on the step below t, and the checkpoint nearest before it.
  const int32_t last = t > 0 ? (t - 1) / kShowStep * kShowStep : -kShowStep;
  int32_t have = static_cast<int32_t>(checkpoints.size()) - 1;
  int32_t k = last < 0 ? -1 : std::min(have, last / kCheckpointSpacing);
  int32_t from = 0;
  if (k < 0) {
    RestoreShowState(startState);
  } else {
    RestoreShowState(checkpoints[k]);
    from = k * kCheckpointSpacing + kShowStep;
  }
  bool replaying = GlReplaying();
  BeginGlReplay();
  for (int32_t pass = from; pass <= last; pass += kShowStep) {
    ReplayPass(pass);
    if (pass % kCheckpointSpacing != 0 || pass / kCheckpointSpacing != int32_t(checkpoints.size()))
      continue;
    if (checkpoints.empty()) checkpoints.reserve(kLastSlot / kCheckpointSpacing + 1);
    checkpoints.emplace_back();
    SaveShowState(&checkpoints.back());
  }
  if (!replaying) EndGlReplay();
}

size_t ShowCheckpointBytes() { return checkpoints.capacity() * sizeof(ShowState); }

void ReleaseShowCheckpoints() { std::vector<ShowState>().swap(checkpoints); }
