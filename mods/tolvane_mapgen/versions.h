#pragma once
// The generator versions a world may record, and what the earlier ones (1.0 to 1.3) share: their
// profile, their write-out and their chunk generator.
#include <cstdint>
#include <limits>
#include <string_view>

#include "engine/core/pos.h"
#include "engine/map/voxel.h"

namespace engine {
class Api;
}

namespace tlm {

struct Tlm;

// One entry of the version table: what loads the version's generator.
struct VersionInfo {
  const char* name;
  void (*load)(engine::Api& api, Tlm& t);
};
const VersionInfo* find_version(std::string_view name);

// What sets the versions 1.0 to 1.3 apart; the numbers that they read through `define` are in
// Params.
struct EarlyProfile {
  int minor = 0;  // 1.minor
  bool caves() const { return minor >= 1; }
  bool lava() const { return minor >= 2; }
  bool soils() const { return minor >= 3; }  // soil families, beaches, a settable sea
  bool surface_lava = false;
  // The dirt layer thins by sqrt(|y|) / divisor; 1.0 does not thin it.
  double dirt_divisor = std::numeric_limits<double>::infinity();
};

// What sets the versions 2.0 to 2.2 apart from the current chunk generator.
struct LaterProfile {
  int minor = 0;  // 2.minor
  double tree_density = 0.05, plant_density = 0.32;
};

void load_early(engine::Api& api, Tlm& t, int minor);
void load_later(engine::Api& api, Tlm& t, int minor);  // 2.minor
void generate_early(Tlm& t, engine::VoxelBuffer& vm, engine::Pos minp, engine::Pos maxp, uint64_t seed);

}  // namespace tlm
