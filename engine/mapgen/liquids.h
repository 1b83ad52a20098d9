#pragma once
// Liquids: sources and their flowing form (NodeDef liquidtype, liquid_alternative_source and
// liquid_alternative_flowing, resolved through aliases), flowing nodes keeping their level in
// param2.
//
// The rule each cell follows, given its neighbours (a cell changes only while it is empty space
// that liquids may flood - NodeDef::floodable, air among them - or a flowing node):
// 1. Renewal: a cell with two or more horizontal neighbours that are sources of a renewable liquid,
//    standing on such a source or on solid ground, becomes a source itself.
// 2. Falling: under a node of a liquid, the cell holds that liquid's flowing form at level 7 with
//    LIQUID_FLOW_DOWN set.
// 3. Spreading: beside a source a cell holds level 7, beside a flowing node of level l it holds
//    l - 1 - but a flowing node only spreads sideways where it cannot fall (the cell below it is
//    not floodable). A level below 8 - range (NodeDef::range(), 8 by default) is not reached, so
//    liquid spreads `range` cells from its source (river water with range 2 reaches 2 cells).
// 4. Otherwise a flowing node dries up (air) and empty space stays as it is.
// The highest candidate wins, falling first. A liquid never enters another liquid's cells, and a
// liquid whose range is 0 or less, or that has no flowing form, stays where it is.
// Viscosity (NodeDef::liquid_viscosity) slows the runtime flow only: a cell of a liquid with
// viscosity v changes after it waited v server steps.
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/content/registry.h"
#include "engine/map/voxel.h"
#include "engine/mapgen/registry_cache.h"

namespace engine {

class Map;

constexpr uint8_t LIQUID_LEVEL_MASK = 0x07;
constexpr uint8_t LIQUID_FLOW_DOWN = 0x08;
constexpr int LIQUID_LEVEL_MAX = 7;

// The liquids of a registry, by content id.
class LiquidTable {
 public:
  struct Liquid {
    content_t source = CONTENT_IGNORE, flowing = CONTENT_IGNORE;
    int range = 8;
    bool renewable = true;
    int viscosity = 1;
    bool spreads() const { return range >= 1 && flowing != CONTENT_IGNORE; }
  };
  explicit LiquidTable(const Registry& reg);
  // The liquid of a source or flowing node, or null.
  const Liquid* liquid_of(content_t c) const;
  bool is_liquid(content_t c) const { return c < kind_.size() && kind_[c] >= Kind::source; }
  bool is_source(content_t c) const { return c < kind_.size() && kind_[c] == Kind::source; }
  bool is_flowing(content_t c) const { return c < kind_.size() && kind_[c] == Kind::flowing; }
  // Empty space a liquid may flow into (not a liquid itself).
  bool floodable(content_t c) const { return c < kind_.size() && kind_[c] == Kind::floodable; }

 private:
  enum class Kind : uint8_t { solid, floodable, source, flowing };
  std::vector<Kind> kind_;
  std::vector<int16_t> index_;  // into liquids_, -1 for non-liquids
  std::vector<Liquid> liquids_;
};

// Brings the liquids inside the box (corners in any order, clipped to the buffer) to rest by the
// rule above, reading the rest of the buffer as it is and never writing outside the box. The work
// is bounded (a few evaluations per node of the box); positions whose state may still change -
// work left over, and cells just outside the box next to a cell that changed - are added to
// `unsettled` (sorted, once each) for the runtime flow to take over once the buffer is written.
// Returns the number of node changes. With `settle` false nothing changes: the cells of the box
// where a change is due now join `unsettled` with the cells just outside it.
int64_t update_liquids(VoxelBuffer& vm, const Registry& reg, Pos p1, Pos p2, std::vector<Pos>* unsettled = nullptr,
                       bool settle = true);
// The same with the registry's table made already (a generation worker keeps one).
int64_t update_liquids(VoxelBuffer& vm, const LiquidTable& t, Pos p1, Pos p2, std::vector<Pos>* unsettled = nullptr,
                       bool settle = true);
int64_t update_liquids(VoxelBuffer& vm, const Registry& reg);  // the whole buffer

// The runtime flow on the live map. The runtime makes one per world and calls step() once per
// server step; node changes reach it through the map's observers (set_node, swap_node), and
// changes the map does not report (buffer write-backs) through on_change().
//
//   LiquidFlow flow(map);
//   flow.on_change(p);          // p and its six neighbours are looked at from the next step on
//   flow.step(max_nodes);       // one server step
class LiquidFlow {
 public:
  explicit LiquidFlow(Map& map);
  ~LiquidFlow();
  LiquidFlow(const LiquidFlow&) = delete;
  LiquidFlow& operator=(const LiquidFlow&) = delete;

  void on_change(Pos p);
  // A cell where a liquid may still move (handed on by generation): it alone is looked at. Such
  // cells wait in a compact list, once each, and join the queue as it empties: a large generated
  // box hands over hundreds per chunk before the world takes a step. Past kMaxWaiting cells (a
  // box far larger than the flow can take up meanwhile) further ones are left as generated, as
  // after a restart, and a warning says so once.
  void look_at(Pos p);
  static constexpr size_t kMaxWaiting = size_t(1) << 20;
  // Looks at up to `max_nodes` waiting positions (those queued before this step) and applies the
  // changes that are due. Returns the number of nodes changed.
  int step(int max_nodes = 10000);
  size_t pending() const { return queue_.size() + backlog_.size(); }

 private:
  struct Entry {
    Pos p;
    int64_t queued_at;
    int64_t first_seen;
  };
  void push(Pos p, int64_t first_seen);

  Map& map_;
  int observer_ = 0;
  int64_t step_ = 0;
  std::deque<Entry> queue_;
  std::unordered_set<Pos, PosHash> queued_;
  std::vector<Pos> backlog_;  // look_at() cells not queued yet; sorted and once each up to `compacted_`
  size_t compacted_ = 0;
  bool warned_full_ = false;
  RegistryCache<LiquidTable> table_;
};

}  // namespace engine
