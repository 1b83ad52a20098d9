#pragma once
// The generator kinds: "singlenode" (air where the map holds nothing) and our own land generator,
// which serves the kinds "v5", "v6" and "v7": noise-shaped land over a sea that reaches up to
// y = 1, with caves. "v6" composes its surfaces by a fixed rule; the others by the registered
// biomes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/mapgen/stages.h"

namespace engine {

struct BiomeDef;

struct GeneratorKind {
  std::string name;
  std::unique_ptr<ShapeStage> shape;
  std::unique_ptr<CompositionStage> composition;  // null: none
  std::unique_ptr<CaveStage> caves;               // null: none
  bool ores = false, decorations = false;
};

// The kinds this engine knows.
bool known_generator_kind(const std::string& name);
// The recipe for a kind; `biomes` is the registered list the composition reads at every chunk.
// An unknown name gets the land generator of "v7".
GeneratorKind make_generator_kind(const MapgenParams& params, const std::vector<BiomeDef>& biomes);

// The land generator's raw form: surface height per column from three 2D noises.
class LandShape : public ShapeStage {
 public:
  void shape(ChunkJob& job) override;
  // The ground height of a column (the same value the maps give).
  static int surface_at(uint64_t world_seed, int x, int z);

 private:
  std::unique_ptr<NoiseMap> base_, select_, mount_;
};

// Fills the chunk's fresh nodes with air.
class AirShape : public ShapeStage {
 public:
  void shape(ChunkJob& job) override;
};

// Tunnels where two 3D noises are both near zero; carves only fresh ground content, never liquids.
// A tunnel keeps a lid of ground under the sea, and on land breaks through the surface only at its
// core, which makes its entrances narrow.
class LandCaves : public CaveStage {
 public:
  void carve(ChunkJob& job) override;

 private:
  std::unique_ptr<NoiseMap> a_, b_;
};

}  // namespace engine
