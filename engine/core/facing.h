#pragma once
// Horizontal facings of facing nodes (param2): 0 toward +z, 1 toward +x, 2 toward -z, 3 toward -x.
#include <cmath>

#include "engine/core/pos.h"

namespace engine {

// The horizontal facing nearest to a direction; y is ignored. An exact tie between the x and z
// parts goes to the z axis, so a direction with no horizontal part gives 0.
inline int dir_to_facedir(Vec3 d) {
  if (std::abs(d.x) > std::abs(d.z)) return d.x < 0 ? 3 : 1;
  return d.z < 0 ? 2 : 0;
}

// The horizontal facing a yaw looks toward (yaw 0 looks toward +z; the horizontal look
// direction is (-sin yaw, 0, cos yaw)). Unlike the full look direction it stays defined when
// the pitch is straight up or down.
inline int yaw_to_facedir(double yaw) { return dir_to_facedir({-std::sin(yaw), 0, std::cos(yaw)}); }

// The one-block step toward a horizontal facing. Only the rotation about the vertical axis
// (param2 mod 4) of a 24-way facing counts.
inline Pos facedir_to_dir(int facedir) {
  constexpr Pos dirs[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
  return dirs[floor_mod(facedir, 4)];
}

}  // namespace engine
