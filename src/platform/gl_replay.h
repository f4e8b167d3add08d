// gl_replay.h - the GL table for passes that advance the show without drawing.
//
// A replayed pass runs the same callbacks as a drawn one, so the timeline,
// the random numbers, the particles and GL's own state (matrices, enables,
// blending, bound textures, current colour) move exactly as when it is drawn;
// only the calls that put pixels in the frame are left out: glClear,
// glBegin/glEnd and the vertices between them, glDrawArrays, glFinish and
// glReadPixels. Queries (glIsEnabled, glGetIntegerv) still get GL's answers.
#pragma once

// From here on the drawing entries of `gl` do nothing; the others stay.
void BeginGlReplay();
// The table as it was before BeginGlReplay.
void EndGlReplay();
bool GlReplaying();
