/*
 * Finds nodes in a box by turning each filter into a table indexed by content id, then merging the
 * tables into one bit mask per id. The walk fetches the touched blocks up front and reads nodes in
 * runs along x inside one block, so a node costs one mask lookup however many filters there are.
 * The single-filter and nearest-node searches both go through that walk.
 */
#include "engine/map/area_search.h"

#include <algorithm>
#include <climits>

namespace engine {

const std::vector<uint8_t>& NodeFilter::table(const Registry& reg) const {
  // The size is compared too, so a different count of ids forces a rebuild even under the same
  // generation.
  if (reg_ == &reg && generation_ == reg.generation() && table_.size() == reg.content_count()) return table_;
  const size_t n = reg.content_count();
  table_.assign(n, 0);
  for (const std::string& name : names_) {
    if (name.rfind("group:", 0) == 0) {
      const std::string g = name.substr(6);
      for (size_t id = 0; id < n; ++id) {
        const NodeDef& d = reg.node((content_t)id);
        if (!d.unknown && get_group(d.groups, g) != 0) table_[id] = 1;
      }
    } else if (name == "ignore") {
      table_[CONTENT_IGNORE] = 1;
    } else if (auto id = reg.content_id(name)) {
      // A name that is not registered sets nothing; a rebuild under a later generation can pick it
      // up.
      table_[*id] = 1;
    }
  }
  reg_ = &reg;
  generation_ = reg.generation();
  return table_;
}

std::vector<std::vector<Pos>> find_nodes_in_area(Map& map, Pos a, Pos b, const std::vector<const NodeFilter*>& filters) {
  const Pos lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
  const Pos hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
  std::vector<std::vector<Pos>> out(filters.size());
  const Registry& reg = map.registry();
  // One table of every filter's bit per id: a node is tested once for all of them.
  const size_t n = reg.content_count();
  std::vector<uint32_t> bits(n, 0);
  for (size_t f = 0; f < filters.size() && f < 32; ++f) {
    const auto& t = filters[f]->table(reg);
    for (size_t id = 0; id < n && id < t.size(); ++id)
      if (t[id]) bits[id] |= 1u << f;
  }
  // The blocks the box touches, looked up once each.
  const Pos blo = block_of(lo), bhi = block_of(hi);
  // Both ends count: x from -1 to 16 touches blocks -1, 0 and 1, so bn.x is 3.
  const Pos bn = bhi - blo + Pos{1, 1, 1};
  std::vector<MapBlock*> blocks((size_t)bn.x * bn.y * bn.z);
  bool any = false;
  for (int bz = 0; bz < bn.z; ++bz)
    for (int by = 0; by < bn.y; ++by)
      for (int bx = 0; bx < bn.x; ++bx) {
        MapBlock* blk = map.get_block(blo + Pos{bx, by, bz});
        blocks[((size_t)bz * bn.y + by) * bn.x + bx] = blk;
        any = any || blk;
      }
  if (!any) return out;
  for (int z = lo.z; z <= hi.z; ++z) {
    // Floor division keeps negatives right: z = -1 is block -1, offset 15.
    const int bz = floor_div(z, 16) - blo.z, rz = floor_mod(z, 16);
    for (int y = lo.y; y <= hi.y; ++y) {
      const int by = floor_div(y, 16) - blo.y, ry = floor_mod(y, 16);
      MapBlock* const* row = &blocks[((size_t)bz * bn.y + by) * bn.x];
      for (int x = lo.x; x <= hi.x;) {
        const int bx = floor_div(x, 16) - blo.x;
        // For x from -1 to 16 the runs are -1 alone, 0 to 15, and 16 alone.
        const int run_end = std::min(hi.x, (bx + blo.x) * 16 + 15);
        MapBlock* blk = row[bx];
        if (!blk) {
          x = run_end + 1;
          continue;
        }
        // Advancing i with x relies on block_index placing x neighbours side by side.
        const Node* nodes = &blk->nodes[(size_t)block_index({floor_mod(x, 16), ry, rz})];
        for (int i = 0; x <= run_end; ++x, ++i) {
          const content_t c = nodes[i].content;
          uint32_t m = c < n ? bits[c] : 0;
          while (m) {
            const int f = __builtin_ctz(m);
            out[(size_t)f].push_back({x, y, z});
            // Clears the lowest set bit: mask 0b101 appends to list 0, then to list 2.
            m &= m - 1;
          }
        }
      }
    }
  }
  return out;
}

std::vector<Pos> find_nodes_in_area(Map& map, Pos a, Pos b, const NodeFilter& filter) {
  return std::move(find_nodes_in_area(map, a, b, std::vector<const NodeFilter*>{&filter})[0]);
}

std::optional<Pos> find_node_near(Map& map, Pos c, int radius, const NodeFilter& filter) {
  std::optional<Pos> best;
  long best_d = LONG_MAX;
  for (Pos p : find_nodes_in_area(map, c - Pos{radius, radius, radius}, c + Pos{radius, radius, radius}, filter)) {
    const Pos d = p - c;
    const long dist = (long)d.x * d.x + (long)d.y * d.y + (long)d.z * d.z;
    // Strictly less keeps the first of equally near nodes. The cube's corners count, so radius 1
    // can return a node at squared distance 3.
    if (dist < best_d) {
      best_d = dist;
      best = p;
    }
  }
  return best;
}

}  // namespace engine
