// particle.h - a fixed-capacity pool of particle records the scenes move.
//
// The pool is one block whatever `count` is, so scenes never allocate during
// the show. Particles are numbered 1 to count: record i is particles[i], and
// particles[0] is a spare record nobody uses.
#pragma once

#include <cstdint>

#include "vec3.h"

constexpr int32_t kMaxParticles = 5000;

struct ParticleRecord {
  emkVec3 pos;         // current position
  emkVec3 aux;         // scene-specific (e.g. an anchor offset)
  emkVec3 home;        // start or rest position, or scene-specific values
  int32_t k1, k2, k3;  // scene-specific integers (colour steps, periods in ms)
  int32_t born;        // DemoClock ms at which the particle (re)started
};

struct emkParticle {
  int32_t count;  // 0 to kMaxParticles
  ParticleRecord particles[kMaxParticles + 1];
};

// Zeroes every record. A count above kMaxParticles ends the show through
// ReportFatal("emkParticle", "Too many Particles initialized").
void emkParticleCreate(emkParticle* pool, int32_t count);
void emkParticleDestroy(emkParticle* pool);
