// vec3.h - the three-double vector of positions, directions and view points.
#pragma once

struct emkVec3 {
  double x, y, z;
};
