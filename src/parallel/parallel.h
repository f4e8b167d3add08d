// parallel.h - ParallelFor: a loop over independent rows shared with a small
// pool of helper threads, created once on first use and joined at exit.
//
// Rows are handed out in blocks from a counter of the call's own, so
// whichever thread is free takes the next block; each row is computed by
// exactly one thread with the same code, so the results do not depend on who
// ran a row or on how many threads there are. The body must write only its
// own rows' output and private scratch (indexed by the slot it is given,
// 0 to kParallelSlots - 1), read only what no row writes, and touch no state
// shared with other rows.
//
// Threads: ParallelFor may be called from any thread, and from several at
// once; each call returns once every one of its rows is done. The calling
// thread always takes part and withdraws its call if no helper has taken it
// by the time every block is handed out, so a helper that the system does
// not schedule, or that is busy with another caller's rows, costs little.
// With UseParallelHelpers(false), on one processor, or where the platform
// has no threads (WebAssembly without pthreads), every row runs on the
// calling thread, always with slot 0.
//
// Limits: one helper thread (kParallelSlots = 2: the caller and the helper),
// which is what the two-processor machines the show targets can use.
#pragma once

#include <functional>

constexpr int kParallelSlots = 2;

// Runs body(slot, first, last) over rows [0, count) in blocks of `block` rows.
void ParallelFor(int count, int block,
                 const std::function<void(int slot, int first, int last)>& body);

// Tests and benchmarks compare with and without the helper. Returns whether
// the helper is used after the call.
bool UseParallelHelpers(bool use);
