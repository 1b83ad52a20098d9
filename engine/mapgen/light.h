#pragma once
// Light: two banks in each node's param1, the day bank in the low 4 bits and the night bank in the
// high 4 bits.
//
// - Sunlight (day bank only) enters a column from the sky at LIGHT_SUN (15) and falls undimmed
//   through every node that lets sunlight pass (sunlight_propagates); the first node that does not
//   stops the column.
// - Light sources (NodeDef::light_source, clamped to LIGHT_MAX = 14) shine in both banks.
// - Light spreads from a node at level L to its six neighbours at L - 1, into nodes that let light
//   in: paramtype light, sunlight_propagates, or a non-walkable air-like draw style ("ignore"
//   never does). A source keeps its own level even where it lets no light in.
//
// The sky rule: a column whose top lies under a node that is unknown ("ignore", outside the
// buffer, or in a block that is not loaded) is sunlit when that top lies above the water level
// (y > LightOptions::water_level, 1 by default) and dark otherwise, so the upper layers of the
// world see the sky and deep chunks do not before the chunks above them exist. Where the node
// above is known, the column is sunlit exactly when that node holds LIGHT_SUN in its day bank.
//
// The light shown at a time of day is max(day bank scaled by daylight_ratio(time), night bank).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/content/registry.h"
#include "engine/map/voxel.h"
#include "engine/mapgen/registry_cache.h"

namespace engine {

class Map;

constexpr int LIGHT_SUN = 15;
constexpr int LIGHT_MAX = 14;

inline int light_day(uint8_t param1) { return param1 & 0x0f; }
inline int light_night(uint8_t param1) { return param1 >> 4; }
inline uint8_t light_pack(int day, int night) { return (uint8_t)((day & 0x0f) | ((night & 0x0f) << 4)); }

struct LightOptions {
  int water_level = 1;  // the sky rule's height, see above
};

// Per content id: does light enter, does sunlight pass undimmed, what does it emit. Built from a
// registry (cheap: one pass over the node definitions); rebuild it when the registry changes.
class LightTable {
 public:
  explicit LightTable(const Registry& reg);
  bool passes(content_t c) const { return props_[c] & kPass; }
  bool sun(content_t c) const { return props_[c] & kSun; }
  int source(content_t c) const { return props_[c] >> 4; }
  // Indexed by every possible content id (ids nothing registers are opaque and dark).
  const std::array<uint8_t, 65536>& props() const { return props_; }
  static constexpr uint8_t kPass = 1, kSun = 2;

 private:
  std::array<uint8_t, 65536> props_{};  // bit 0 passes, bit 1 sun, high nibble source level
};

// Sets both banks of every node in the box (corners in any order, clipped to the buffer).
void set_lighting(VoxelBuffer& vm, int day, int night, Pos p1, Pos p2);
void set_lighting(VoxelBuffer& vm, int day, int night);  // the whole buffer

// Computes both banks from scratch inside the box (corners in any order, clipped to the buffer).
// Nodes of the buffer just outside the box (not "ignore") shine into it with the light they hold;
// nodes outside the box are never written. See the sky rule above for the box's top. For a chunk
// buffer with a margin, zero and compute the chunk's own box: the margin read from the map then
// tells what shines in from the neighbours and whether the sky is above (zeroing the margin too
// would make it a dark lid).
void calc_lighting(VoxelBuffer& vm, const Registry& reg, Pos p1, Pos p2, const LightOptions& opt = {});
void calc_lighting(VoxelBuffer& vm, const Registry& reg);  // the whole buffer

// 1 in full daylight (06:00 to 18:00), 0.25 at night, linear in the dawn (04:30 to 06:00) and dusk
// (18:00 to 19:30). time_of_day runs 0..1 with 0.5 at noon; other values wrap.
double daylight_ratio(double time_of_day);
// The light a node with this param1 shows at the time of day, 0..15.
int light_at_time(uint8_t param1, double time_of_day);
// The light at a map position at the time of day; nothing where the map holds no generated node
// (not loaded, or "ignore"). World::get_node_light answers with this.
std::optional<int> node_light_at(Map& map, Pos p, double time_of_day);

// Live map updates. Both banks of everything the change reaches are brought up to date, no more:
// light that came from the changed nodes is taken away and what still shines is spread again
// (bounded by the light range, and by loaded blocks for sunlight down a column).
//
// After one node change at p; `old_node` is the node that stood there, with its light.
void update_light_after_change(Map& map, const Registry& reg, Pos p, Node old_node, const LightOptions& opt = {});
// After changes at the positions that kept their light (seams between chunks): as
// update_light_after_change for each, with the node's light now as its light before, in one pass.
void update_light_at(Map& map, const Registry& reg, const std::vector<Pos>& ps, const LightOptions& opt = {});
// After a VoxelBuffer (or anything else) wrote into the box without keeping the light around it up
// to date: each node in the box counts as changed, with the light it holds now as its light before
// the change (a buffer read from the map and written back keeps exactly that).
void update_light_in_box(Map& map, const Registry& reg, Pos p1, Pos p2, const LightOptions& opt = {});
// Writes the buffer to the map like VoxelBuffer::write_to_map, except that nodes whose content does
// not change keep the map's light, and then updates the light of what changed. Returns the nodes
// written.
int64_t write_to_map_with_light(VoxelBuffer& vm, Map& map, const Registry& reg, const LightOptions& opt = {});

// Keeps the map's light up to date for every change the map reports to its observers (set_node,
// swap_node). Owned by the runtime; the observer goes with the object.
class LightUpdater {
 public:
  explicit LightUpdater(Map& map, LightOptions opt = {});
  ~LightUpdater();
  LightUpdater(const LightUpdater&) = delete;
  LightUpdater& operator=(const LightUpdater&) = delete;
  void set_enabled(bool on) { enabled_ = on; }

 private:
  Map& map_;
  LightOptions opt_;
  RegistryCache<LightTable> table_;
  int observer_ = 0;
  bool enabled_ = true;
};

}  // namespace engine
