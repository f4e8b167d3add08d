#include "show_loop.h"

#include "gl.h"
#include "gl_load.h"
#include "gl_warmup.h"
#include "helpers.h"
#include "loading.h"
#include "preload.h"
#include "report.h"
#include "settings.h"
#include "show.h"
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

void CreateShowTexture(emkTexture* texture, const char* fileName, bool mipmaps) {
  emkTextureCreateFrom(texture, fileName, TakePreloadedImage(fileName), 3, mipmaps);
}

}  // namespace

void StartShow(const ShowClock& clock) {
  StartPreload();
  FinishGlWarmup();
  OpenShowWindow();
  // The six loading frames go out at once; waiting for the display's refresh
  // would add up to a frame each to the start.
  SetVerticalSync(false);
  InitLoadingScreen();
  ShowLoadingProgress(0.1);

  lightVolumeDir = {0.02, 0.1, 0.8};
  emkLightVolumeCreate(&lightVolume, 256, 1500, 20, 30, 30, true);
  emkLightVolumeSetColour(&lightVolume, 0.6, 0.3, 0.0, 1.0);
  emkLightVolumeSetDirection(&lightVolume, lightVolumeDir.x, lightVolumeDir.y, lightVolumeDir.z);
  emkLightVolumeUpdateStep(&lightVolume);
  emkCameraCreate(&camera, 0, 0, 0, 0, 0, -1, 0, 1, 0);
  emkParticleCreate(&particlesA, 400);
  emkParticleCreate(&particlesB, 200);
  ShowLoadingProgress(0.2);

  CreateShowTexture(&texLogo1, "data/logo1.hwl", false);
  CreateShowTexture(&texLogo2, "data/logo2.hwl", false);
  CreateShowTexture(&texLogo3, "data/logo3.hwl", false);
  ShowLoadingProgress(0.3);
  CreateShowTexture(&texFlare, "data/flare.hwl", true);
  CreateShowTexture(&texFlareBig, "data/flare_big.hwl", true);
  CreateShowTexture(&texGlare, "data/glare.hwl", true);
  ShowLoadingProgress(0.4);
  CreateShowTexture(&texAlpha1, "data/alpha1.hwl", true);
  emkGenTextureCreateFrom(&texBwOne, "data/bw_one.tex", 256, TakePreloadedProgram(), 3, true);
  ShowLoadingProgress(0.5);

  BuildTimeline();
  ShowLoadingProgress(1.0);
  emkTextureDestroy(&texLoading);
  SetVerticalSync(clock.realTime);
  clock.start();
}

bool RunMainLoopPass(const ShowClock& clock) {
  PumpOneMessage();
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  int32_t t = clock.read();
  if (t < 0 || t > kLastSlot) return false;  // no slot for it: the show is over
  demoTime = t;
  DrawShowFrame(t);
  if (clock.frameDone) clock.frameDone(t);
  SwapWindowBuffers();
  postTable[t]();
  return emkWindow.running && demoTime < kShowEnd;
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
  FinishPreload();
  emkTextureDestroy(&texLogo1);
  emkTextureDestroy(&texLogo2);
  emkTextureDestroy(&texLogo3);
  emkLightVolumeDestroy(&lightVolume);
  emkTextureDestroy(&texFlare);
  emkTextureDestroy(&texFlareBig);
  emkTextureDestroy(&texGlare);
  emkTextureDestroy(&texAlpha1);
  emkParticleDestroy(&particlesB);
  emkParticleDestroy(&particlesA);
  CloseWindow();
}
