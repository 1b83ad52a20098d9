/*
 * Points the world generator's material names at blocks of the linking-book set by walking one
 * table of pairs and registering each as an alias. Stone, dirt and sand become the set's own
 * stones, while trees, leaves and apples become air.
 */
#include "mods/haskeld/mods/haskeld_mapgen/haskeld_mapgen.h"

#include "engine/api/api.h"

namespace haskeld_mapgen {

void load(engine::Api& api) {
  // Several names share a target: lava as well as water turns into haskeld:water_source, and
  // desert sand and desert stone both become goldstone1.
  static const std::pair<const char*, const char*> aliases[] = {
      {"mapgen_air", "air"},
      {"mapgen_stone", "haskeld:stone2"},
      {"mapgen_tree", "air"},
      {"mapgen_leaves", "air"},
      {"mapgen_jungletree", "air"},
      {"mapgen_jungleleaves", "air"},
      {"mapgen_apple", "air"},
      {"mapgen_water_source", "haskeld:water_source"},
      {"mapgen_dirt", "haskeld:stone1"},
      {"mapgen_sand", "haskeld:goldstone1"},
      {"mapgen_gravel", "haskeld:stoneblue"},
      {"mapgen_clay", "haskeld:stone1"},
      {"mapgen_lava_source", "haskeld:water_source"},
      {"mapgen_cobble", "haskeld:stone2"},
      {"mapgen_mossycobble", "haskeld:stone2"},
      {"mapgen_dirt_with_grass", "haskeld:stone1"},
      {"mapgen_junglegrass", "haskeld:stone1"},
      {"mapgen_stone_with_coal", "haskeld:stone1"},
      {"mapgen_stone_with_iron", "haskeld:stone2"},
      {"mapgen_mese", "haskeld:hk5"},
      {"mapgen_desert_sand", "haskeld:goldstone1"},
      {"mapgen_desert_stone", "haskeld:goldstone1"},
      {"mapgen_stair_cobble", "haskeld:stone2"},
  };
  for (auto [alias, target] : aliases) api.register_alias(alias, target);
}

}  // namespace haskeld_mapgen
