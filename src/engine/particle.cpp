/*
 * Sets up and clears a particle pool by zeroing its whole fixed block, refusing counts above
 * kMaxParticles.
 */
#include "particle.h"

#include <cstring>

#include "report.h"

void emkParticleCreate(emkParticle* pool, int32_t count) {
  if (count > kMaxParticles) ReportFatal("emkParticle", "Too many Particles initialized");
  std::memset(pool, 0, sizeof *pool);
  pool->count = count;
}

void emkParticleDestroy(emkParticle* pool) { std::memset(pool, 0, sizeof *pool); }
