/*
 * Checks that, while a GL replay is on, the recording GL table leaves out the calls that clear,
 * draw, finish or read pixels and keeps those that set state or query it. Names reads back what
 * reached glRecording. BeginGlReplay twice is the same as once, and EndGlReplay without a begin
 * keeps every call.
 */
#include "gl_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl.h"
#include "gl_record.h"

namespace {

// Call names in the order they reached the recording.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const GlCall& call : glRecording.calls) names.push_back(call.name);
  return names;
}

// One call of each kind a scene makes.
void DrawAPass() {
  gl.glClear(GL_COLOR_BUFFER_BIT);
  gl.glEnable(GL_BLEND);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glBindTexture(GL_TEXTURE_2D, 3);
  gl.glColor4f(1, 1, 1, 0.5f);
  gl.glBegin(GL_QUADS);
  gl.glTexCoord2f(0, 1);
  gl.glNormal3f(0, 0, 1);
  gl.glVertex3f(0, 0, 0);
  gl.glEnd();
  gl.glVertexPointer(3, GL_FLOAT, 0, nullptr);
  gl.glDrawArrays(GL_TRIANGLES, 0, 3);
  gl.glIsEnabled(GL_BLEND);
  gl.glFinish();
  gl.glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
}

TEST(GlReplay, LeavesOutOnlyTheCallsThatPutPixelsInTheFrame) {
  UseRecordingGl();
  BeginGlReplay();
  BeginGlReplay();  // a second begin changes nothing
  EXPECT_TRUE(GlReplaying());
  DrawAPass();
  // 7 of the 15 calls are left out: glClear, glBegin, glVertex3f, glEnd, glDrawArrays, glFinish
  // and glReadPixels.
  EXPECT_EQ(Names(), (std::vector<std::string>{"glEnable", "glMatrixMode", "glBindTexture",
                                               "glColor4f", "glTexCoord2f", "glNormal3f",
                                               "glVertexPointer", "glIsEnabled"}));
  EndGlReplay();
  EXPECT_FALSE(GlReplaying());
  glRecording.calls.clear();
  DrawAPass();
  // After EndGlReplay, all 15 calls reach the table again.
  EXPECT_EQ(Names().size(), 15u);
  EXPECT_EQ(CountGlCalls("glDrawArrays"), 1u);
  EndGlReplay();  // without a begin: the table stays
  glRecording.calls.clear();
  DrawAPass();
  EXPECT_EQ(Names().size(), 15u);
}

}  // namespace
