#pragma once
// The valley generator's noise sets by name, and the store of the sets a world uses with their
// cached maps. A set's number stays its key in tlm.conf (`noise_<number>`).
#include <memory>
#include <span>
#include <vector>

#include "engine/core/pos.h"
#include "engine/core/worker.h"
#include "engine/mapgen/noise.h"

namespace engine {
class Api;
}

namespace tlm {

struct Pos2d {
  double x = 0, y = 0;  // y is the world's z
  bool operator==(const Pos2d&) const = default;
};

enum class Noise {
  base_height = 1,
  rivers,
  valley_depth,
  valley_profile,
  slopes,
  filling,  // 3D
  dirt_thickness,
  cave1, cave2, cave3, cave4,  // 3D, the four-noise caves; cave4 is also the first lava noise
  lava,                        // 3D, the second lava noise and the underground heat
  clay, silt, sand,
  beaches,
  temperature,  // 3D, single values only
  humidity,
  simple_cave1, simple_cave2,  // 3D
};
inline constexpr int kNoiseCount = 20;
inline constexpr int number(Noise n) { return (int)n; }

// The built-in set (1 to 20).
const engine::NoiseParams& builtin_noise(int i);

// The sets of this world (noises[number - 1]) and maps of them, made once per size and kept.
class NoiseSets {
 public:
  explicit NoiseSets(engine::Api& api) : api_(&api) {}
  std::vector<engine::NoiseParams> noises;
  const engine::NoiseParams& noise(Noise n) const { return noises.at((size_t)number(n) - 1); }
  uint64_t world_seed() const;
  std::span<const double> noisemap(Noise n, Pos2d origin, Pos2d size);
  std::span<const double> noisemap(Noise n, engine::Vec3 origin, engine::Pos size);

 private:
  struct MapCache {
    int i = 0;
    engine::Pos size;
    bool three_d = false;
    std::unique_ptr<engine::NoiseMap> map;
  };
  engine::NoiseMap& map_for(int i, engine::Pos size, bool three_d);
  engine::Api* api_;
  engine::PerWorker<std::vector<MapCache>> maps_;  // each generation worker has its own
};

}  // namespace tlm
