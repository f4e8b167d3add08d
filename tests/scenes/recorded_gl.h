// recorded_gl.h - reading a scene's recorded GL calls back as what GL would
// have seen: the state left behind, the vertex batches (immediate mode or
// vertex arrays alike) and the overlays drawn.
//
// Covers the calls the scenes make; arrays must be GL_FLOAT and still alive
// when read (the scenes keep them in static buffers).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl_calls.h"

// The parts of GL state a scene must leave as it found them.
struct GlState {
  std::set<GLenum> enabled;
  std::set<GLenum> clientArrays;
  GLenum blendSrc, blendDst, depthFunc, shadeModel, matrixMode;
  std::string projection;  // "camera": still the perspective and view of camera Apply
  bool modelViewIdentity;
  int attribDepth, matrixDepth;  // pushes not popped
  bool operator==(const GlState&) const = default;
};

inline void PrintTo(const GlState& s, std::ostream* out) {
  *out << "enabled {";
  for (GLenum cap : s.enabled) *out << " 0x" << std::hex << cap << std::dec;
  *out << " } arrays " << s.clientArrays.size() << " blend 0x" << std::hex << s.blendSrc << "/0x"
       << s.blendDst << " depth 0x" << s.depthFunc << " shade 0x" << s.shadeModel << " mode 0x"
       << s.matrixMode << std::dec << " projection " << s.projection << " modelview "
       << (s.modelViewIdentity ? "identity" : "changed") << " pushes " << s.attribDepth << "/"
       << s.matrixDepth;
}

// What every scene callback may assume on entry and must leave on return.
inline GlState StandingState() {
  return GlState{{GL_BLEND},   {},       GL_SRC_ALPHA, GL_ONE, GL_LEQUAL, GL_SMOOTH,
                 GL_MODELVIEW, "camera", true,         0,      0};
}

// Replays the recorded calls over the standing state.
inline GlState StateAfterRecordedCalls() {
  struct Saved {
    GLbitfield mask;
    GlState state;
  };
  GlState s = StandingState();
  std::vector<Saved> attribs;
  std::vector<std::string> projections;
  std::vector<bool> modelViews;
  for (const GlCall& call : glRecording.calls) {
    const std::string& n = call.name;
    const auto arg = [&](size_t i) { return GLenum(call.args.at(i)); };
    const bool projection = s.matrixMode == GL_PROJECTION;
    if (n == "glEnable") s.enabled.insert(arg(0));
    else if (n == "glDisable") s.enabled.erase(arg(0));
    else if (n == "glEnableClientState") s.clientArrays.insert(arg(0));
    else if (n == "glDisableClientState") s.clientArrays.erase(arg(0));
    else if (n == "glBlendFunc") s.blendSrc = arg(0), s.blendDst = arg(1);
    else if (n == "glDepthFunc") s.depthFunc = arg(0);
    else if (n == "glShadeModel") s.shadeModel = arg(0);
    else if (n == "glMatrixMode") s.matrixMode = arg(0);
    else if (n == "glPushAttrib") attribs.push_back({arg(0), s}), ++s.attribDepth;
    else if (n == "glPopAttrib") {
      if (attribs.empty()) {
        --s.attribDepth;
        continue;
      }
      const Saved saved = attribs.back();
      attribs.pop_back();
      --s.attribDepth;
      if (saved.mask & GL_ENABLE_BIT) s.enabled = saved.state.enabled;
      if (saved.mask & GL_COLOR_BUFFER_BIT)
        s.blendSrc = saved.state.blendSrc, s.blendDst = saved.state.blendDst;
      if (saved.mask & GL_DEPTH_BUFFER_BIT) s.depthFunc = saved.state.depthFunc;
      if (saved.mask & GL_LIGHTING_BIT) s.shadeModel = saved.state.shadeModel;
      if (saved.mask & GL_TRANSFORM_BIT) s.matrixMode = saved.state.matrixMode;
    } else if (n == "glPushMatrix") {
      ++s.matrixDepth;
      if (projection) projections.push_back(s.projection);
      else modelViews.push_back(s.modelViewIdentity);
    } else if (n == "glPopMatrix") {
      --s.matrixDepth;  // goes below 0 on a pop without a push
      if (projection && !projections.empty())
        s.projection = projections.back(), projections.pop_back();
      else if (!projection && !modelViews.empty())
        s.modelViewIdentity = modelViews.back(), modelViews.pop_back();
    } else if (n == "glLoadIdentity") {
      if (projection) s.projection = "identity";
      else s.modelViewIdentity = true;
    } else if (n == "gluPerspective" || n == "gluLookAt" || n == "glOrtho" || n == "glRotatef" ||
               n == "glTranslatef") {
      // camera Apply: identity, then the perspective, then the view.
      if (!projection) s.modelViewIdentity = false;
      else if (n == "gluPerspective" && s.projection == "identity") s.projection = "perspective";
      else if (n == "gluLookAt" && s.projection == "perspective") s.projection = "camera";
      else s.projection = "changed";
    }
  }
  return s;
}

// One primitive batch as GL receives it, per vertex its position and colour.
struct Batch {
  GLenum mode;
  bool textured;
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<float, 4>> colours;
};

