/*
 * Checks the camera against the recorded GL calls. Create applies the fixed 45-degree, 4:3
 * perspective and the view at once, while SetView only stores the view until Apply sends the same
 * six calls.
 */
#include "camera.h"

#include <gtest/gtest.h>

#include "gl_calls.h"

namespace {

// Builds the exact sequence Apply must record: projection reset, fixed perspective, look-at from
// eye ex..ez toward cx..cz with up ux..uz, then an identity modelview.
std::vector<GlCall> ApplyCalls(double ex, double ey, double ez, double cx, double cy, double cz,
                               double ux, double uy, double uz) {
  return {{"glMatrixMode", {GL_PROJECTION}},
          {"glLoadIdentity", {}},
          {"gluPerspective", {45.0, 4.0 / 3.0, 0.1, 100.0}},
          {"gluLookAt", {ex, ey, ez, cx, cy, cz, ux, uy, uz}},
          {"glMatrixMode", {GL_MODELVIEW}},
          {"glLoadIdentity", {}}};
}

TEST(Camera, CreateStoresAndAppliesTheFixedPerspectiveAndView) {
  UseRecordingGl();
  emkCamera camera;
  emkCameraCreate(&camera, 0, 0, 0, 0, 0, -1, 0, 1, 0);
  EXPECT_EQ(glRecording.calls, ApplyCalls(0, 0, 0, 0, 0, -1, 0, 1, 0));
  EXPECT_EQ(camera.centre.z, -1);
  EXPECT_EQ(camera.up.y, 1);
}

TEST(Camera, SetViewTouchesNoGlUntilApply) {
  UseRecordingGl();
  emkCamera camera{};
  emkCameraSetView(&camera, 2.5, 2, 0.25, 0, 0, -1, 0, 1, 0);
  EXPECT_TRUE(glRecording.calls.empty());
  emkCameraApply(&camera);
  EXPECT_EQ(glRecording.calls, ApplyCalls(2.5, 2, 0.25, 0, 0, -1, 0, 1, 0));
}

}  // namespace
