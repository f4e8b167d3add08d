// scenes.h - the Timeline's scene callbacks, one set per scene.
// Set-up callbacks open with EnterScene and return at once when it says the
// scene is already set up.
#pragma once

#include <cstdint>

// Scene codes, as stored in currentScene.
constexpr int kSceneOpening = 1;      // S1
constexpr int kSceneSpindle = 10;     // S2
constexpr int kSceneSpiralWeb = 20;   // S3
constexpr int kSceneLightRings = 30;  // S4
constexpr int kSceneGlareWave = 40;   // S5
constexpr int kSceneVortex = 50;      // S6
constexpr int kSceneClosing = 990;    // S7

// False when currentScene already holds `code`. Otherwise points the camera
// from (0, 0, eyeZ) toward (0, 0, -1), up +y, applies it, stores `code` in
// currentScene and returns true.
bool EnterScene(int32_t code, double eyeZ);

void OpeningInit();     // S1
void OpeningRenderA();  // 0 - 7090 ms
void OpeningRenderB();  // 7090 - 14151 ms
void OpeningPost();
void SpindleInit();  // S2
void SpindleRender();
void SpindlePost();
void SpiralWebInit();  // S3
void SpiralWebRender();
void SpiralWebPost();
void LightRingsInit();  // S4
void LightRingsRender();
void LightRingsPost();
void GlareWaveInit();  // S5
void GlareWaveRender();
void GlareWavePost();
void VortexInit();  // S6
void VortexRender();
void VortexPost();
void ClosingInit();  // S7
void ClosingRender();
void ClosingPost();
