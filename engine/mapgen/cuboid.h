#pragma once
// A box of whole positions given by two corners in any order, for the buffer services.
#include <algorithm>

#include "engine/map/voxel.h"

namespace engine {

struct Cuboid {
  Pos lo, hi;
  Cuboid(Pos a, Pos b)
      : lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
        hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)} {}
  bool empty() const { return lo.x > hi.x || lo.y > hi.y || lo.z > hi.z; }
  Pos size() const { return {hi.x - lo.x + 1, hi.y - lo.y + 1, hi.z - lo.z + 1}; }
  bool contains(Pos p) const {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // The part inside the buffer's area (empty() when they do not meet).
  Cuboid clipped(const IndexArea& a) const {
    Cuboid c = *this;
    c.lo = {std::max(lo.x, a.min.x), std::max(lo.y, a.min.y), std::max(lo.z, a.min.z)};
    c.hi = {std::min(hi.x, a.max.x), std::min(hi.y, a.max.y), std::min(hi.z, a.max.z)};
    return c;
  }
};

}  // namespace engine
