#pragma once
// Voxel buffers: a box of the map copied into flat arrays for bulk work (chunk generation, tree
// growers), with its index area.
//
// Index order: x fastest, then y, then z. For a box from min to max,
//   index(x, y, z) = (z - min.z) * zstride + (y - min.y) * ystride + (x - min.x),
//   ystride = extent.x, zstride = extent.x * extent.y,
// so the node above index i is i + ystride.
#include <cstdint>
#include <vector>

#include "engine/content/defs.h"

namespace engine {

class Map;
struct MapBlock;

// The blocks of a box of block positions, looked up in the map once. Copying between them and a
// buffer then needs no access to the map itself, so threads working on boxes that share no block
// can copy side by side (the map is only touched, under the caller's lock, to fetch and to create).
class BlockSet {
 public:
  void fetch(Map& map, Pos blo, Pos bhi);  // null where the map holds no block
  MapBlock* get(Pos bpos) const;
  void put(Pos bpos, MapBlock* b);

 private:
  Pos lo_{0, 0, 0}, hi_{-1, -1, -1};
  std::vector<MapBlock*> blocks_;
};

struct IndexArea {
  Pos min{0, 0, 0}, max{-1, -1, -1};
  IndexArea() = default;
  IndexArea(Pos a, Pos b) : min(a), max(b) {}
  Pos extent() const { return {max.x - min.x + 1, max.y - min.y + 1, max.z - min.z + 1}; }
  int ystride() const { return max.x - min.x + 1; }
  int zstride() const { return (max.x - min.x + 1) * (max.y - min.y + 1); }
  int64_t volume() const {
    Pos e = extent();
    return e.x <= 0 || e.y <= 0 || e.z <= 0 ? 0 : (int64_t)e.x * e.y * e.z;
  }
  bool contains(Pos p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  bool contains(int64_t i) const { return i >= 0 && i < volume(); }
  int64_t index(int x, int y, int z) const {
    return (int64_t)(z - min.z) * zstride() + (int64_t)(y - min.y) * ystride() + (x - min.x);
  }
  int64_t index(Pos p) const { return index(p.x, p.y, p.z); }
  Pos position(int64_t i) const {
    int zs = zstride(), ys = ystride();
    int z = (int)(i / zs);
    int64_t r = i - (int64_t)z * zs;
    int y = (int)(r / ys);
    int x = (int)(r - (int64_t)y * ys);
    return {min.x + x, min.y + y, min.z + z};
  }
};

class VoxelBuffer {
 public:
  VoxelBuffer() = default;
  // A buffer over `area` filled with `fill` (param1 and param2 zero).
  explicit VoxelBuffer(IndexArea area, content_t fill = CONTENT_IGNORE);
  // The same on this buffer, keeping its storage (a buffer reset again and again allocates once).
  void reset(IndexArea area, content_t fill = CONTENT_IGNORE);

  // Reads the box p1..p2 (any corner order) from the map, widened to whole 16^3 blocks; "ignore"
  // where nothing is loaded. Returns the box actually read.
  IndexArea read_from_map(Map& map, Pos p1, Pos p2);
  // Writes every node that is not "ignore" and differs from the map back into the map (creating
  // blocks that do not exist yet as not generated, filled with "ignore"), with no node callbacks.
  // Metadata and timers of nodes whose content changed are cleared; only blocks that changed are
  // marked for storing. Returns the number of nodes written.
  int64_t write_to_map(Map& map) const;
  // The same through a block set that covers the buffer (read_from_blocks of a set fetched for it):
  // `create` makes a missing block in the map (and the set takes it), the rest touches only the
  // set's blocks.
  IndexArea read_from_blocks(const BlockSet& set, Pos p1, Pos p2);
  using CreateBlock = MapBlock* (*)(void* ctx, Pos bpos);
  // With `clip`, only the nodes inside it are written.
  int64_t write_to_blocks(BlockSet& set, CreateBlock create, void* ctx, const IndexArea* clip = nullptr) const;
  // Reads the set's generated blocks of the buffer's own area that lie outside `inner` (a box
  // of whole blocks); the rest of the buffer is left as it is, the margin "ignore" where the set
  // holds no generated block.
  void read_margin_from_blocks(const BlockSet& set, const IndexArea& inner);

  const IndexArea& area() const { return area_; }
  std::vector<content_t> data;    // content ids
  std::vector<uint8_t> param1;    // light: day in the low 4 bits, night in the high 4 bits
  std::vector<uint8_t> param2;

  Node get_node(Pos p) const;  // "ignore" outside the area
  void set_node(Pos p, Node n);  // ignored outside the area

  // Indexes of nodes whose write must land even where a neighbouring chunk's own content is solid
  // (see mapgen.h, spills), while `track_forced` says someone keeps track (marking does nothing
  // otherwise). Forced writes are few: a list, not a mask of the whole buffer.
  bool track_forced = false;
  std::vector<uint32_t> forced;
  void mark_forced(size_t i) {
    if (track_forced) forced.push_back((uint32_t)i);
  }
  void set_node_forced(Pos p, Node n);  // set_node, marked forced

 private:
  IndexArea area_;
};

}  // namespace engine
