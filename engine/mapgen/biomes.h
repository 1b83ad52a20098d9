#pragma once
// Surface composition. A column's ground height picks its biome: among the registered biomes
// whose height range holds that height (both ends included), the one whose (heat, humidity)
// point lies nearest to the column's climate, the earlier registered on a tie. Heat and humidity
// are 2D noises around 50. Where no biome matches, the fallback surface applies: grass over
// three nodes of dirt above the shore, sand below it.
//
// Within a column: the top block for `depth_top` nodes from the ground height down, the filler
// (which may be "air") for the next `depth_filler`, then the biome's stone (when it names one) in
// place of the generator's stone, down to the biome's lowest height. Water above the ground up to the sea level becomes the biome's
// `node_water`, its top `depth_water_top` nodes `node_water_top`. `node_dust` is laid on a dry
// surface (never on water: dust of the water block would raise the sea); dust that is a liquid
// is never laid (on a dry shore it would spill over the land). The field is kept as registered. Names that resolve to
// no block fall back to the fallback surface's block for the role.
#include <memory>
#include <vector>

#include "engine/mapgen/stages.h"

namespace engine {

struct BiomeDef;

// What one column is made of, as block ids; CONTENT_IGNORE: the role is not used.
struct ColumnRecipe {
  content_t top = CONTENT_IGNORE, filler = CONTENT_IGNORE, stone = CONTENT_IGNORE;
  int depth_top = 0, depth_filler = 0;
  int stone_floor = 0;  // the stone is replaced from this height up
  content_t water = CONTENT_IGNORE, water_top = CONTENT_IGNORE;
  int depth_water_top = 0;
  content_t dust = CONTENT_IGNORE;
  bool dust_is_liquid = false;
};

// The biome for ground height y and climate (heat, humidity), or -1 when none matches.
int choose_biome(const std::vector<BiomeDef>& biomes, int y, double heat, double humidity);

// The registered biomes' composition (kinds "v5" and "v7").
class BiomeComposition : public CompositionStage {
 public:
  explicit BiomeComposition(const std::vector<BiomeDef>& biomes) : biomes_(biomes) {}
  void compose(ChunkJob& job) override;

 private:
  const std::vector<BiomeDef>& biomes_;
  std::unique_ptr<NoiseMap> heat_, humidity_;
};

// The fallback surface for every column; with `climate` (kind "v6") also deserts where it is
// hot and dry and snow on high ground.
class PlainComposition : public CompositionStage {
 public:
  explicit PlainComposition(bool climate) : climate_(climate) {}
  void compose(ChunkJob& job) override;

 private:
  bool climate_;
  std::unique_ptr<NoiseMap> heat_, humidity_;
};

// Heat and humidity at a column (the values the composition's maps give there).
double biome_heat(uint64_t world_seed, int x, int z);
double biome_humidity(uint64_t world_seed, int x, int z);

}  // namespace engine
