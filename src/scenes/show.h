// show.h - the state every scene reads: the clock of the current pass, the
// code of the scene set up last, and the show objects.
//
// The driver writes demoTime each pass and sets currentScene to -1 after
// BuildTimeline; it creates the objects while loading and destroys them at
// shutdown. Scenes read and move them. All start zeroed.
#pragma once

#include <cstdint>

#include "camera.h"
#include "light_volume.h"
#include "particle.h"
#include "texture.h"
#include "vec3.h"

extern int32_t demoTime;      // DemoClock ms read for the current pass (T)
extern int32_t currentScene;  // scene code whose set-up ran last (scenes.h)

constexpr int32_t kParticlesA = 400;
constexpr int32_t kParticlesB = 200;

extern emkCamera camera;
extern emkParticle particlesA;  // kParticlesA particles
extern emkParticle particlesB;  // kParticlesB particles
extern emkLightVolume lightVolume;
extern emkVec3 lightVolumeDir;  // direction S4 hands to lightVolume; starts (0.02, 0.1, 0.8)

extern emkTexture texLogo1;  // caption sheets of four rows
extern emkTexture texLogo2;
extern emkTexture texLogo3;  // closing picture
extern emkTexture texFlare;
extern emkTexture texFlareBig;
extern emkTexture texGlare;
extern emkTexture texAlpha1;  // noise
extern emkGenTexture texBwOne;
