/*
 * Settles a chunk's liquids, lights it, and notes two kinds of position to take up once the chunk
 * is on the map: neighbour nodes with outdated light and cells where liquid may still move.
 * liquids() empties both lists, so it must come before light(), which only appends. after_store()
 * or take() must drain them before the next chunk starts.
 */
#include "engine/mapgen/finishers.h"

#include <algorithm>

#include "engine/mapgen/liquids.h"

namespace engine {

void Finishers::finish(VoxelBuffer& vm, const Registry& reg, Pos minp, Pos maxp, bool lit, bool settle_liquids) {
  liquids(vm, reg, minp, maxp, settle_liquids);
  if (lit) light(vm, reg, minp, maxp);
}

void Finishers::liquids(VoxelBuffer& vm, const Registry& reg, Pos minp, Pos maxp, bool settle) {
  unsettled_.clear();
  seams_.clear();
  update_liquids(vm, liquid_table_.get(reg), minp, maxp, &unsettled_, settle);
}

void Finishers::light(VoxelBuffer& vm, const Registry& reg, Pos minp, Pos maxp) {
  set_lighting(vm, 0, 0, minp, maxp);
  calc_lighting(vm, reg, minp, maxp);
  find_seams(vm, reg, minp, maxp);
}

// A node just outside the chunk, in a generated neighbour, is out of date when it lets light in
// and is darker than the chunk's node beside it allows, or when it holds sunlight that the chunk's
// node above it no longer passes down.
void Finishers::find_seams(const VoxelBuffer& vm, const Registry& reg, Pos minp, Pos maxp) {
  const LightTable& t = lights_.get(reg);
  const IndexArea& a = vm.area();
  // Light loses one level per node: beside an inside level of 10, an outside 8 is stale and an
  // outside 9 is not. An inside level of 0 gives -1, so darkness marks nothing here.
  auto check = [&](Pos out, Pos in, bool below) {
    if (!a.contains(out)) return;
    size_t o = (size_t)a.index(out), i = (size_t)a.index(in);
    content_t c = vm.data[o];
    if (c == CONTENT_IGNORE) return;
    uint8_t lo = vm.param1[o], li = vm.param1[i];
    bool stale = below && light_day(lo) == LIGHT_SUN && light_day(li) != LIGHT_SUN;
    if (t.passes(c) && (light_day(lo) < light_day(li) - 1 || light_night(lo) < light_night(li) - 1)) stale = true;
    if (stale) seams_.push_back(out);
  };
  // Faces suffice because light spreads only to the six neighbours. A cell outside the box touches
  // one face at most, so one pass lists no position twice.
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int x = minp.x; x <= maxp.x; ++x) {
      check({x, minp.y - 1, z}, {x, minp.y, z}, true);
      check({x, maxp.y + 1, z}, {x, maxp.y, z}, false);
    }
  for (int y = minp.y; y <= maxp.y; ++y) {
    for (int z = minp.z; z <= maxp.z; ++z) {
      check({minp.x - 1, y, z}, {minp.x, y, z}, false);
      check({maxp.x + 1, y, z}, {maxp.x, y, z}, false);
    }
    for (int x = minp.x; x <= maxp.x; ++x) {
      check({x, y, minp.z - 1}, {x, y, minp.z}, false);
      check({x, y, maxp.z + 1}, {x, y, maxp.z}, false);
    }
  }
}

bool Finishers::after_store(Map& map, const Registry& reg, const LiquidSink& liquids) {
  return settle(map, reg, liquids, seams_, unsettled_);
}

void Finishers::take(std::vector<Pos>& seams, std::vector<Pos>& unsettled) {
  seams.insert(seams.end(), seams_.begin(), seams_.end());
  unsettled.insert(unsettled.end(), unsettled_.begin(), unsettled_.end());
  seams_.clear();
  unsettled_.clear();
}

bool settle(Map& map, const Registry& reg, const LiquidSink& liquids, std::vector<Pos>& seams,
            std::vector<Pos>& unsettled) {
  // unique() drops only adjacent equals, so the sort must come first; it also makes the result
  // independent of the order in which chunks were gathered.
  auto sort_unique = [](std::vector<Pos>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  sort_unique(seams);
  sort_unique(unsettled);
  const bool relit = !seams.empty();
  update_light_at(map, reg, seams);
  // Without a sink the cells are dropped, as the list is emptied either way.
  if (liquids)
    for (Pos p : unsettled) liquids(p);
  seams.clear();
  unsettled.clear();
  return relit;
}

}  // namespace engine
