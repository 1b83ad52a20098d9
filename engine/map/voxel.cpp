#include "engine/map/voxel.h"

#include <algorithm>

#include "engine/map/map.h"

namespace engine {

VoxelBuffer::VoxelBuffer(IndexArea area, content_t fill) : area_(area) {
  size_t n = (size_t)area.volume();
  data.assign(n, fill);
  param1.assign(n, 0);
  param2.assign(n, 0);
}

IndexArea VoxelBuffer::read_from_map(Map& map, Pos p1, Pos p2) {
  Pos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  Pos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  Pos blo = block_of(lo), bhi = block_of(hi);
  IndexArea area(block_origin(blo), block_origin(bhi) + Pos{15, 15, 15});
  *this = VoxelBuffer(area, CONTENT_IGNORE);
  for (int bz = blo.z; bz <= bhi.z; ++bz)
    for (int by = blo.y; by <= bhi.y; ++by)
      for (int bx = blo.x; bx <= bhi.x; ++bx) {
        MapBlock* b = map.get_block({bx, by, bz});
        if (!b) continue;
        Pos o = block_origin({bx, by, bz});
        for (int z = 0; z < 16; ++z)
          for (int y = 0; y < 16; ++y) {
            int64_t vi = area.index(o.x, o.y + y, o.z + z);
            const Node* src = &b->nodes[(size_t)block_index({0, y, z})];
            for (int x = 0; x < 16; ++x) {
              data[(size_t)(vi + x)] = src[x].content;
              param1[(size_t)(vi + x)] = src[x].param1;
              param2[(size_t)(vi + x)] = src[x].param2;
            }
          }
      }
  return area;
}

int64_t VoxelBuffer::write_to_map(Map& map) const {
  const IndexArea& a = area_;
  if (a.volume() == 0) return 0;
  Pos blo = block_of(a.min), bhi = block_of(a.max);
  int64_t written = 0;
  for (int bz = blo.z; bz <= bhi.z; ++bz)
    for (int by = blo.y; by <= bhi.y; ++by)
      for (int bx = blo.x; bx <= bhi.x; ++bx) {
        Pos bpos{bx, by, bz};
        Pos o = block_origin(bpos);
        Pos lo{std::max(o.x, a.min.x), std::max(o.y, a.min.y), std::max(o.z, a.min.z)};
        Pos hi{std::min(o.x + 15, a.max.x), std::min(o.y + 15, a.max.y), std::min(o.z + 15, a.max.z)};
        MapBlock* b = map.get_block(bpos);
        bool changed = false;
        const int n = hi.x - lo.x + 1;
        for (int z = lo.z; z <= hi.z; ++z)
          for (int y = lo.y; y <= hi.y; ++y) {
            size_t vi = (size_t)a.index(lo.x, y, z);
            int bi = block_index({lo.x - o.x, y - o.y, z - o.z});
            const content_t* d = &data[vi];
            const uint8_t* p1 = &param1[vi];
            const uint8_t* p2 = &param2[vi];
            if (!b) {
              bool any = false;
              for (int i = 0; i < n; ++i) any |= d[i] != CONTENT_IGNORE;
              if (!any) continue;
              b = map.create_block(bpos);
              if (!b) continue;  // a damaged block stays as it is stored
              b->nodes.fill(Node(CONTENT_IGNORE));
              b->generated = false;
            }
            Node* slots = &b->nodes[(size_t)bi];
            // Most rows of a margin are unchanged: compare without branching first.
            unsigned diff = 0;
            for (int i = 0; i < n; ++i)
              diff |= (unsigned)(d[i] != CONTENT_IGNORE) &
                      ((unsigned)(slots[i].content != d[i]) | (unsigned)(slots[i].param1 != p1[i]) |
                       (unsigned)(slots[i].param2 != p2[i]));
            if (!diff) continue;
            const bool has_extras = !b->meta.empty() || !b->timers.empty();
            for (int i = 0; i < n; ++i) {
              if (d[i] == CONTENT_IGNORE) continue;
              Node node(d[i], p1[i], p2[i]);
              if (slots[i] == node) continue;
              if (has_extras && slots[i].content != node.content) {
                b->meta.erase(bi + i);
                b->timers.erase(bi + i);
              }
              slots[i] = node;
              changed = true;
              ++written;
            }
          }
        if (changed) b->mark_changed();
      }
  return written;
}

Node VoxelBuffer::get_node(Pos p) const {
  if (!area_.contains(p)) return Node(CONTENT_IGNORE);
  size_t i = (size_t)area_.index(p);
  return Node(data[i], param1[i], param2[i]);
}

void VoxelBuffer::set_node(Pos p, Node n) {
  if (!area_.contains(p)) return;
  size_t i = (size_t)area_.index(p);
  data[i] = n.content;
  param1[i] = n.param1;
  param2[i] = n.param2;
}

}  // namespace engine
