// camera.h - one look-at view under the show's fixed perspective.
//
// The perspective is always 45 degrees vertical, aspect 4/3 whatever the window,
// near 0.1, far 100. Apply loads perspective and view into the projection
// matrix, then leaves GL_MODELVIEW current with an identity matrix.
#pragma once

#include "vec3.h"

struct emkCamera {
  emkVec3 eye;
  emkVec3 centre;
  emkVec3 up;
};

// Stores the view and applies it at once.
void emkCameraCreate(emkCamera* camera, double eyeX, double eyeY, double eyeZ, double centreX,
                     double centreY, double centreZ, double upX, double upY, double upZ);
// Stores the view only; nothing changes in GL until Apply.
void emkCameraSetView(emkCamera* camera, double eyeX, double eyeY, double eyeZ, double centreX,
                      double centreY, double centreZ, double upX, double upY, double upZ);
void emkCameraApply(const emkCamera* camera);
