// bench_engine - times the light volume and the overlays twice: through the
// null GL table (only our own CPU work) and on Mesa in a headless 640 x 480
// context (SDL offscreen, EGL), each frame finished with glFinish. The slice
// volume is also drawn with one GL call per vertex attribute, the way a plain
// immediate-mode loop would, to show what the vertex array saves. Prints the
// ratios side by side at the end.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "gl.h"
#include "gl_load.h"
#include "gl_record.h"
#include "helpers.h"
#include "random.h"
#include "show.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
const emkVec3 kP1{-1, -1, 2.3}, kP2{1, -1, 2.3}, kP3{1, 1, 2.3}, kP4{-1, 1, 2.3};

GlTable mesa;
bool haveMesa;
emkImageTexture captionSheet;
emkImageTexture noise;

void StandingState() {
  gl.glViewport(0, 0, kWidth, kHeight);
  gl.glShadeModel(GL_SMOOTH);
  gl.glClearColor(0.01f, 0.3f, 0.02f, 1);
  gl.glDepthFunc(GL_LEQUAL);
  gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl.glEnable(GL_BLEND);
  gl.glDisable(GL_DEPTH_TEST);
}

// What the show holds while S4 runs, built on Mesa.
bool SetUpMesa() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
  if (!window || !SDL_GL_CreateContext(window)) return false;
  const char* module;
  if (!LoadOpenGL(kOpenGlLibrary) || !LoadGLU(kGluLibrary) || GlLoadProblem(&module)) return false;
  SeedRandom(1);
  StandingState();
  emkLightVolumeCreate(&lightVolume, 256, 1500, 20, 30, 30, true);
  emkLightVolumeSetColour(&lightVolume, 0.6, 0.3, 0.0, 1.0);
  emkLightVolumeSetDirection(&lightVolume, 0.02, 0.1, 0.8);
  emkLightVolumeUpdateStep(&lightVolume);
  emkImageTextureCreate(&captionSheet, 256, 256, 4, false);
  emkImageTextureUpload(&captionSheet);
  emkImageTextureCreate(&noise, 128, 128, 4, true);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      uint8_t v = uint8_t(RandomInt(256));
      emkImageTextureSetPixel(&noise, x, y, v, v, v, 255);
    }
  emkImageTextureUpload(&noise);
  texAlpha1.glName = noise.glName;
  emkCameraCreate(&camera, 1.5, 2, -5, 0, 0, -1, 0, 1, 0);
  mesa = gl;
  return true;
}

// The whole volume sent one attribute call at a time, for comparison.
void Corner(float s, float t, const emkVec3& p, double k, const emkVec3& d) {
  gl.glTexCoord2f(s, t);
  gl.glVertex3f(float(p.x + k * d.x), float(p.y + k * d.y), float(p.z + k * d.z));
}

void DrawPerVertex() {
  const emkLightVolume& v = lightVolume;
  const emkVec3 p[4] = {kP1, kP2, kP3, kP4};
  const float s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, v.sliceTexture.glName);
  gl.glBegin(GL_QUADS);
  gl.glNormal3f(0, 0, 1);
  for (int i = 0; i <= v.layers; ++i) {
    gl.glColor4f(float(v.colour.r), float(v.colour.g), float(v.colour.b),
                 float(v.colour.a - double(i) / v.layers));
    for (int c = 0; c < 4; ++c) Corner(s[c], t[c], p[c], i, v.step);
  }
  gl.glEnd();
  gl.glBindTexture(GL_TEXTURE_2D, v.sideTexture.glName);
  gl.glColor4f(float(v.colour.r), float(v.colour.g), float(v.colour.b), float(v.colour.a));
  gl.glBegin(GL_QUADS);
  const float normals[4][3] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};
  const float far = 0.1f;
  for (int f = 0; f < 4; ++f) {
    const emkVec3& a = p[f];
    const emkVec3& b = p[(f + 1) % 4];
    gl.glNormal3f(normals[f][0], normals[f][1], normals[f][2]);
    Corner(1, 1, a, 0, v.direction);
    Corner(0, 1, b, 0, v.direction);
    Corner(0, f ? far : 0, b, 1, v.direction);
    Corner(1, f ? far : 0, a, 1, v.direction);
  }
  gl.glEnd();
  gl.glDisable(GL_TEXTURE_2D);
}

enum Table { kNull, kMesa };

template <void (*Draw)()>
void BM_Draw(benchmark::State& state) {
  if (state.range(0) == kMesa && !haveMesa) {
    state.SkipWithError("no headless GL context");
    return;
  }
  if (state.range(0) == kMesa) {
    gl = mesa;
  } else {
    UseNullGl();
  }
  for (auto _ : state) {
    Draw();
    if (state.range(0) == kMesa) gl.glFinish();
  }
  gl = mesa;
}

void LightVolume() { emkLightVolumeDraw(&lightVolume, kP1, kP2, kP3, kP4); }
void LightVolumePerVertex() { DrawPerVertex(); }
void CaptionBar() { DrawCaptionBar(); }
void Caption() { DrawCaption(1.6, 0.34, 1.3, 0.3, captionSheet.glName, 3); }
void NoiseOverlay() { DrawNoiseOverlay(0.6); }

// Mesa rasterises on threads of its own: wall time is what a frame costs.
#define KESTREL_BENCH(function, name) \
  BENCHMARK(BM_Draw<function>)->Name(name)->Arg(kNull)->Arg(kMesa)->UseRealTime()
KESTREL_BENCH(LightVolume, "LightVolume");
KESTREL_BENCH(LightVolumePerVertex, "PerVertex");
KESTREL_BENCH(CaptionBar, "CaptionBar");
KESTREL_BENCH(Caption, "Caption");
KESTREL_BENCH(NoiseOverlay, "NoiseOverlay");

// Collects times to print them side by side after the run.
class SideBySide : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %14s %14s\n", "wall per call", "null GL (ns)", "Mesa (ns)");
    for (const char* name : {"LightVolume", "PerVertex", "CaptionBar", "Caption", "NoiseOverlay"})
      std::printf("%-16s %14.0f %14.0f\n", name, Time(name, kNull), Time(name, kMesa));
    for (Table table : {kNull, kMesa})
      if (Time("LightVolume", table) > 0)
        std::printf("light volume per vertex / as a batch, %s: %.2f\n",
                    table == kNull ? "null GL" : "Mesa",
                    Time("PerVertex", table) / Time("LightVolume", table));
  }

 private:
  double Time(const char* name, Table table) {
    return times_[std::string(name) + "/" + std::to_string(int(table)) + "/real_time"];
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  haveMesa = SetUpMesa();
  if (!haveMesa) std::fprintf(stderr, "bench_engine: no headless GL context, null table only\n");
  SideBySide reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
