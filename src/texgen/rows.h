// rows.h - ForRows: a loop over independent rows shared with one persistent
// worker thread.
//
// Rows are handed out in blocks from a shared counter, so whichever thread
// is free takes the next block; each row is computed by exactly one thread
// with the same code, so the bytes do not depend on who ran it or on how
// many threads there are. The body must write only its own rows' output and
// private scratch (indexed by the worker slot it is given, 0 or 1), read
// only what no row writes, and touch no shared state: no TexRandom, no
// CosineRamp memo. The caller's thread always takes part and withdraws a job
// the worker has not taken by the time every block is handed out, so a
// worker that the system does not schedule costs little. With
// UseRowWorker(false), or on one processor, everything runs on the calling
// thread (tests compare the two).
#pragma once

#include <functional>

// Runs body(slot, first, last) over rows [0, count) in blocks of `block`.
void ForRows(int count, int block, const std::function<void(int slot, int first, int last)>& body);

// Returns whether the worker is used after the call.
bool UseRowWorker(bool use);
