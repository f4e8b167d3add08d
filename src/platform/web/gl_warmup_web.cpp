// gl_warmup_web.cpp - the browser has loaded its GL before the page runs:
// there is nothing to warm up.
#include "gl_warmup.h"

void StartGlWarmup() {}
void FinishGlWarmup() {}
