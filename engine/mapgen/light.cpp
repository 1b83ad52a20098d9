/*
 * Computes a day and a night light level for each node, packed in one byte, by flooding outward
 * from light sources and losing one level per step. For a voxel buffer it recomputes a whole box:
 * a top-down pass sets sources and sunlight, light from just outside is added, and the levels
 * spread. For the live map it works from differences: it clears the light that depended on the
 * changed nodes and floods back from what remains. Both ways go from the brightest level down and
 * use the properties in LightTable. LightUpdater triggers the map path on content changes while it
 * is enabled.
 */
#include "engine/mapgen/light.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "engine/map/map.h"
#include "engine/mapgen/cuboid.h"

namespace engine {

// Packs what the floods ask about a content id into one byte, with the flags low and the light
// source in the upper four bits. calc_lighting() reads the source and the sunlight flag by
// shifting, so the layout here and the shifts there must change together.
LightTable::LightTable(const Registry& reg) {
  size_t n = std::min(reg.content_count(), props_.size());
  for (size_t c = 0; c < n; ++c) {
    if (c == CONTENT_IGNORE) continue;  // unknown space never carries light
    const NodeDef& d = reg.node((content_t)c);
    uint8_t p = 0;
    if (d.paramtype == ParamType::light || d.sunlight_propagates || (d.drawtype == DrawType::airlike && !d.walkable))
      p |= kPass;
    // Sunlight implies ordinary light: a node that lets the sun fall through also lets dimmed
    // light pass.
    if (d.sunlight_propagates) p |= kSun | kPass;
    p |= (uint8_t)(std::clamp(d.light_source, 0, LIGHT_MAX) << 4);
    props_[c] = p;
  }
}

namespace {

// Shift picks the bank: 0 is day and 4 is night. For 0x5E, bank<0> gives 14 and bank<4> gives 5.
template <int Shift>
inline int bank(uint8_t p) {
  return (p >> Shift) & 0x0f;
}
// v must lie within 0..15; it is not masked, so a larger value would spill into the other bank.
template <int Shift>
inline void set_bank(uint8_t& p, int v) {
  p = (uint8_t)((p & ~(0x0f << Shift)) | (v << Shift));
}

// ---- Buffers -------------------------------------------------------------------------------

// A queued node: its buffer index and its coordinates inside the box (for the bounds tests).
struct QEntry {
  uint32_t idx;
  uint16_t x, y, z;
};
using Buckets = std::array<std::vector<QEntry>, 16>;

// Spreads one bank from the queued nodes, brightest first, so every node is set once to its
// final level.
template <int Shift>
void spread(VoxelBuffer& vm, const uint8_t* pr, Pos size, Buckets& q) {
  const IndexArea& a = vm.area();
  const int64_t ys = a.ystride(), zs = a.zstride();
  uint8_t* light = vm.param1.data();
  const content_t* data = vm.data.data();
  // A source of 3 gives its neighbours 2 and theirs 1. Level 1 has nothing left to give, so it is
  // never queued.
  for (int level = LIGHT_SUN; level >= 2; --level) {
    auto& bucket = q[level];
    const int nl = level - 1;
    auto visit = [&](int64_t j, int x, int y, int z) {
      content_t c = data[j];
      // Only the receiving node is tested, so a glowing node that blocks light still lights its
      // surroundings.
      if (!(pr[c] & LightTable::kPass)) return;
      uint8_t& p = light[j];
      if (bank<Shift>(p) >= nl) return;
      set_bank<Shift>(p, nl);
      // Goes into the next lower bucket, never the one being walked, so the loop below does not
      // grow its own list.
      if (nl >= 2) q[nl].push_back({(uint32_t)j, (uint16_t)x, (uint16_t)y, (uint16_t)z});
    };
    for (size_t k = 0; k < bucket.size(); ++k) {
      const QEntry e = bucket[k];
      if (bank<Shift>(light[e.idx]) != level) continue;  // raised since it was queued
      // The tests use box coordinates, so light stays inside the box even where the buffer extends
      // beyond it.
      if (e.x > 0) visit(e.idx - 1, e.x - 1, e.y, e.z);
      if (e.x + 1 < size.x) visit(e.idx + 1, e.x + 1, e.y, e.z);
      if (e.y > 0) visit(e.idx - ys, e.x, e.y - 1, e.z);
      if (e.y + 1 < size.y) visit(e.idx + ys, e.x, e.y + 1, e.z);
      if (e.z > 0) visit(e.idx - zs, e.x, e.y, e.z - 1);
      if (e.z + 1 < size.z) visit(e.idx + zs, e.x, e.y, e.z + 1);
    }
    bucket.clear();
  }
}

// Light that nodes of the buffer just outside the box send into it.
template <int Shift>
void seed_borders(VoxelBuffer& vm, const LightTable& t, const Cuboid& b, Buckets& q) {
  const IndexArea& a = vm.area();
  auto from = [&](Pos outside, Pos inside) {
    size_t o = (size_t)a.index(outside), i = (size_t)a.index(inside);
    if (vm.data[o] == CONTENT_IGNORE || !t.passes(vm.data[i])) return;
    // A 9 outside puts an 8 inside. A node on an edge of the box can be raised by more than one
    // face; its older queue entry then no longer matches its level and spread() skips it.
    int l = bank<Shift>(vm.param1[o]) - 1;
    if (l < 1 || bank<Shift>(vm.param1[i]) >= l) return;
    set_bank<Shift>(vm.param1[i], l);
    if (l >= 2)
      q[l].push_back({(uint32_t)i, (uint16_t)(inside.x - b.lo.x), (uint16_t)(inside.y - b.lo.y),
                      (uint16_t)(inside.z - b.lo.z)});
  };
  for (int z = b.lo.z; z <= b.hi.z; ++z)
    for (int y = b.lo.y; y <= b.hi.y; ++y) {
      // Where the box ends at the buffer's edge there is no outside node to read.
      if (b.lo.x > a.min.x) from({b.lo.x - 1, y, z}, {b.lo.x, y, z});
      if (b.hi.x < a.max.x) from({b.hi.x + 1, y, z}, {b.hi.x, y, z});
    }
  for (int z = b.lo.z; z <= b.hi.z; ++z)
    for (int x = b.lo.x; x <= b.hi.x; ++x) {
      if (b.lo.y > a.min.y) from({x, b.lo.y - 1, z}, {x, b.lo.y, z});
      if (b.hi.y < a.max.y) from({x, b.hi.y + 1, z}, {x, b.hi.y, z});
    }
  for (int y = b.lo.y; y <= b.hi.y; ++y)
    for (int x = b.lo.x; x <= b.hi.x; ++x) {
      if (b.lo.z > a.min.z) from({x, y, b.lo.z - 1}, {x, y, b.lo.z});
      if (b.hi.z < a.max.z) from({x, y, b.hi.z + 1}, {x, y, b.hi.z});
    }
}

}  // namespace

void set_lighting(VoxelBuffer& vm, int day, int night, Pos p1, Pos p2) {
  Cuboid b = Cuboid(p1, p2).clipped(vm.area());
  if (b.empty()) return;
  uint8_t v = light_pack(std::clamp(day, 0, LIGHT_SUN), std::clamp(night, 0, LIGHT_SUN));
  const IndexArea& a = vm.area();
  for (int z = b.lo.z; z <= b.hi.z; ++z)
    for (int y = b.lo.y; y <= b.hi.y; ++y) {
      size_t i = (size_t)a.index(b.lo.x, y, z);
      // Nodes along x are adjacent in the buffer, so each row is one fill.
      std::fill(vm.param1.begin() + (std::ptrdiff_t)i, vm.param1.begin() + (std::ptrdiff_t)i + (b.hi.x - b.lo.x + 1), v);
    }
}

void set_lighting(VoxelBuffer& vm, int day, int night) { set_lighting(vm, day, night, vm.area().min, vm.area().max); }

// Rebuilds the light of the box from its contents, ignoring the levels it held before. Nodes
// outside are read but not written. An empty box, or one too large for the queue entries, returns
// with the buffer unchanged.
void calc_lighting(VoxelBuffer& vm, const Registry& reg, Pos p1, Pos p2, const LightOptions& opt) {
  const IndexArea& a = vm.area();
  Cuboid b = Cuboid(p1, p2).clipped(a);
  if (b.empty() || a.volume() > (int64_t)UINT32_MAX) return;
  const LightTable t(reg);
  const uint8_t* props = t.props().data();
  const Pos size = b.size();
  if (size.x > 65535 || size.y > 65535 || size.z > 65535) return;
  const int64_t ys = a.ystride();
  uint8_t* light = vm.param1.data();
  const content_t* data = vm.data.data();
  Buckets qday, qnight;

  // One pass from the top down, row by row: sources hold their own level, everything else
  // nothing, and sunlight falls down each column while it passes undimmed. bottom[] is the lowest
  // sunlit layer of each column (size.y when none).
  const bool sky = b.hi.y > opt.water_level;
  std::vector<int> bottom((size_t)size.x * size.z, size.y);
  std::vector<uint8_t> sun((size_t)size.x);
  for (int z = 0; z < size.z; ++z) {
    for (int x = 0; x < size.x; ++x) {
      bool sunlit = sky;
      if (b.hi.y < a.max.y) {
        size_t above = (size_t)a.index(b.lo.x + x, b.hi.y + 1, b.lo.z + z);
        // A known node above overrides the guess, so a box under a roof stays dark even high above
        // the water.
        if (data[above] != CONTENT_IGNORE) sunlit = light_day(light[above]) == LIGHT_SUN;
      }
      sun[(size_t)x] = sunlit;
    }
    int* bot = &bottom[(size_t)z * size.x];
    for (int y = size.y - 1; y >= 0; --y) {
      size_t i = (size_t)a.index(b.lo.x, b.lo.y + y, b.lo.z + z);
      for (int x = 0; x < size.x; ++x, ++i) {
        uint8_t pr = props[data[i]];
        int s = pr >> 4;
        // Once a node stops the sun, the 0 stays in sun[] for the rest of the column, so the
        // sunlit part is one unbroken run from the top.
        uint8_t lit = sun[(size_t)x] & (pr >> 1) & 1;
        sun[(size_t)x] = lit;
        // Sunlight goes into the day bank alone; the night bank gets just the node's own source.
        light[i] = (uint8_t)((s << 4) | (lit ? LIGHT_SUN : s));
        bot[x] = lit ? y : bot[x];
        if (s >= 2) {
          QEntry e{(uint32_t)i, (uint16_t)x, (uint16_t)y, (uint16_t)z};
          // A sunlit node is brighter than its source by day, so its day entry comes from the
          // column pass below instead.
          if (!lit) qday[s].push_back(e);
          qnight[s].push_back(e);
        }
      }
    }
  }
  // Only sunlit nodes next to a darker node spread: the bottom of each column and the part of it
  // that looks sideways into a shallower-lit neighbour column.
  for (int z = 0; z < size.z; ++z)
    for (int x = 0; x < size.x; ++x) {
      int bot = bottom[(size_t)z * size.x + x];
      if (bot >= size.y) continue;
      // With bottom 4 here and 10 in the deepest-shadowed neighbour, layers 4 to 9 are queued;
      // from 10 up, that neighbour is sunlit too. A neighbour without sun has size.y, which queues
      // the whole sunlit run.
      int deepest = bot + 1;
      if (x > 0) deepest = std::max(deepest, bottom[(size_t)z * size.x + x - 1]);
      if (x + 1 < size.x) deepest = std::max(deepest, bottom[(size_t)z * size.x + x + 1]);
      if (z > 0) deepest = std::max(deepest, bottom[(size_t)(z - 1) * size.x + x]);
      if (z + 1 < size.z) deepest = std::max(deepest, bottom[(size_t)(z + 1) * size.x + x]);
      int top = std::min(size.y, deepest);
      int64_t i = a.index(b.lo.x + x, b.lo.y + bot, b.lo.z + z);
      for (int y = bot; y < top; ++y, i += ys)
        qday[LIGHT_SUN].push_back({(uint32_t)i, (uint16_t)x, (uint16_t)y, (uint16_t)z});
    }

  // Both banks are seeded and spread separately; neither reads the other's levels.
  seed_borders<0>(vm, t, b, qday);
  seed_borders<4>(vm, t, b, qnight);
  spread<0>(vm, props, size, qday);
  spread<4>(vm, props, size, qnight);
}

void calc_lighting(VoxelBuffer& vm, const Registry& reg) { calc_lighting(vm, reg, vm.area().min, vm.area().max); }

double daylight_ratio(double t) {
  constexpr double kNight = 0.25, kDawn0 = 0.1875, kDawn1 = 0.25, kDusk0 = 0.75, kDusk1 = 0.8125;
  // A time that is not finite counts as full day.
  if (!std::isfinite(t)) return 1.0;
  // Keeps the fraction of the day, so 1.5 becomes 0.5 and -0.25 becomes 0.75.
  t -= std::floor(t);
  if (t >= kDawn1 && t <= kDusk0) return 1.0;
  // Halfway through dawn, at 0.21875, the ratio is 0.25 + 0.75 * 0.5 = 0.625; dusk mirrors this.
  if (t > kDawn0 && t < kDawn1) return kNight + (1 - kNight) * (t - kDawn0) / (kDawn1 - kDawn0);
  if (t > kDusk0 && t < kDusk1) return 1 - (1 - kNight) * (t - kDusk0) / (kDusk1 - kDusk0);
  return kNight;
}

int light_at_time(uint8_t param1, double time_of_day) {
  // Rounds to the nearest level. At midnight a day level of 14 gives 3.5, rounded to 4; a night
  // level of 6 would then win, as it does not fade.
  int day = (int)std::floor(light_day(param1) * daylight_ratio(time_of_day) + 0.5);
  return std::max(day, light_night(param1));
}

std::optional<int> node_light_at(Map& map, Pos p, double time_of_day) {
  auto n = map.get_node_or_nothing(p);
  // Unknown space has no light level at all, which callers can tell apart from darkness.
  if (!n || n->content == CONTENT_IGNORE) return std::nullopt;
  return light_at_time(n->param1, time_of_day);
}

// ---- The live map -----------------------------------------------------------------------------

namespace {

// kDown indexes this list, so the downward step must stay first.
constexpr std::array<Pos, 6> kDirs{Pos{0, -1, 0}, Pos{0, 1, 0}, Pos{-1, 0, 0}, Pos{1, 0, 0}, Pos{0, 0, -1}, Pos{0, 0, 1}};
constexpr int kDown = 0;

// Node access with the blocks looked up once; writes mark the block for storing.
class MapNodes {
 public:
  explicit MapNodes(Map& m) : map_(m) {}
  Node* get(Pos p) {
    Pos bp = block_of(p);
    if (!(have_last_ && bp == last_pos_)) {
      auto it = blocks_.find(bp);
      // A missing block is remembered as null too. Keep an object of this class for one operation
      // only, as it will not notice blocks that appear later.
      last_ = it != blocks_.end() ? it->second : (blocks_[bp] = map_.get_block(bp));
      last_pos_ = bp;
      have_last_ = true;
    }
    return last_ ? &last_->nodes[(size_t)block_index_of(p)] : nullptr;
  }
  // Call after writing through get(p) (the last block looked up).
  void touched() {
    if (last_) last_->dirty = true;
  }

