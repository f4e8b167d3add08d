// scene_steps.h - a scene's 3D part read back from the recorded GL calls: the
// model-view steps and draws in order, and textured vertex arrays.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "gl_calls.h"

// Numbers as the single-precision values GL receives.
inline std::string Floats(const std::vector<double>& values) {
  std::string text;
  char buffer[32];
  for (double v : values) {
    std::snprintf(buffer, sizeof buffer, " %.9g", double(float(v)));
    text += buffer;
  }
  return text;
}

inline std::string Rotate(double angle, double x, double y, double z) {
  return "rotate" + Floats({angle, x, y, z});
}

// A draw: "quads 4", "triangles 300", ... then the switches in force: " depth",
// " blend", " texture".
inline std::string Draw(GLenum mode, int vertices, const std::string& switches) {
  const char* name = mode == GL_QUADS ? "quads" : mode == GL_TRIANGLES ? "triangles" : "other";
  return std::string(name) + " " + std::to_string(vertices) + switches;
}

// Up to the first overlay (its glPushAttrib): "identity", "push", "pop",
// "rotate ...", "translate ...", and one Draw per glBegin/glEnd pair or glDrawArrays.
inline std::vector<std::string> SceneSteps() {
  std::vector<std::string> steps;
  std::set<GLenum> enabled = {GL_BLEND};
  GLenum mode = 0;
  int vertices = 0;
  const auto switches = [&] {
    return std::string(enabled.count(GL_DEPTH_TEST) ? " depth" : "") +
           (enabled.count(GL_BLEND) ? " blend" : "") +
           (enabled.count(GL_TEXTURE_2D) ? " texture" : "");
  };
  for (const GlCall& call : glRecording.calls) {
    const std::string& n = call.name;
    if (n == "glPushAttrib") break;
    if (n == "glEnable") enabled.insert(GLenum(call.args[0]));
    else if (n == "glDisable") enabled.erase(GLenum(call.args[0]));
    else if (n == "glLoadIdentity") steps.push_back("identity");
    else if (n == "glPushMatrix") steps.push_back("push");
    else if (n == "glPopMatrix") steps.push_back("pop");
    else if (n == "glRotatef") steps.push_back("rotate" + Floats(call.args));
    else if (n == "glTranslatef") steps.push_back("translate" + Floats(call.args));
    else if (n == "glBegin") mode = GLenum(call.args[0]), vertices = 0;
    else if (n == "glVertex3f") ++vertices;
    else if (n == "glEnd") steps.push_back(Draw(mode, vertices, switches()));
    else if (n == "glDrawArrays")
      steps.push_back(Draw(GLenum(call.args[0]), int(call.args[2]), switches()));
  }
  return steps;
}

struct TexturedVertex {
  float s, t, x, y, z;
  bool operator==(const TexturedVertex&) const = default;
};

inline void PrintTo(const TexturedVertex& v, std::ostream* out) {
  *out << "(" << v.s << ", " << v.t << ") at (" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Expected vertices are written in doubles and compared as GL receives them.
inline TexturedVertex Textured(double s, double t, double x, double y, double z) {
  return {float(s), float(t), float(x), float(y), float(z)};
}

// The vertices of the n-th glDrawArrays (from 0), read through the texture
// coordinate and vertex pointers in force at that call.
inline std::vector<TexturedVertex> TexturedArray(size_t n) {
  const GlCall* texCoords = nullptr;
  const GlCall* positions = nullptr;
  size_t draws = 0;
  for (const GlCall& call : glRecording.calls) {
    if (call.name == "glTexCoordPointer") texCoords = &call;
    else if (call.name == "glVertexPointer") positions = &call;
    else if (call.name != "glDrawArrays" || draws++ < n) continue;
    else if (!texCoords || !positions) return {};
    else {
      const auto read = [](const GlCall& pointer, int k) {
        int floats =
            pointer.args[2] ? int(pointer.args[2]) / int(sizeof(float)) : int(pointer.args[0]);
        return ArrayAt(pointer.args[3]) + k * floats;
      };
      std::vector<TexturedVertex> vertices;
      for (int k = int(call.args[1]); k < int(call.args[1] + call.args[2]); ++k) {
        const float* st = read(*texCoords, k);
        const float* p = read(*positions, k);
        vertices.push_back({st[0], st[1], p[0], p[1], p[2]});
      }
      return vertices;
    }
  }
  return {};
}
