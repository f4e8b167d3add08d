/*
 * Holds the state all scenes share, and the set-up step that aims the camera once each time the
 * scene changes.
 */
#include "show.h"

#include "scenes.h"

int32_t demoTime;
int32_t currentScene;

emkCamera camera;
emkParticle particlesA;
emkParticle particlesB;
emkLightVolume lightVolume;
emkVec3 lightVolumeDir;

emkTexture texLogo1;
emkTexture texLogo2;
emkTexture texLogo3;
emkTexture texFlare;
emkTexture texFlareBig;
emkTexture texGlare;
emkTexture texAlpha1;
emkGenTexture texBwOne;

bool EnterScene(int32_t code, double eyeZ) {
  // A repeated code returns before the camera moves, so views the posts set are kept.
  if (currentScene == code) return false;
  emkCameraSetView(&camera, 0, 0, eyeZ, 0, 0, -1, 0, 1, 0);
  emkCameraApply(&camera);
  currentScene = code;
  return true;
}
