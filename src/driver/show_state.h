// show_state.h - everything a pass leaves for the passes after it, in one
// record: the random generator, the clock and scene of the last pass, the
// camera, the particles, the light volume's direction and step. Textures,
// the timeline and the scenes' scratch batches are made at start or rebuilt
// by every pass, so they are not in it; nor is GL's own state, which every
// pass sets before it draws, except the camera's matrices, which Restore
// applies again.
#pragma once

#include <cstdint>

#include "show.h"

struct ShowState {
  uint32_t random;
  int32_t demoTime;
  int32_t currentScene;
  emkCamera camera;
  emkVec3 lightVolumeDir;
  emkVec3 lightVolumeStep;
  emkVec3 lightVolumeDirection;
  ParticleRecord particlesA[kParticlesA + 1];
  ParticleRecord particlesB[kParticlesB + 1];
};

void SaveShowState(ShowState* state);
// The show as it was saved, its camera applied to GL (GL_MODELVIEW current,
// identity), as every pass leaves it.
void RestoreShowState(const ShowState& state);
