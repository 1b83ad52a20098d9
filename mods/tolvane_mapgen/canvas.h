#pragma once
// What a tree builder draws on and what it draws: a buffer's block array with its index area and
// the blocks it may overwrite softly, and one tree's size and blocks.
#include <cstdint>
#include <optional>
#include <span>

#include "engine/map/voxel.h"

namespace tlm {

// The nodes a chunk generator owns: its chunk, without the margin.
struct ChunkBox {
  engine::Pos min, max;
  bool contains(int64_t x, int64_t y, int64_t z) const {
    return x >= min.x && x <= max.x && y >= min.y && y <= max.y && z >= min.z && z <= max.z;
  }
};

// Nodes outside the area or the array are left out, so a buffer that holds only part of a tree
// gets that part and nothing elsewhere. Leaves go only where `air` or `ignore` is.
struct Canvas {
  std::span<engine::content_t> data;
  engine::IndexArea area;
  engine::content_t air = engine::CONTENT_AIR, ignore = engine::CONTENT_IGNORE;
  // In a chunk being generated, its own nodes. What the margin holds depends on which
  // neighbours were generated before, so no decision or draw may read it: outside `own` every
  // node reads as `ignore` (nothing generated), and a write there still spares what is not air
  // or ignore. Without it (a grower's buffer) the whole area is read as it is.
  std::optional<ChunkBox> own = std::nullopt;
  bool owns(int64_t x, int64_t y, int64_t z) const { return !own || own->contains(x, y, z); }
  engine::content_t seen(int64_t x, int64_t y, int64_t z, engine::content_t actual) const {
    return owns(x, y, z) ? actual : ignore;
  }
};

// The trunk's height and the crown's radius, then block ids: `extra` is the fruit (apple, banana)
// or the roots (mangrove), unused by the other builders.
struct TreeParts {
  int height = 0;
  double radius = 0;
  engine::content_t trunk = 0, leaves = 0, extra = engine::CONTENT_IGNORE;
};

}  // namespace tlm
