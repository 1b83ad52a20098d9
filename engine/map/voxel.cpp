/*
 * Copies boxes of nodes between the map's 16x16x16 blocks and flat arrays, one array each for
 * content, param1 and param2. Reads widen the box to whole blocks and fill it with "ignore" first,
 * so what no block supplies stays unknown; writes skip "ignore", so unknown nodes never overwrite
 * known ones. A BlockSet is fetched from the map once and the copying then works on its block
 * pointers, with the create callback as the way back to the map. On a thread where
 * Map::thread_view() is set, read_from_map and write_to_map work on that view's buffer instead.
 * Positions become array offsets through area_, so it must change together with the three arrays.
 */
#include "engine/map/voxel.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/map/map.h"
#include "engine/map/mapblock.h"

namespace engine {

// write_to_blocks compares and copies a node as one word: content in the low half, then param1
// and param2.
static_assert(sizeof(Node) == 4 && std::endian::native == std::endian::little);

VoxelBuffer::VoxelBuffer(IndexArea area, content_t fill) : area_(area) {
  size_t n = (size_t)area.volume();
  data.assign(n, fill);
  param1.assign(n, 0);
  param2.assign(n, 0);
}

void VoxelBuffer::reset(IndexArea area, content_t fill) {
  area_ = area;
  const size_t n = (size_t)area.volume();
  data.assign(n, fill);
  param1.assign(n, 0);
  param2.assign(n, 0);
}

// Both corners are inclusive, and the box must be set before the loop because put computes its
// offsets from lo_ and hi_. The set holds plain pointers and deletes nothing, so it is usable only
// while the blocks stay where they are.
void BlockSet::fetch(Map& map, Pos blo, Pos bhi) {
  lo_ = blo;
  hi_ = bhi;
  const Pos e = bhi - blo + Pos{1, 1, 1};
  blocks_.assign((size_t)e.x * e.y * e.z, nullptr);
  for (int z = blo.z; z <= bhi.z; ++z)
    for (int y = blo.y; y <= bhi.y; ++y)
      for (int x = blo.x; x <= bhi.x; ++x) put({x, y, z}, map.get_block({x, y, z}));
}

// Null has two meanings here: the position lies outside the fetched box, or the box holds no block
// there. Callers treat both as a missing block.
MapBlock* BlockSet::get(Pos b) const {
  if (b.x < lo_.x || b.y < lo_.y || b.z < lo_.z || b.x > hi_.x || b.y > hi_.y || b.z > hi_.z) return nullptr;
  const Pos e = hi_ - lo_ + Pos{1, 1, 1};
  return blocks_[((size_t)(b.z - lo_.z) * e.y + (b.y - lo_.y)) * e.x + (b.x - lo_.x)];
}

// Unlike get, this does not check the position. It must lie inside the box given to fetch, or the
// offset points to a wrong slot or past the end.
void BlockSet::put(Pos b, MapBlock* block) {
  const Pos e = hi_ - lo_ + Pos{1, 1, 1};
  blocks_[((size_t)(b.z - lo_.z) * e.y + (b.y - lo_.y)) * e.x + (b.x - lo_.x)] = block;
}

IndexArea VoxelBuffer::read_from_map(Map& map, Pos p1, Pos p2) {
  Pos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  Pos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  if (ChunkView* v = Map::thread_view()) {
    // A generating thread reads its chunk's buffer, never the map.
    IndexArea area(block_origin(block_of(lo)), block_origin(block_of(hi)) + Pos{15, 15, 15});
    const IndexArea& va = v->vm->area();
    // Both corners inside means the whole box is inside. The corner passed on is one that lies
    // outside; the copy below is clipped to the overlap in any case.
    if (!va.contains(area.min) || !va.contains(area.max)) v->refuse("a read", va.contains(area.min) ? area.max : area.min);
    // When the view's buffer is the one being read into, source and target are the same. The
    // assigns below would wipe the nodes that are about to be copied, so the contents stay and the
    // full area is returned.
    if (v->vm == this) return area_;
    area_ = area;
    const size_t n = (size_t)area.volume();
    data.assign(n, CONTENT_IGNORE);
    param1.assign(n, 0);
    param2.assign(n, 0);
    for (int z = std::max(area.min.z, va.min.z); z <= std::min(area.max.z, va.max.z); ++z)
      for (int y = std::max(area.min.y, va.min.y); y <= std::min(area.max.y, va.max.y); ++y) {
        const int x0 = std::max(area.min.x, va.min.x), x1 = std::min(area.max.x, va.max.x);
        if (x1 < x0) continue;
        // Since x runs fastest in both areas, a row of k nodes is contiguous in each, and one
        // offset per side is enough.
        const size_t si = (size_t)va.index(x0, y, z), di = (size_t)area.index(x0, y, z), k = (size_t)(x1 - x0 + 1);
        std::copy_n(&v->vm->data[si], k, &data[di]);
        std::copy_n(&v->vm->param1[si], k, &param1[di]);
        std::copy_n(&v->vm->param2[si], k, &param2[di]);
      }
    return area;
  }
  BlockSet set;
  set.fetch(map, block_of(lo), block_of(hi));
  return read_from_blocks(set, lo, hi);
}

IndexArea VoxelBuffer::read_from_blocks(const BlockSet& set, Pos p1, Pos p2) {
  Pos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  Pos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  Pos blo = block_of(lo), bhi = block_of(hi);
  // The area covers every node of the blocks touched. With x from 5 to 20 the blocks are 0 and 1,
  // so the area runs from 0 to 31. The loops below rely on this: each block fits completely and
  // needs no clipping.
  IndexArea area(block_origin(blo), block_origin(bhi) + Pos{15, 15, 15});
  // assign keeps the arrays' storage, so a buffer read again and again allocates once.
  area_ = area;
  const size_t n = (size_t)area.volume();
  data.assign(n, CONTENT_IGNORE);
  param1.assign(n, 0);
  param2.assign(n, 0);
  for (int bz = blo.z; bz <= bhi.z; ++bz)
    for (int by = blo.y; by <= bhi.y; ++by)
      for (int bx = blo.x; bx <= bhi.x; ++bx) {
        MapBlock* b = set.get({bx, by, bz});
        // The nodes of a missing block keep the "ignore" and zero params assigned above.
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
  if (area_.volume() == 0) return 0;
  if (ChunkView* v = Map::thread_view()) {
    // A generating thread writes into its chunk's buffer, never into the map.
    if (v->vm == this) return 0;
    int64_t written = 0;
    for (int64_t i = 0; i < area_.volume(); ++i) {
      if (data[(size_t)i] == CONTENT_IGNORE) continue;
      const Pos p = area_.position(i);
      // Nodes outside the chunk's buffer are reported one at a time and left out of the count,
      // while the rest of the box is still written.
      if (!v->vm->area().contains(p)) {
        v->refuse("a write", p);
        continue;
      }
      v->vm->set_node(p, Node(data[(size_t)i], param1[(size_t)i], param2[(size_t)i]));
      ++written;
    }
    return written;
  }
  BlockSet set;
  set.fetch(map, block_of(area_.min), block_of(area_.max));
  // CreateBlock is a plain function pointer, so the lambda cannot capture the map; it travels
  // through ctx instead.
  return write_to_blocks(
      set, [](void* m, Pos bpos) { return static_cast<Map*>(m)->create_block(bpos); }, &map);
}

int64_t VoxelBuffer::write_to_blocks(BlockSet& set, CreateBlock create, void* ctx, const IndexArea* clip) const {
  const IndexArea& a = area_;
  if (a.volume() == 0) return 0;
  Pos blo = block_of(a.min), bhi = block_of(a.max);
  // Narrowing the block range first avoids visiting blocks the clip cannot reach. The nodes are
  // still clipped in each block below.
  if (clip) {
    blo = {std::max(blo.x, block_of(clip->min).x), std::max(blo.y, block_of(clip->min).y),
           std::max(blo.z, block_of(clip->min).z)};
    bhi = {std::min(bhi.x, block_of(clip->max).x), std::min(bhi.y, block_of(clip->max).y),
           std::min(bhi.z, block_of(clip->max).z)};
  }
  int64_t written = 0;
  for (int bz = blo.z; bz <= bhi.z; ++bz)
    for (int by = blo.y; by <= bhi.y; ++by)
      for (int bx = blo.x; bx <= bhi.x; ++bx) {
        Pos bpos{bx, by, bz};
        Pos o = block_origin(bpos);
        // lo and hi are the inclusive world corners of what this block shares with the area. For
        // an area with x from 10 to 40, block 0 gives 10 to 15 and block 1 gives 16 to 31.
        Pos lo{std::max(o.x, a.min.x), std::max(o.y, a.min.y), std::max(o.z, a.min.z)};
        Pos hi{std::min(o.x + 15, a.max.x), std::min(o.y + 15, a.max.y), std::min(o.z + 15, a.max.z)};
        if (clip) {
          lo = {std::max(lo.x, clip->min.x), std::max(lo.y, clip->min.y), std::max(lo.z, clip->min.z)};
          hi = {std::min(hi.x, clip->max.x), std::min(hi.y, clip->max.y), std::min(hi.z, clip->max.z)};
          // Area and clip can touch the same block without meeting. With an area of x 0 to 5 and a
          // clip of 10 to 15, lo.x is 10 and hi.x is 5; n would be -4 and turn into a huge size in
          // memcmp.
          if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) continue;
        }
        MapBlock* b = set.get(bpos);
        bool changed = false;
        const int n = hi.x - lo.x + 1;
        for (int z = lo.z; z <= hi.z; ++z)
          for (int y = lo.y; y <= hi.y; ++y) {
            size_t vi = (size_t)a.index(lo.x, y, z);
            int bi = block_index({lo.x - o.x, y - o.y, z - o.z});
            const content_t* d = &data[vi];
            const uint8_t* p1 = &param1[vi];
            const uint8_t* p2 = &param2[vi];
            // A missing block is created at the first row that holds a known node, so a buffer
            // part that is all "ignore" adds no block to the map.
            if (!b) {
              bool any = false;
              for (int i = 0; i < n; ++i) any |= d[i] != CONTENT_IGNORE;
              if (!any) continue;
              b = create(ctx, bpos);
              if (!b) continue;  // a damaged block stays as it is stored
              // The new block starts out unknown and not generated, because this write may cover
              // just part of it. Putting it in the set lets later reads and writes through the
              // same set find it.
              b->nodes.fill(Node(CONTENT_IGNORE));
              b->generated = false;
              set.put(bpos, b);
            }
            Node* slots = &b->nodes[(size_t)bi];
            // Nodes compared and copied as whole 32-bit words (content, param1, param2), a row
            // (at most 16) made first in loops without branches, which the compiler vectorises.
            uint32_t words[16];
            unsigned holes = 0;
            for (int i = 0; i < n; ++i) {
              // The word must match Node's layout in memory. Content 5 with param1 0x0F and param2
              // 2 gives 0x020F0005.
              words[i] = (uint32_t)d[i] | (uint32_t)p1[i] << 16 | (uint32_t)p2[i] << 24;
              holes |= (unsigned)(d[i] == CONTENT_IGNORE);
            }
            const bool has_extras = !b->meta.empty() || !b->timers.empty();
            if (!holes) {
              // Most rows are unchanged (the margin, air over air).
              if (std::memcmp(slots, words, (size_t)n * sizeof(uint32_t)) == 0) continue;
              if (!has_extras) {
                // A whole row of known nodes into a block without metadata: copy it as it is.
                int64_t row_written = 0;
                // The differing nodes must be counted before the memcpy, since afterwards slots
                // and words are equal.
                for (int i = 0; i < n; ++i) row_written += std::bit_cast<uint32_t>(slots[i]) != words[i];
                std::memcpy(slots, words, (size_t)n * sizeof(uint32_t));
                written += row_written;
                changed = true;
                continue;
              }
            } else {
              unsigned diff = 0;
              for (int i = 0; i < n; ++i)
                diff |= (unsigned)(d[i] != CONTENT_IGNORE) & (unsigned)(std::bit_cast<uint32_t>(slots[i]) != words[i]);
              if (!diff) continue;
            }
            // Rows get here when they differ and either have holes or belong to a block with
            // metadata or timers, so each node has to be decided on its own.
            for (int i = 0; i < n; ++i) {
              if (d[i] == CONTENT_IGNORE) continue;
              Node node(d[i], p1[i], p2[i]);
              if (slots[i] == node) continue;
              // Metadata and timers belong to the content, so a change of param1 or param2 alone
              // keeps them. They are keyed by the node's index in the block, here bi + i.
              if (has_extras && slots[i].content != node.content) {
                b->meta.erase(bi + i);
                b->timers.erase(bi + i);
              }
              slots[i] = node;
              changed = true;
              ++written;
            }
          }
        // One mark covers all rows of the block. If no block exists, changed is still false and b
        // is not dereferenced.
        if (changed) b->mark_changed();
      }
  return written;
}

// The arrays must already fit area_, which has to consist of whole blocks, because full rows of 16
// are written without clipping.
void VoxelBuffer::read_margin_from_blocks(const BlockSet& set, const IndexArea& inner) {
  const IndexArea& area = area_;
  const Pos blo = block_of(area.min), bhi = block_of(area.max);
  for (int bz = blo.z; bz <= bhi.z; ++bz)
    for (int by = blo.y; by <= bhi.y; ++by)
      for (int bx = blo.x; bx <= bhi.x; ++bx) {
        const Pos o = block_origin({bx, by, bz});
        // Testing the origin alone is enough because inner is made of whole blocks: a block is
        // either fully inside or fully outside.
        if (inner.contains(o)) continue;
        MapBlock* b = set.get({bx, by, bz});
        const bool known = b && b->generated;
        for (int z = 0; z < 16; ++z)
          for (int y = 0; y < 16; ++y) {
            const size_t vi = (size_t)area.index(o.x, o.y + y, o.z + z);
            if (!known) {
              // Nothing clears the buffer beforehand in this method, so an unknown block must
              // overwrite whatever an earlier read left here.
              std::fill_n(&data[vi], 16, CONTENT_IGNORE);
              std::fill_n(&param1[vi], 16, 0);
              std::fill_n(&param2[vi], 16, 0);
              continue;
            }
            const Node* src = &b->nodes[(size_t)block_index({0, y, z})];
            for (int x = 0; x < 16; ++x) {
              data[vi + x] = src[x].content;
              param1[vi + x] = src[x].param1;
              param2[vi + x] = src[x].param2;
            }
          }
      }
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

void VoxelBuffer::set_node_forced(Pos p, Node n) {
  if (!area_.contains(p)) return;
  set_node(p, n);
  // The index is meaningful only inside the area, which is why the position is checked before this
  // and not just within set_node.
  mark_forced((size_t)area_.index(p));
}

}  // namespace engine