// Every glBegin/glEnd pair and every glDrawArrays, in order.
inline std::vector<Batch> RecordedBatches() {
  struct Pointer {
    int size = 0;
    GLsizei stride = 0;
    double address = 0;
    const float* At(int k) const {
      int step = stride ? stride / int(sizeof(float)) : size;
      return ArrayAt(address) + k * step;
    }
  };
  std::vector<Batch> batches;
  std::array<float, 4> colour = {1, 1, 1, 1};
  bool textured = false, open = false;
  std::set<GLenum> arrays;
  std::map<std::string, Pointer> pointers;
  for (const GlCall& call : glRecording.calls) {
    const std::string& n = call.name;
    const auto& a = call.args;
    if (n == "glColor4f") colour = {float(a[0]), float(a[1]), float(a[2]), float(a[3])};
    else if ((n == "glEnable" || n == "glDisable") && a[0] == GL_TEXTURE_2D)
      textured = n == "glEnable";
    else if (n == "glEnableClientState") arrays.insert(GLenum(a[0]));
    else if (n == "glDisableClientState") arrays.erase(GLenum(a[0]));
    else if (n == "glVertexPointer" || n == "glColorPointer") {
      if (a[1] != GL_FLOAT) ADD_FAILURE() << n << " with a type other than GL_FLOAT";
      pointers[n] = Pointer{int(a[0]), GLsizei(a[2]), a[3]};
    } else if (n == "glBegin") {
      batches.push_back({GLenum(a[0]), textured, {}, {}});
      open = true;
    } else if (n == "glEnd") open = false;
    else if (n == "glVertex3f" && open) {
      batches.back().vertices.push_back({float(a[0]), float(a[1]), float(a[2])});
      batches.back().colours.push_back(colour);
    } else if (n == "glDrawArrays") {
      Batch batch{GLenum(a[0]), textured, {}, {}};
      const bool colourArray = arrays.count(GL_COLOR_ARRAY) > 0;
      if (!arrays.count(GL_VERTEX_ARRAY)) ADD_FAILURE() << "glDrawArrays without a vertex array";
      for (int k = int(a[1]); k < int(a[1] + a[2]); ++k) {
        const float* v = pointers["glVertexPointer"].At(k);
        batch.vertices.push_back({v[0], v[1], v[2]});
        if (!colourArray) {
          batch.colours.push_back(colour);
          continue;
        }
        const Pointer& cp = pointers["glColorPointer"];
        const float* c = cp.At(k);
        batch.colours.push_back({c[0], c[1], c[2], cp.size == 4 ? c[3] : 1.0f});
      }
      batches.push_back(std::move(batch));
    }
  }
  return batches;
}

// A caption bar, a caption or a noise overlay, as the helpers drew it.
struct Overlay {
  std::string kind;                           // "bar", "caption", "noise"
  double x = 0, y = 0, width = 0, alpha = 0;  // width: 1.8 * size
  uint32_t texture = 0;
  int row = 0;
};

inline void PrintTo(const Overlay& o, std::ostream* out) {
  *out << o.kind;
  if (o.kind != "bar")
    *out << " x " << o.x << " y " << o.y << " width " << o.width << " alpha " << o.alpha
         << " texture " << o.texture << " row " << o.row;
}

// Captions compare as the single-precision values GL receives; a bar is a bar.
inline bool operator==(const Overlay& a, const Overlay& b) {
  const auto same = [](double p, double q) { return float(p) == float(q); };
  if (a.kind == "bar" || b.kind == "bar") return a.kind == b.kind;
  return a.kind == b.kind && same(a.x, b.x) && same(a.y, b.y) && same(a.width, b.width) &&
         same(a.alpha, b.alpha) && a.texture == b.texture && a.row == b.row;
}

// The overlays in drawing order: each one's frame opens with glOrtho(0, 4, 0, 3, 0, 2).
inline std::vector<Overlay> RecordedOverlays() {
  std::vector<Overlay> overlays;
  bool inside = false;
  int captionVertex = 0;
  for (const GlCall& call : glRecording.calls) {
    const std::string& n = call.name;
    const auto& a = call.args;
    if (n == "glOrtho" && a == std::vector<double>{0, 4, 0, 3, 0, 2}) {
      overlays.push_back({});
      inside = true;
      captionVertex = 0;
    } else if (!inside) continue;
    Overlay& o = overlays.back();
    if (n == "glPopAttrib") inside = false;
    else if (n == "glDisable" && a[0] == GL_BLEND) o.kind = "bar";
    else if (n == "glBindTexture") o.kind = "caption", o.texture = uint32_t(a[1]);
    else if (n == "glTranslatef") o.x = a[0], o.y = a[1];
    else if (n == "glColor4f") o.alpha = a[3];
    else if (n == "glDrawArrays") o.kind = "noise";
    else if (n == "glTexCoord2f" && o.row == 0) o.row = int(std::lround(a[1] / 0.25));
    else if (n == "glVertex3f" && o.kind == "caption" && ++captionVertex == 2) o.width = a[0];
  }
  return overlays;
}

inline Overlay Bar() { return {"bar"}; }
inline Overlay Caption(double x, double y, double size, double alpha, uint32_t texture, int row) {
  return {"caption", x, y, 1.8 * size, alpha, texture, row};
}

// The recorder, answering state queries as the standing state would, so the
// helpers leave out what cannot change the frame.
inline void UseRecordingGlInStandingState() {
  UseRecordingGl();
  gl.glIsEnabled = [](GLenum cap) -> GLboolean { return cap == GL_BLEND; };
  gl.glGetIntegerv = [](GLenum name, GLint* value) {
    *value = name == GL_BLEND_SRC ? GL_SRC_ALPHA : name == GL_BLEND_DST ? GL_ONE : 0;
  };
}
