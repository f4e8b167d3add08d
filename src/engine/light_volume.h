// light_volume.h - a translucent volume of light extruded from a quad.
//
// Draw puts a textured quad and `layers` fading copies of it along
// `direction` (one batch), closed by four textured side faces (a second
// batch). Both textures are drawn with random streaks and fading lines at
// Create, from RandomInt. Draw sets no blending or depth state (the caller
// does) and leaves the current colour at `colour` and texturing off. It
// expects no vertex array enabled on entry, and leaves none.
//
// Limits: textureSize 1 to 16384 and at least spread + 4 (shorter lines are
// skipped); layers at least 1 (UpdateStep divides by it).
#pragma once

#include <cstdint>
#include <vector>

#include "texture.h"
#include "vec3.h"

struct emkColour {
  double r, g, b, a;
};

struct emkLightVolume {
  emkVec3 step;       // direction / layers, as of the last UpdateStep
  emkVec3 direction;  // from the base quad to the far end
  int32_t streakCount;
  int32_t streakLength;
  int32_t spread;
  int32_t layers;
  int32_t textureSize;
  emkColour colour;
  emkImageTexture sliceTexture;  // owned
  emkImageTexture sideTexture;   // owned
  std::vector<float> slices;     // Draw's vertex array for the 1 + layers quads, sized at Create
};

void emkLightVolumeCreate(emkLightVolume* volume, int32_t textureSize, int32_t streakCount,
                          int32_t streakLength, int32_t spread, int32_t layers, bool sliceMipmaps);
void emkLightVolumeSetColour(emkLightVolume* volume, double r, double g, double b, double a);
// Stores the direction only; the slices keep the old step until UpdateStep.
void emkLightVolumeSetDirection(emkLightVolume* volume, double x, double y, double z);
void emkLightVolumeUpdateStep(emkLightVolume* volume);
// p1 to p4 in order around the quad.
void emkLightVolumeDraw(emkLightVolume* volume, emkVec3 p1, emkVec3 p2, emkVec3 p3, emkVec3 p4);
void emkLightVolumeDestroy(emkLightVolume* volume);
