// gl_draw.h - the drawing steps every layer shares, on the GL table: the
// textured quad and the set-up of an overlay drawn flat over the frame. They
// live here, below the engine and the scenes, so that the GL warm-up draws
// the very quad the show draws.
#pragma once

// The planes a textured quad may lie in: x-y, or z-y with z in x's place.
enum QuadPlane { kPlaneXY, kPlaneZY };

struct TexturedQuad {
  float left, bottom, right, top;  // its edges: x (z in the z-y plane) and y
  float depth;                     // z (x in the z-y plane)
  float tBottom, tTop;             // texture t along the lower and upper edge; s runs 0 to 1
  QuadPlane plane;
};

// Inside an open GL_QUADS batch: the corners lower left, lower right, upper
// right, upper left, each a glTexCoord2f then a glVertex3f.
void PutTexturedQuad(const TexturedQuad& quad);
// The square of half-side s centred on the origin with the texture upright
// (t 1 along the lower edge, 0 along the upper).
void PutTexturedSquare(float s, QuadPlane plane = kPlaneXY);

// An orthographic projection over the whole window.
struct OverlaySpace {
  double left, right, bottom, top, zNear, zFar;  // as glOrtho takes them
  // Push the caller's model-view and give it back at the end; otherwise the
  // overlay leaves an identity model-view behind.
  bool keepModelView;
};

// Pushes every GL attribute and the projection, then loads the space and an
// identity model-view; GL_MODELVIEW is current.
void BeginOverlay(const OverlaySpace& space);
// Gives back what BeginOverlay pushed; GL_MODELVIEW is current.
void EndOverlay(const OverlaySpace& space);