 private:
  Map& map_;
  std::unordered_map<Pos, MapBlock*, PosHash> blocks_;
  MapBlock* last_ = nullptr;
  Pos last_pos_;
  bool have_last_ = false;
};

// Takes away the light the changed nodes gave and spreads again what still shines, in one bank.
template <int Shift>
void relight_bank(MapNodes& nodes, const LightTable& t, const std::vector<std::pair<Pos, uint8_t>>& changed,
                  const LightOptions& opt) {
  // The sunlight rules below apply to the day bank alone.
  constexpr bool day = Shift == 0;
  std::vector<std::pair<Pos, int>> dark;
  std::array<std::vector<Pos>, 16> lit;
  auto set = [&](Node* n, int v) {
    set_bank<Shift>(n->param1, v);
    nodes.touched();
  };
  auto relit = [&](Pos p, int level) {
    if (level >= 2) lit[level].push_back(p);
  };

  for (auto& [p, old] : changed) {
    Node* n = nodes.get(p);
    if (!n) continue;
    set(n, 0);
    if (int l = bank<Shift>(old); l > 0) dark.emplace_back(p, l);
  }
  // Everything dimmer than its neighbour that went dark came from it (and sunlight straight down).
  for (size_t k = 0; k < dark.size(); ++k) {
    // Copied, not referenced, because emplace_back below may move the list's storage.
    auto [q, level] = dark[k];
    for (int d = 0; d < 6; ++d) {
      Pos np = q + kDirs[d];
      Node* n = nodes.get(np);
      if (!n) continue;
      int l = bank<Shift>(n->param1);
      if (l == 0) continue;
      // After a 14 goes dark, a neighbour at 13 may have been lit by it and is cleared, and its
      // own neighbours are tested against 13. A neighbour at 14 or more has another origin, so it
      // is kept and queued to shine back. Sunlight does not dim downward, hence the extra case for
      // equal levels.
      if (l < level || (day && d == kDown && level == LIGHT_SUN && l == LIGHT_SUN)) {
        set(n, 0);
        dark.emplace_back(np, l);
        // A source caught in the cleared region keeps its own light and helps refill the region.
        if (int s = t.source(n->content); s > 0) {
          set(n, s);
          relit(np, s);
        }
      } else {
        relit(np, l);
      }
    }
  }
  // The changed nodes' own light, and their neighbours' light shining back into them.
  for (auto& [p, old] : changed) {
    Node* n = nodes.get(p);
    if (!n) continue;
    int level = t.source(n->content);
    if (day && t.sun(n->content)) {
      Node* above = nodes.get(p + Pos{0, 1, 0});
      // With nothing known above, the water level decides, as in calc_lighting().
      bool sunlit = (!above || above->content == CONTENT_IGNORE) ? p.y > opt.water_level
                                                                 : light_day(above->param1) == LIGHT_SUN;
      if (sunlit) level = LIGHT_SUN;
    }
    // Looked up again because the node above may lie in another block, and touched() marks the
    // block of the latest get().
    n = nodes.get(p);
    if (level > bank<Shift>(n->param1)) {
      set(n, level);
      relit(p, level);
    }
    for (const Pos& d : kDirs)
      if (Node* nb = nodes.get(p + d)) relit(p + d, bank<Shift>(nb->param1));
  }
  for (int level = LIGHT_SUN; level >= 2; --level) {
    auto& bucket = lit[level];
    // Falling sunlight adds to the bucket being walked, so the loop has to use an index and
    // re-read the size.
    for (size_t k = 0; k < bucket.size(); ++k) {
      Pos q = bucket[k];
      Node* n = nodes.get(q);
      if (!n || bank<Shift>(n->param1) != level) continue;
      for (int d = 0; d < 6; ++d) {
        Pos np = q + kDirs[d];
        Node* m = nodes.get(np);
        if (!m || !t.passes(m->content)) continue;
        int target = (day && level == LIGHT_SUN && d == kDown && t.sun(m->content)) ? LIGHT_SUN : level - 1;
        if (bank<Shift>(m->param1) < target) {
          set(m, target);
          relit(np, target);
        }
      }
    }
    bucket.clear();
  }
}

// Expects the new contents to be on the map already, with each pair holding the light the node had
// before. The day pass leaves the night bits alone, and both passes take their old level from the
// same saved byte.
void relight(Map& map, const LightTable& t, const std::vector<std::pair<Pos, uint8_t>>& changed,
             const LightOptions& opt) {
  if (changed.empty()) return;
  MapNodes nodes(map);
  relight_bank<0>(nodes, t, changed, opt);
  relight_bank<4>(nodes, t, changed, opt);
}

}  // namespace

void update_light_after_change(Map& map, const Registry& reg, Pos p, Node old_node, const LightOptions& opt) {
  relight(map, LightTable(reg), {{p, old_node.param1}}, opt);
}

// For nodes whose content is unchanged but whose light may be wrong. Their present light counts as
// the old light, so whatever came from them is cleared and worked out again from the surroundings.
// Positions without a block are skipped.
void update_light_at(Map& map, const Registry& reg, const std::vector<Pos>& ps, const LightOptions& opt) {
  if (ps.empty()) return;
  std::vector<std::pair<Pos, uint8_t>> changed;
  changed.reserve(ps.size());
  {
    MapNodes nodes(map);
    for (Pos p : ps)
      if (Node* n = nodes.get(p)) changed.emplace_back(p, n->param1);
  }
  relight(map, LightTable(reg), changed, opt);
}

// Recomputes every loaded node of the box, and follows the changes beyond it as far as they reach.
void update_light_in_box(Map& map, const Registry& reg, Pos p1, Pos p2, const LightOptions& opt) {
  const Cuboid b(p1, p2);
  std::vector<std::pair<Pos, uint8_t>> changed;
  MapNodes nodes(map);
  for (int z = b.lo.z; z <= b.hi.z; ++z)
    for (int y = b.lo.y; y <= b.hi.y; ++y)
      for (int x = b.lo.x; x <= b.hi.x; ++x)
        if (Node* n = nodes.get({x, y, z})) changed.emplace_back(Pos{x, y, z}, n->param1);
  relight(map, LightTable(reg), changed, opt);
}

// The old light must be collected before the buffer is written, as the write replaces it.
int64_t write_to_map_with_light(VoxelBuffer& vm, Map& map, const Registry& reg, const LightOptions& opt) {
  const IndexArea& a = vm.area();
  std::vector<std::pair<Pos, uint8_t>> changed;
  {
    // Confined to this scope so that relight() looks the blocks up afresh after the write.
    MapNodes nodes(map);
    for (int z = a.min.z; z <= a.max.z; ++z)
      for (int y = a.min.y; y <= a.max.y; ++y) {
        size_t i = (size_t)a.index(a.min.x, y, z);
        for (int x = a.min.x; x <= a.max.x; ++x, ++i) {
          content_t c = vm.data[i];
          if (c == CONTENT_IGNORE) continue;
          Node* n = nodes.get({x, y, z});
          // A node with no block yet had no light to take away, so its old level is 0.
          if (!n) changed.emplace_back(Pos{x, y, z}, 0);
          else if (n->content != c) changed.emplace_back(Pos{x, y, z}, n->param1);
          else vm.param1[i] = n->param1;
        }
      }
  }
  int64_t written = vm.write_to_map(map);
  relight(map, LightTable(reg), changed, opt);
  return written;
}

LightUpdater::LightUpdater(Map& map, LightOptions opt) : map_(map), opt_(opt) {
  // The callback captures this, so the updater must stay at its address while registered, and the
  // map must outlive it. Relighting writes straight into the blocks and so does not trigger the
  // callback again.
  observer_ = map_.add_observer([this](Pos p, Node old_node, Node new_node) {
    if (!enabled_) return;
    const Registry& reg = map_.registry();
    if (old_node.content == new_node.content) {
      // Same light properties: the node keeps the light it had.
      auto b = map_.get_block(block_of(p));
      if (b) b->nodes[(size_t)block_index_of(p)].param1 = old_node.param1;
      return;
    }
    relight(map_, table_.get(reg), {{p, old_node.param1}}, opt_);
  });
}

LightUpdater::~LightUpdater() { map_.remove_observer(observer_); }

}  // namespace engine
