#pragma once
// What a tree builder draws on and what it draws: a buffer's block array with its index area and
// the blocks it may overwrite softly, and one tree's size and blocks.
#include <span>

#include "engine/map/voxel.h"

namespace tlm {

// Nodes outside the area or the array are left out, so a buffer that holds only part of a tree
// gets that part and nothing elsewhere. Leaves go only where `air` or `ignore` is.
struct Canvas {
  std::span<engine::content_t> data;
  engine::IndexArea area;
  engine::content_t air = engine::CONTENT_AIR, ignore = engine::CONTENT_IGNORE;
};

// The trunk's height and the crown's radius, then block ids: `extra` is the fruit (apple, banana)
// or the roots (mangrove), unused by the other builders.
struct TreeParts {
  int height = 0;
  double radius = 0;
  engine::content_t trunk = 0, leaves = 0, extra = engine::CONTENT_IGNORE;
};

}  // namespace tlm
