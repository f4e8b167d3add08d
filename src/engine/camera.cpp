/*
 * Keeps one look-at view in an emkCamera and rebuilds the projection matrix from it on demand.
 * SetView only stores the three vectors, Apply writes GL from them, and Create does both in that
 * order.
 */
#include "camera.h"

#include "gl.h"

void emkCameraCreate(emkCamera* camera, double eyeX, double eyeY, double eyeZ, double centreX,
                     double centreY, double centreZ, double upX, double upY, double upZ) {
  emkCameraSetView(camera, eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
  // Create calls Apply at once, so the GL matrices change on creation.
  emkCameraApply(camera);
}

void emkCameraSetView(emkCamera* camera, double eyeX, double eyeY, double eyeZ, double centreX,
                      double centreY, double centreZ, double upX, double upY, double upZ) {
  camera->eye = {eyeX, eyeY, eyeZ};
  camera->centre = {centreX, centreY, centreZ};
  camera->up = {upX, upY, upZ};
}

void emkCameraApply(const emkCamera* camera) {
  // The view goes into the projection matrix so scenes start every model-view
  // transform from the identity.
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  gl.gluPerspective(45.0, 4.0 / 3.0, 0.1, 100.0);
  gl.gluLookAt(camera->eye.x, camera->eye.y, camera->eye.z, camera->centre.x, camera->centre.y,
               camera->centre.z, camera->up.x, camera->up.y, camera->up.z);
  gl.glMatrixMode(GL_MODELVIEW);
  // The model-view matrix is reset to identity, so any transform a scene set before Apply is
  // discarded.
  gl.glLoadIdentity();
}
