#include "engine/map/voxel.h"

#include <algorithm>

#include "engine/map/map.h"

namespace engine {

VoxelManip::VoxelManip(VoxelArea area, content_t fill) : area_(area) {
  size_t n = (size_t)area.volume();
  data.assign(n, fill);
  param1.assign(n, 0);
  param2.assign(n, 0);
}

VoxelArea VoxelManip::read_from_map(Map& map, Pos p1, Pos p2) {
  Pos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  Pos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  Pos blo = block_of(lo), bhi = block_of(hi);
  VoxelArea area(block_origin(blo), block_origin(bhi) + Pos{15, 15, 15});
  *this = VoxelManip(area, CONTENT_IGNORE);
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

int64_t VoxelManip::write_to_map(Map& map) const {
  if (area_.volume() == 0) return 0;
  Pos blo = block_of(area_.min), bhi = block_of(area_.max);
  int64_t written = 0;
  for (int bz = blo.z; bz <= bhi.z; ++bz)
    for (int by = blo.y; by <= bhi.y; ++by)
      for (int bx = blo.x; bx <= bhi.x; ++bx) {
        Pos bpos{bx, by, bz};
        Pos o = block_origin(bpos);
        MapBlock* b = nullptr;
        for (int z = 0; z < 16; ++z) {
          int wz = o.z + z;
          if (wz < area_.min.z || wz > area_.max.z) continue;
          for (int y = 0; y < 16; ++y) {
            int wy = o.y + y;
            if (wy < area_.min.y || wy > area_.max.y) continue;
            for (int x = 0; x < 16; ++x) {
              int wx = o.x + x;
              if (wx < area_.min.x || wx > area_.max.x) continue;
              size_t vi = (size_t)area_.index(wx, wy, wz);
              content_t c = data[vi];
              if (c == CONTENT_IGNORE) continue;
              if (!b) {
                b = map.get_block(bpos);
                if (!b) {
                  b = map.create_block(bpos);
                  b->nodes.fill(Node(CONTENT_IGNORE));
                  b->generated = false;
                }
              }
              int bi = block_index({x, y, z});
              Node n(c, param1[vi], param2[vi]);
              Node& slot = b->nodes[(size_t)bi];
              if (slot.content != c) b->meta.erase(bi);
              slot = n;
              ++written;
            }
          }
        }
        if (b) b->mark_changed();
      }
  return written;
}

Node VoxelManip::get_node(Pos p) const {
  if (!area_.contains(p)) return Node(CONTENT_IGNORE);
  size_t i = (size_t)area_.index(p);
  return Node(data[i], param1[i], param2[i]);
}

void VoxelManip::set_node(Pos p, Node n) {
  if (!area_.contains(p)) return;
  size_t i = (size_t)area_.index(p);
  data[i] = n.content;
  param1[i] = n.param1;
  param2[i] = n.param2;
}

}  // namespace engine
