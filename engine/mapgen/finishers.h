#pragma once
// The last passes over a generated chunk (light.h, liquids.h). Before the chunk is stored, its
// liquids settle and then its light is computed from scratch inside the chunk, with the margin
// read from the map telling what shines in from generated neighbours and whether the sky is above.
// Once it is stored, the seams: where the chunk's light should reach into a generated neighbour,
// or where the chunk now takes the sunlight from the chunk below, those neighbour nodes are
// relit on the map; liquids that may still flow are handed to the runtime flow.
#include <functional>
#include <vector>

#include "engine/map/voxel.h"
#include "engine/mapgen/light.h"
#include "engine/mapgen/liquids.h"
#include "engine/mapgen/registry_cache.h"

namespace engine {

class Map;
// Where liquids that may still flow go once their chunk is stored (the runtime flow).
using LiquidSink = std::function<void(Pos)>;

class Finishers {
 public:
  // Liquids, then (unless `light` is false) light, inside minp..maxp of the chunk's buffer. With
  // `settle_liquids` false the liquids stay as they are and only the cells where they would move
  // are noted, for the runtime flow.
  void finish(VoxelBuffer& vm, const Registry& reg, Pos minp, Pos maxp, bool light, bool settle_liquids = true);
  // The two halves of finish(), for the chunk pipeline, which lets the margin show the stored
  // neighbours only for the light. liquids() starts the chunk's lists afresh.
  void liquids(VoxelBuffer& vm, const Registry& reg, Pos minp, Pos maxp, bool settle = true);
  void light(VoxelBuffer& vm, const Registry& reg, Pos minp, Pos maxp);
  // After the buffer was stored. True when it changed the map (so the buffer is behind it).
  bool after_store(Map& map, const Registry& reg, const LiquidSink& liquids);
  // Hands the seams and unsettled liquids of the last finish() to the caller (appended), for it
  // to take up later with settle().
  void take(std::vector<Pos>& seams, std::vector<Pos>& unsettled);

 private:
  void find_seams(const VoxelBuffer& vm, const Registry& reg, Pos minp, Pos maxp);

  RegistryCache<LightTable> lights_;
  RegistryCache<LiquidTable> liquid_table_;
  std::vector<Pos> unsettled_, seams_;
};

// Relights the seams (one pass over all of them) and hands the unsettled liquids to the runtime
// flow, both in position order and once each; empties both lists. True when a seam was relit.
bool settle(Map& map, const Registry& reg, const LiquidSink& liquids, std::vector<Pos>& seams,
            std::vector<Pos>& unsettled);

}  // namespace engine
