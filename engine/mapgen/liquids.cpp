/*
 * Moves liquids by one cell rule, liquid_target(), which has two users. update_liquids() applies
 * it to a voxel buffer until nothing moves or its budget is spent; LiquidFlow applies it to the
 * live map, some cells per step. Both keep a first-in first-out queue with a mark per waiting
 * cell, so none waits twice. After a change the neighbours must be looked at again:
 * update_liquids() queues them itself, while LiquidFlow relies on its map observer calling
 * on_change(). LiquidTable gives both the liquid facts by content id.
 */
#include "engine/mapgen/liquids.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/map/map.h"
#include "engine/mapgen/cuboid.h"

namespace engine {

LiquidTable::LiquidTable(const Registry& reg) {
  size_t n = reg.content_count();
  kind_.assign(n, Kind::solid);
  index_.assign(n, -1);
  // A name that resolves to nothing, or to a node of the wrong liquid type, yields "ignore". With
  // that as its flowing form a liquid does not spread.
  auto liquid_id = [&](const std::string& name, LiquidType want) -> content_t {
    auto id = reg.content_id(name);
    return id && reg.node(*id).liquidtype == want ? *id : CONTENT_IGNORE;
  };
  for (size_t c = 0; c < n; ++c) {
    const NodeDef& d = reg.node((content_t)c);
    // "ignore" stays solid, so unknown space is neither flooded nor taken for a liquid.
    if (c == CONTENT_IGNORE) continue;
    if (d.liquidtype == LiquidType::none) {
      if (d.floodable) kind_[c] = Kind::floodable;
      continue;
    }
    kind_[c] = d.liquidtype == LiquidType::source ? Kind::source : Kind::flowing;
    Liquid l;
    l.source = d.liquidtype == LiquidType::source ? (content_t)c : liquid_id(d.liquid_alternative_source, LiquidType::source);
    l.flowing = d.liquidtype == LiquidType::flowing ? (content_t)c
                                                    : liquid_id(d.liquid_alternative_flowing, LiquidType::flowing);
    // The source's definition speaks for the pair; a flowing node without one speaks for itself.
    const NodeDef& lead = l.source != CONTENT_IGNORE ? reg.node(l.source) : d;
    l.range = std::clamp(lead.range(), 0, LIQUID_LEVEL_MAX + 1);
    l.renewable = lead.renewable() && l.source != CONTENT_IGNORE;
    l.viscosity = std::max(1, lead.liquid_viscosity);
    // A source and a flowing node that name each other give the same pair and share one entry,
    // which lets liquid_target() compare liquids by pointer. push_back may move the entries, so
    // the iterator is taken anew; index_ holds positions, which outlast such a move.
    auto same = std::find_if(liquids_.begin(), liquids_.end(),
                             [&](const Liquid& o) { return o.source == l.source && o.flowing == l.flowing; });
    if (same == liquids_.end()) {
      liquids_.push_back(l);
      same = liquids_.end() - 1;
    }
    index_[c] = (int16_t)(same - liquids_.begin());
  }
}

const LiquidTable::Liquid* LiquidTable::liquid_of(content_t c) const {
  return c < index_.size() && index_[c] >= 0 ? &liquids_[(size_t)index_[c]] : nullptr;
}

namespace {

constexpr Pos kBelow{0, -1, 0}, kAbove{0, 1, 0};
constexpr std::array<Pos, 4> kSides{Pos{-1, 0, 0}, Pos{1, 0, 0}, Pos{0, 0, -1}, Pos{0, 0, 1}};
constexpr std::array<Pos, 6> kAround{Pos{0, -1, 0}, Pos{0, 1, 0}, Pos{-1, 0, 0}, Pos{1, 0, 0}, Pos{0, 0, -1}, Pos{0, 0, 1}};

// The node the cell at p should hold by the rule in liquids.h, or nothing when it keeps what it
// holds. get(p) returns "ignore" for unknown space.
template <class Get>
std::optional<Node> liquid_target(const LiquidTable& t, Get&& get, Pos p) {
  const Node cur = get(p);
  const LiquidTable::Liquid* own = t.is_flowing(cur.content) ? t.liquid_of(cur.content) : nullptr;
  // Sources and solid nodes end here: the rule never changes them.
  if (!own && !t.floodable(cur.content)) return std::nullopt;
  // A flowing cell takes only its own liquid; empty space takes any.
  auto accepts = [&](const LiquidTable::Liquid* l) { return l && (!own || own == l); };
  // Space a liquid would fall into rather than spread over.
  auto open_for = [&](const LiquidTable::Liquid* l, content_t c) {
    return t.floodable(c) || (t.is_flowing(c) && t.liquid_of(c) == l);
  };

  const Node below = get(p + kBelow);
  std::array<Node, 4> side;
  for (size_t k = 0; k < 4; ++k) side[k] = get(p + kSides[k]);

  for (size_t k = 0; k < 4; ++k) {
    if (!t.is_source(side[k].content)) continue;
    const LiquidTable::Liquid* l = t.liquid_of(side[k].content);
    if (!accepts(l) || !l->renewable) continue;
    int sources = 0;
    for (const Node& n : side) sources += t.is_source(n.content) && t.liquid_of(n.content) == l;
    // Unknown space is no ground, nor is a cell this liquid could fall into, but another liquid
    // is. Air between two renewable sources on stone counts 2 sources and becomes a source.
    bool ground = below.content != CONTENT_IGNORE && !open_for(l, below.content);
    if (sources >= 2 && (ground || (t.is_source(below.content) && t.liquid_of(below.content) == l)))
      return Node(l->source);
  }

  const LiquidTable::Liquid* best = nullptr;
  int best_level = -1;
  bool falling = false;
  const Node above = get(p + kAbove);
  // Level 7 from above cannot be beaten by the sides, since the test there is strictly greater;
  // falling therefore wins ties. The level of the node above does not matter.
  if (const LiquidTable::Liquid* l = t.liquid_of(above.content); accepts(l) && l->spreads()) {
    best = l;
    best_level = LIQUID_LEVEL_MAX;
    falling = true;
  }
  for (size_t k = 0; k < 4; ++k) {
    const LiquidTable::Liquid* l = t.liquid_of(side[k].content);
    if (!accepts(l) || !l->spreads()) continue;
    int level;
    if (t.is_source(side[k].content)) {
      level = LIQUID_LEVEL_MAX;
    } else {
      // Only flowing neighbours are held back by a drop beneath them; a source spreads sideways
      // regardless.
      if (open_for(l, get(p + kSides[k] + kBelow).content)) continue;  // it falls instead
      // The mask strips the falling bit: a falling node with param2 15 counts as level 7 and gives
      // 6 beside it.
      level = (side[k].param2 & LIQUID_LEVEL_MASK) - 1;
    }
    // With range 2 the lowest level allowed is 6: the cell beside a source gets 7, the next 6, and
    // the third would get 5 and is refused.
    if (level < 0 || level < LIQUID_LEVEL_MAX + 1 - l->range) continue;
    if (level > best_level) {
      best = l;
      best_level = level;
      falling = false;
    }
  }
  Node want = best ? Node(best->flowing, 0, (uint8_t)(best_level | (falling ? LIQUID_FLOW_DOWN : 0)))
                   : own ? Node(CONTENT_AIR) : cur;
  // An unchanged cell must yield nothing, or callers would keep queueing its neighbours. For a
  // flowing node a new level or falling bit is a change too.
  if (want.content == cur.content && (!own || want.param2 == cur.param2)) return std::nullopt;
  return want;
}

}  // namespace

int64_t update_liquids(VoxelBuffer& vm, const Registry& reg, Pos p1, Pos p2, std::vector<Pos>* unsettled,
                       bool settle) {
  return update_liquids(vm, LiquidTable(reg), p1, p2, unsettled, settle);
}

int64_t update_liquids(VoxelBuffer& vm, const LiquidTable& t, Pos p1, Pos p2, std::vector<Pos>* unsettled,
                       bool settle) {
  const IndexArea& a = vm.area();
  const Cuboid box = Cuboid(p1, p2).clipped(a);
  if (box.empty()) return 0;
  {
    // Most chunks of a world (sky, deep stone) hold no liquid: a plain scan tells, and nothing
    // more is made for them.
    bool any = false;
    for (int z = box.lo.z; z <= box.hi.z && !any; ++z)
      for (int y = box.lo.y; y <= box.hi.y && !any; ++y) {
        const content_t* row = &vm.data[(size_t)a.index(box.lo.x, y, z)];
        for (int i = 0, n = box.hi.x - box.lo.x + 1; i < n; ++i) any |= t.is_liquid(row[i]);
      }
    if (!any) return 0;
  }
  const IndexArea local(box.lo, box.hi);
  // Reads reach the margin around the box, and beyond the buffer give "ignore". Light is left at
  // 0, as the rule looks only at content and param2.
  auto get = [&](Pos p) {
    if (!a.contains(p)) return Node(CONTENT_IGNORE);
    size_t i = (size_t)a.index(p);
    return Node(vm.data[i], 0, vm.param2[i]);
  };
  std::vector<uint8_t> queued((size_t)local.volume(), 0);
  std::deque<Pos> queue;
  auto push = [&](Pos p) {
    if (!box.contains(p)) return;
    uint8_t& q = queued[(size_t)local.index(p)];
    if (!q) {
      q = 1;
      queue.push_back(p);
    }
  };
  std::vector<Pos> outside;

  // Flowing nodes may have to change, and so may the empty cells around any liquid.
  for (int z = box.lo.z; z <= box.hi.z; ++z)
    for (int y = box.lo.y; y <= box.hi.y; ++y)
      for (int x = box.lo.x; x <= box.hi.x; ++x) {
        content_t c = vm.data[(size_t)a.index(x, y, z)];
        if (!t.liquid_of(c)) continue;
        Pos p{x, y, z};
        if (t.is_flowing(c)) push(p);
        for (const Pos& d : kAround) {
          Pos q = p + d;
          if (box.contains(q)) {
            // The contains() test must precede the data lookups, which have no valid index outside
            // the buffer. Cells beyond it are handed on unseen.
            if (t.floodable(vm.data[(size_t)a.index(q)])) push(q);
          } else if (unsettled && (!a.contains(q) || t.floodable(vm.data[(size_t)a.index(q)]) ||
                                   t.is_flowing(vm.data[(size_t)a.index(q)]))) {
            outside.push_back(q);  // the flow may go on out there
          }
        }
      }

  if (!settle) {
    // Only the cells where the flow would start are handed on, not every cell beside a liquid.
    std::erase_if(queue, [&](Pos p) { return !liquid_target(t, get, p); });
    if (unsettled) {
      outside.insert(outside.end(), queue.begin(), queue.end());
      std::sort(outside.begin(), outside.end());
      outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
      unsettled->insert(unsettled->end(), outside.begin(), outside.end());
    }
    return 0;
  }
  // A box of 1000 cells gets 17024 evaluations. The limit ends the loop even if cells keep
  // changing each other; what still waits is handed on below.
  int64_t changes = 0, budget = 16 * local.volume() + 1024;
  while (!queue.empty() && budget-- > 0) {
    Pos p = queue.front();
    queue.pop_front();
    // Unmarked before it is evaluated, so a later change beside it can queue it again.
    queued[(size_t)local.index(p)] = 0;
    auto want = liquid_target(t, get, p);
    if (!want) continue;
    vm.set_node(p, *want);
    ++changes;
    for (const Pos& d : kAround) {
      if (box.contains(p + d)) push(p + d);
      else if (unsettled) outside.push_back(p + d);
    }
  }
  if (unsettled) {
    outside.insert(outside.end(), queue.begin(), queue.end());
    std::sort(outside.begin(), outside.end());
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    unsettled->insert(unsettled->end(), outside.begin(), outside.end());
  }
  return changes;
}

int64_t update_liquids(VoxelBuffer& vm, const Registry& reg) { return update_liquids(vm, reg, vm.area().min, vm.area().max); }

LiquidFlow::LiquidFlow(Map& map) : map_(map) {
  // The callback holds `this`, so the destructor must remove it. It also sees the changes step()
  // makes, which is how a flow goes on from cell to cell.
  observer_ = map_.add_observer([this](Pos p, Node old_node, Node new_node) {
    // Solid replaced by solid changes nothing for the liquids around.
    const LiquidTable& t = table_.get(map_.registry());
    auto matters = [&](content_t c) { return t.floodable(c) || t.liquid_of(c); };
    if (matters(old_node.content) || matters(new_node.content)) on_change(p);
  });
}

LiquidFlow::~LiquidFlow() { map_.remove_observer(observer_); }

void LiquidFlow::push(Pos p, int64_t first_seen) {
  if (!queued_.insert(p).second) return;
  queue_.push_back({p, step_, first_seen});
}

void LiquidFlow::on_change(Pos p) {
  push(p, step_);
  for (const Pos& d : kAround) push(p + d, step_);
}

void LiquidFlow::look_at(Pos p) {
  if (compacted_ >= kMaxWaiting) {
    if (!warned_full_)
      log().warning("liquid flow: more than " + std::to_string(kMaxWaiting) +
                    " cells wait; further cells where generated liquid may still move stay as generated until "
                    "something next to them changes");
    warned_full_ = true;
    return;
  }
  backlog_.push_back(p);
  // Sorting waits until the list has about doubled, which keeps its cost per added cell low. From
  // 0 compacted cells it happens at 4096, from 3000 at 10096. Near the limit at least 4096 new
  // cells are still gathered first.
  if (backlog_.size() >= std::max(compacted_ + 4096, std::min(2 * compacted_ + 4096, kMaxWaiting))) {
    std::sort(backlog_.begin(), backlog_.end());
    backlog_.erase(std::unique(backlog_.begin(), backlog_.end()), backlog_.end());
    compacted_ = backlog_.size();
  }
}

int LiquidFlow::step(int max_nodes) {
  ++step_;
  // The cells generation handed on join as the queue has room, each looked at from this step on.
  while (!backlog_.empty() && queue_.size() < (size_t)std::max(max_nodes, 0)) {
    const Pos p = backlog_.back();
    backlog_.pop_back();
    // Stamped one step back, the cell passes the queued_at test below in this very step, and at
    // viscosity 1 it is already due.
    if (queued_.insert(p).second) queue_.push_back({p, step_ - 1, step_ - 1});  // as if queued before
  }
  // Cells leave from the back, so the sorted front part can only shrink to what remains.
  compacted_ = std::min(compacted_, backlog_.size());
  if (compacted_ < kMaxWaiting / 2) warned_full_ = false;
  const LiquidTable& t = table_.get(map_.registry());
  auto get = [&](Pos p) { return map_.get_node(p); };
  int changed = 0;
  // Entries are in order of queued_at, so the first one from this step ends the loop. Neighbours
  // of cells changed now thus wait for the next step.
  for (int looked = 0; looked < max_nodes && !queue_.empty() && queue_.front().queued_at < step_; ++looked) {
    Entry e = queue_.front();
    queue_.pop_front();
    queued_.erase(e.p);
    auto want = liquid_target(t, get, e.p);
    if (!want) continue;
    const LiquidTable::Liquid* l = t.liquid_of(want->content);
    // A cell that dries up wants air, which has no liquid, so the liquid still standing there sets
    // the delay.
    if (!l) l = t.liquid_of(map_.get_node(e.p).content);
    // With viscosity 7, a cell first seen at step 10 is put back until step 17. It keeps its
    // first_seen; a fresh one would restart the wait each time.
    if (l && step_ - e.first_seen < l->viscosity) {
      push(e.p, e.first_seen);  // not due yet: waits for its liquid's viscosity
      continue;
    }
    Node cur = map_.get_node(e.p);
    bool ok = cur.content == want->content ? map_.swap_node(e.p, *want) : map_.set_node(e.p, *want);
    changed += ok;
  }
  return changed;
}

}  // namespace engine
