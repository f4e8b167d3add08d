// show_moment.h - the show at time T, one meaning wherever T is reached from:
// the state its passes leave when run from the start on the fixed step of
// kShowStep ms (0, 20, 40, ... below T), then the pass at T. Every way of
// opening the show at a time (the live --start, --screenshot, the maker's
// and the page's jumps) lands there, so the frame drawn is the one
// --screenshot T writes.
//
// Getting there replays the passes (gl_replay.h) from the nearest checkpoint:
// a saved ShowState every kCheckpointSpacing ms of the step, made the first
// time a replay passes that point, all at once by MakeShowCheckpoints, or
// one at a time by MakeNextShowCheckpoint.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kShowStep = 20;
constexpr int32_t kCheckpointSpacing = 1000;

// Takes the state the passes start from: call after StartShow has made the
// show objects and before its first pass. Forgets the checkpoints of any
// show before.
void NoteShowStart();
// Replays the whole show once, keeping every checkpoint, then goes back to
// the start.
void MakeShowCheckpoints();
// Makes the next checkpoint not made yet and leaves the show as it found
// it: a player that cannot wait for them all at start makes one per frame.
// False once all are made.
bool MakeNextShowCheckpoint();
// Leaves the show just before its pass at t (0..kLastSlot): every pass on
// the step below t has run, none after.
void ReplayShowUpTo(int32_t t);
// The memory the checkpoints hold now, in bytes.
size_t ShowCheckpointBytes();
void ReleaseShowCheckpoints();
