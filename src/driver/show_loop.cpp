#include "show_loop.h"

#include <string>

#include "content.h"
#include "gl.h"
#include "gl_load.h"
#include "gl_replay.h"
#include "gl_warmup.h"
#include "helpers.h"
#include "loading.h"
#include "preload.h"
#include "report.h"
#include "settings.h"
#include "show.h"
#include "show_moment.h"
#include "timeline.h"
#include "window.h"

double NoiseOverlayAlpha(int32_t t) {
  if (t > 120000 && t < 140008) return 0.6;
  if (t > 140008) return 0.3;
  return 0;
}

namespace {

// The window and its context, then the GL table, or the fatal report.
void OpenShowWindow() {
  WindowStatus status = OpenWindow("Kestrel", showSettings.width, showSettings.height,
                                   showSettings.colorDepth, showSettings.fullscreen);
  if (status != kWindowOpen) ReportFatal(kWindowModule, WindowStatusText(status));
  // The entry points were fetched silently at start; the show cannot draw
  // without every one of them.
  const char* module = nullptr;
  if (const char* problem = GlLoadProblem(&module)) ReportFatal(module, problem);
}

// Ends loading step `step`: the textures of its files (content.h) from the
// worker's results, then the loading bar at step / 10.
void LoadStep(int32_t step) {
  for (const ShowFile& file : kShowFiles) {
    if (file.loadingStep != step) continue;
    const std::string path = ShowFilePath(file);
    if (file.kind == ShowFileKind::kHwlImage)
      emkTextureCreateFrom(file.image, path.c_str(), TakePreloadedImage(file), file.components,
                           file.mipmaps);
    if (file.kind == ShowFileKind::kTexProgram)
      emkGenTextureCreateFrom(file.program, path.c_str(), file.side, TakePreloadedProgram(file),
                              file.components, file.mipmaps);
  }
  ShowLoadingProgress(step / 10.0);
}

void ReleaseShowTextures(ShowFileRelease release) {
  for (const ShowFile& file : kShowFiles) {
    if (file.release != release) continue;
    if (file.kind == ShowFileKind::kHwlImage) emkTextureDestroy(file.image);
    if (file.kind == ShowFileKind::kTexProgram) emkGenTextureDestroy(file.program);
  }
}

}  // namespace

void StartShow(const ShowClock& clock, int32_t openAt) {
  StartPreload();
  FinishGlWarmup();
  OpenShowWindow();
  // The six loading frames go out at once; waiting for the display's refresh
  // would add up to a frame each to the start.
  SetVerticalSync(false);
  InitLoadingScreen();
  LoadStep(1);

  lightVolumeDir = {0.02, 0.1, 0.8};
  emkLightVolumeCreate(&lightVolume, 256, 1500, 20, 30, 30, true);
  emkLightVolumeSetColour(&lightVolume, 0.6, 0.3, 0.0, 1.0);
  emkLightVolumeSetDirection(&lightVolume, lightVolumeDir.x, lightVolumeDir.y, lightVolumeDir.z);
  emkLightVolumeUpdateStep(&lightVolume);
  emkCameraCreate(&camera, 0, 0, 0, 0, 0, -1, 0, 1, 0);
  emkParticleCreate(&particlesA, kParticlesA);
  emkParticleCreate(&particlesB, kParticlesB);
  LoadStep(2);

  LoadStep(3);
  LoadStep(4);
  LoadStep(5);

  WaitPreload();
  BuildTimeline();
  ShowLoadingProgress(1.0);
  NoteShowStart();
  if (openAt > 0) ReplayShowUpTo(openAt);
  ReleaseShowTextures(ShowFileRelease::kAfterLoading);
  SetVerticalSync(clock.realTime);
  clock.start();
}

int32_t BeginMainLoopPass(const ShowClock& clock) {
  PumpOneMessage();
  PlacePicture();
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  int32_t t = clock.read();
  if (t < 0 || t > kLastSlot) return -1;  // no slot for it: the show is over
  demoTime = t;
  DrawShowFrame(t);
  return t;
}

bool EndMainLoopPass(int32_t t) {
  if (!GlReplaying()) SwapWindowBuffers();
  postTable[t]();
  return emkWindow.running && demoTime < kShowEnd;
}

bool RunMainLoopPass(const ShowClock& clock) {
  int32_t t = BeginMainLoopPass(clock);
  return t >= 0 && EndMainLoopPass(t);
}

void RunMainLoop(const ShowClock& clock) {
  while (RunMainLoopPass(clock)) {
  }
}

void DrawShowFrame(int32_t t) {
  initTable[t]();
  renderTable[t]();
  if (double alpha = NoiseOverlayAlpha(t); alpha > 0) DrawNoiseOverlay(alpha);
}

void StopShow(const ShowClock& clock) {
  clock.stop();
  ReleaseShowCheckpoints();
  FinishPreload();
  ReleaseShowTextures(ShowFileRelease::kBeforeLightVolume);
  emkLightVolumeDestroy(&lightVolume);
  ReleaseShowTextures(ShowFileRelease::kAfterLightVolume);
  emkParticleDestroy(&particlesB);
  emkParticleDestroy(&particlesA);
  CloseWindow();
}
