// random.h - the run-time generator the scenes and engine objects draw from.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);
// The generator's whole state: SeedRandom(RandomState()) carries on where it stood.
uint32_t RandomState();
// A whole number in [0, n); 0 when n <= 0.
int32_t RandomInt(int32_t n);
