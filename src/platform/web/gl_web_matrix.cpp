// gl_web_matrix.cpp - the model-view and projection stacks and the GL/GLU
// matrix calls, in double like GLU; the product goes to the batch as floats.
#include <cmath>
#include <numbers>
#include <vector>

#include "gl_web.h"
#include "gl_web_calls.h"

namespace {

// Column-major, as GL keeps them.
struct Matrix {
  double m[16];
};

constexpr Matrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Each stack starts with one identity matrix; `product` caches projection x model-view in float,
// and WebTransform rebuilds it only when `productStale` is set.
struct Stacks {
  std::vector<Matrix> modelView{kIdentity};
  std::vector<Matrix> projection{kIdentity};
  float product[16];
  bool productStale = true;
};

Stacks stacks;

// Any mode other than GL_PROJECTION selects the model-view stack.
std::vector<Matrix>& Current() {
  return webGl.matrixMode == GL_PROJECTION ? stacks.projection : stacks.modelView;
}

// Returns a x b with both column-major: element (row, col) is the dot product of row `row` of a
// with column `col` of b.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
      r.m[col * 4 + row] = sum;
    }
  return r;
}

// Multiplies on the right as GL does, so the transform given last is the first applied to
// vertices.
void MultiplyCurrent(const Matrix& by) {
  Matrix& top = Current().back();
  top = Multiply(top, by);
  stacks.productStale = true;
}

}  // namespace

void ResetWebMatrices() { stacks = Stacks{}; }

const float* WebTransform() {
  if (stacks.productStale) {
    Matrix p = Multiply(stacks.projection.back(), stacks.modelView.back());
    for (int i = 0; i < 16; ++i) stacks.product[i] = static_cast<float>(p.m[i]);
    stacks.productStale = false;
  }
  return stacks.product;
}

void Web_glMatrixMode(GLenum mode) { webGl.matrixMode = mode; }

void Web_glLoadIdentity() {
  Current().back() = kIdentity;
  stacks.productStale = true;
}

// The top is unchanged, so the cached product stays valid.
void Web_glPushMatrix() { Current().push_back(Current().back()); }

void Web_glPopMatrix() {
  // The bottom matrix is never removed; a pop at depth one is ignored.
  if (Current().size() > 1) Current().pop_back();
  stacks.productStale = true;
}

void Web_glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  Matrix m = kIdentity;
  // Maps l..r to -1..1: with l 0 and r 640, x 0 gives -1 and x 640 gives 1.
  m.m[0] = 2 / (r - l);
  m.m[5] = 2 / (t - b);
  m.m[10] = -2 / (f - n);
  m.m[12] = -(r + l) / (r - l);
  m.m[13] = -(t + b) / (t - b);
  m.m[14] = -(f + n) / (f - n);
  MultiplyCurrent(m);
}

void Web_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  Matrix m = kIdentity;
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  MultiplyCurrent(m);
}

void Web_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  double length = std::sqrt(double{x} * x + double{y} * y + double{z} * z);
  // A zero axis leaves the matrix unchanged.
  if (length == 0) return;
  double ux = x / length, uy = y / length, uz = z / length;
  // The angle is in degrees; the matrix below is the rotation about the unit axis, stored column
  // by column.
  double a = angle * std::numbers::pi / 180;
  double c = std::cos(a), s = std::sin(a), k = 1 - c;
  Matrix m = kIdentity;
  m.m[0] = ux * ux * k + c;
  m.m[1] = uy * ux * k + uz * s;
  m.m[2] = ux * uz * k - uy * s;
  m.m[4] = ux * uy * k - uz * s;
  m.m[5] = uy * uy * k + c;
  m.m[6] = uy * uz * k + ux * s;
  m.m[8] = ux * uz * k + uy * s;
  m.m[9] = uy * uz * k - ux * s;
  m.m[10] = uz * uz * k + c;
  MultiplyCurrent(m);
}

void Web_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  double half = fovy / 2 * std::numbers::pi / 180;
  double depth = zFar - zNear;
  double sine = std::sin(half);
  // Degenerate inputs leave the matrix unchanged.
  if (depth == 0 || sine == 0 || aspect == 0) return;
  double cotangent = std::cos(half) / sine;
  Matrix m = {};
  m.m[0] = cotangent / aspect;
  m.m[5] = cotangent;
  m.m[10] = -(zFar + zNear) / depth;
  // Copies -z into w for the perspective divide; with fovy 90 the half angle is 45 degrees and the
  // cotangent is 1.
  m.m[11] = -1;
  m.m[14] = -2 * zNear * zFar / depth;
  MultiplyCurrent(m);
}

void Web_gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
                   GLdouble ux, GLdouble uy, GLdouble uz) {
  auto normalise = [](double v[3]) {
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
  };
  auto cross = [](const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  double forward[3] = {cx - ex, cy - ey, cz - ez};
  double up[3] = {ux, uy, uz};
  double side[3], upward[3];
  normalise(forward);
  // Side is forward x up, and upward is then recomputed as side x forward, so the three axes are
  // orthogonal even when the given up is not.
  cross(forward, up, side);
  normalise(side);
  cross(side, forward, upward);
  Matrix m = kIdentity;
  // The axes go in as rows, which makes this the inverse of the camera's rotation.
  for (int i = 0; i < 3; ++i) {
    m.m[i * 4 + 0] = side[i];
    m.m[i * 4 + 1] = upward[i];
    m.m[i * 4 + 2] = -forward[i];
  }
  MultiplyCurrent(m);
  Matrix move = kIdentity;
  move.m[12] = -ex;
  move.m[13] = -ey;
  move.m[14] = -ez;
  // The move to the eye is multiplied last, so it applies to vertices before the rotation.
  MultiplyCurrent(move);
}
