// hwl_worker.h - one persistent helper thread that LoadHwl shares its work
// with, started on first use and parked between loads (starting a thread per
// load costs about as much as a small image's decode).
//
// RunShared(job, context) runs job(context, 0) on the caller and, when the
// helper is free and wakes in time, job(context, 1) on the helper; it returns
// once no thread runs the job. A job hands out its work through counters of
// its own, so whichever threads turn up share it and every result is computed
// by exactly one thread, the same way whoever computes it. One caller at a
// time has the helper; other callers, and all callers when no thread can be
// started, run the whole job alone.
#pragma once

void RunShared(void (*job)(void* context, int thread), void* context);
