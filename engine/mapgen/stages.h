#pragma once
// The stages of chunk generation and what they share. A generator kind is a recipe of stages:
//
//   shape        lays the terrain's raw form (stone, water, air) and the column surfaces
//   composition  turns the top of each column into its surface blocks (biomes)
//   caves        hollows out ground content
//   ores         scatters the registered ores (ores.h)
//   decorations  puts plants and schematics on the surfaces (decorations.h)
//   finishers    light and liquids (finishers.h)
//
// Every stage works on the chunk's buffer: the chunk plus a 16-node margin, index order x
// fastest, then y, then z (IndexArea). Shape and composition write only nodes of the chunk marked
// `fresh`; the pipeline marks every node (the buffer is neutral, see mapgen.h), tests may mark fewer.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/registry.h"
#include "engine/map/voxel.h"
#include "engine/mapgen/noise.h"

namespace engine {

struct MapgenParams;

// The blocks the engine's own generators place, through the `mapgen_*` aliases, else the plain
// default blocks, else air for liquids and the stone (or the unknown placeholder) for solids.
struct TerrainNodes {
  content_t stone, water, river_water, lava, dirt, dirt_with_grass, sand, gravel, desert_stone, desert_sand,
      dirt_with_snow, snow, ice;
  static TerrainNodes resolve(const Registry& reg);
};

constexpr int kWaterLevel = 1;  // the sea reaches up to y = 1

// One chunk under generation.
struct ChunkJob {
  const Registry& reg;
  VoxelBuffer& vm;
  Pos minp, maxp;
  uint64_t world_seed = 0;
  uint64_t seed = 0;  // the chunk seed handed to handlers
  TerrainNodes nodes;

  // Per node of the chunk (not the margin), same order as the buffer: 1 where it is to be made.
  std::vector<uint8_t> fresh;
  // Per column of the chunk, x fastest, then z: the height of the column's ground (its highest
  // ground node, which may lie outside the chunk), and the biome the composition chose (index into
  // Mapgen::biomes(), -1 for none).
  std::vector<int> surface;
  std::vector<int> biome;

  ChunkJob(const Registry& r, VoxelBuffer& v, Pos mn, Pos mx) : reg(r), vm(v), minp(mn), maxp(mx) {}
  int sx() const { return maxp.x - minp.x + 1; }
  int sy() const { return maxp.y - minp.y + 1; }
  int sz() const { return maxp.z - minp.z + 1; }
  int column(int x, int z) const { return (z - minp.z) * sx() + (x - minp.x); }
  size_t chunk_index(int x, int y, int z) const {
    return ((size_t)(z - minp.z) * sy() + (y - minp.y)) * sx() + (x - minp.x);
  }
};

class ShapeStage {
 public:
  virtual ~ShapeStage() = default;
  virtual void shape(ChunkJob& job) = 0;
};

class CompositionStage {
 public:
  virtual ~CompositionStage() = default;
  virtual void compose(ChunkJob& job) = 0;
};

class CaveStage {
 public:
  virtual ~CaveStage() = default;
  virtual void carve(ChunkJob& job) = 0;
};

}  // namespace engine
