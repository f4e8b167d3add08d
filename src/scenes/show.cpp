#include "show.h"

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
