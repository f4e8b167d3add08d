#include "show_state.h"

#include <algorithm>

#include "random.h"

void SaveShowState(ShowState* state) {
  state->random = RandomState();
  state->demoTime = demoTime;
  state->currentScene = currentScene;
  state->camera = camera;
  state->lightVolumeDir = lightVolumeDir;
  state->lightVolumeStep = lightVolume.step;
  state->lightVolumeDirection = lightVolume.direction;
  std::copy_n(particlesA.particles, kParticlesA + 1, state->particlesA);
  std::copy_n(particlesB.particles, kParticlesB + 1, state->particlesB);
}

void RestoreShowState(const ShowState& state) {
  SeedRandom(state.random);
  demoTime = state.demoTime;
  currentScene = state.currentScene;
  camera = state.camera;
  lightVolumeDir = state.lightVolumeDir;
  lightVolume.step = state.lightVolumeStep;
  lightVolume.direction = state.lightVolumeDirection;
  std::copy_n(state.particlesA, kParticlesA + 1, particlesA.particles);
  std::copy_n(state.particlesB, kParticlesB + 1, particlesB.particles);
  emkCameraApply(&camera);
}
