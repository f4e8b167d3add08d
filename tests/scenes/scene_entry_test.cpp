// Every scene's set-up runs once per entry into the scene: the Timeline calls
// it on several passes in a row, and only the first may do anything.
#include <gtest/gtest.h>

#include <string>

#include "random.h"
#include "recorded_gl.h"
#include "scenes.h"
#include "show.h"

namespace {

template <class T>
std::string BytesOf(const T& object) {
  return std::string(reinterpret_cast<const char*>(&object), sizeof object);
}

struct EntryCase {
  const char* scene;
  void (*init)();
  int32_t code;
  double eyeZ;      // the camera looks from (0, 0, eyeZ) toward (0, 0, -1)
  int32_t entered;  // ms of the scene's first entry
};

const EntryCase kEntries[] = {
    {"S1 opening", OpeningInit, kSceneOpening, -3, 0},
    {"S2 spindle", SpindleInit, kSceneSpindle, 0, 14151},
    {"S3 spiral web", SpiralWebInit, kSceneSpiralWeb, 0, 49490},
    {"S4 light rings", LightRingsInit, kSceneLightRings, -5, 68511},
    {"S5 glare wave", GlareWaveInit, kSceneGlareWave, -5, 35831},
    {"S6 vortex", VortexInit, kSceneVortex, -5, 98883},
    {"S7 closing", ClosingInit, kSceneClosing, 0, 140008},
};

// Entering from another scene points the camera and stores the scene's code;
// called again while the scene holds currentScene, the set-up does nothing at
// all: no GL call, no random number drawn, no particle or camera moved.
TEST(SceneEntry, SetUpRunsOnlyOnEnteringTheScene) {
  emkParticleCreate(&particlesA, 400);
  emkParticleCreate(&particlesB, 200);
  int32_t previous = -1;  // as BuildTimeline leaves it
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.scene);
    currentScene = previous;
    demoTime = c.entered;
    SeedRandom(7);
    UseRecordingGl();
    c.init();
    EXPECT_EQ(currentScene, c.code);
    EXPECT_EQ(CallsNamed("gluLookAt"),
              (std::vector<GlCall>{{"gluLookAt", {0, 0, c.eyeZ, 0, 0, -1, 0, 1, 0}}}));
    EXPECT_EQ(StateAfterRecordedCalls(), StandingState());

    SeedRandom(3);
    const int32_t next = RandomInt(1 << 30);
    SeedRandom(3);
    const std::string poolA = BytesOf(particlesA), poolB = BytesOf(particlesB);
    const std::string view = BytesOf(camera);
    demoTime = c.entered + 50;
    UseRecordingGl();
    c.init();
    EXPECT_TRUE(glRecording.calls.empty());
    EXPECT_EQ(currentScene, c.code);
    EXPECT_TRUE(BytesOf(particlesA) == poolA && BytesOf(particlesB) == poolB) << "particles moved";
    EXPECT_TRUE(BytesOf(camera) == view) << "camera moved";
    EXPECT_EQ(RandomInt(1 << 30), next);
    previous = c.code;
  }
}

}  // namespace
