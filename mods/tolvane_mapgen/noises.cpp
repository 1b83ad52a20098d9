// The twenty noise sets, their maps, the deferred-job queue, the timing lists, the generator's
// parameters and the two stone sheet ores.
#include <cmath>

#include "engine/api/api.h"
#include "engine/mapgen/mapgen.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

namespace {

// A plain row of numbers, filled by position: the order of the fields must match the columns of
// kNoises. The first row reads as offset -10, scale 50, spread 1024 on each axis, seed 5202, 6
// octaves, persistence 0.4 and lacunarity 2.
struct BuiltinNoise {
  double offset, scale, sx, sy, sz;
  int64_t seed;
  int octaves;
  double persistence, lacunarity;
};

// Noise 1 to 20: base height, rivers, valley depth, valley profile, slopes, filling (3D),
// dirt thickness, four cave noises, lava and heat, clay, silt, sand, beaches, temperature (3D,
// single values only), humidity, and the two noises of the simple caves.
constexpr BuiltinNoise kNoises[20] = {
    {-10, 50, 1024, 1024, 1024, 5202, 6, 0.4, 2},
    {0, 1, 256, 256, 256, -6050, 5, 0.6, 2},
    {5, 4, 512, 512, 512, -1914, 1, 1, 2},
    {0.6, 0.5, 512, 512, 512, 777, 1, 1, 2},
    {0.5, 0.5, 128, 128, 128, 746, 1, 1, 2},
    {0, 1, 256, 512, 256, 1993, 6, 0.8, 2},
    {4, 1.75, 256, 256, 256, 1605, 3, 0.5, 2},
    {0, 1, 32, 32, 32, -4640, 4, 0.5, 2},
    {0, 1, 32, 32, 32, 8804, 4, 0.5, 2},
    {0, 1, 32, 32, 32, -4780, 4, 0.5, 2},
    {0, 1, 32, 32, 32, -9969, 4, 0.5, 2},
    {0, 1, 64, 64, 64, 3314, 4, 0.5, 2},
    {0, 1, 256, 256, 256, 2835, 5, 0.5, 4},
    {0, 1, 256, 256, 256, 6674, 5, 0.5, 4},
    {0, 1, 256, 256, 256, 6940, 5, 0.5, 4},
    {2, 8, 256, 256, 256, 2349, 3, 0.5, 2},
    {2, 1, 768, 256, 768, -1805, 4, 0.5, 4},
    {0, 1, 243, 243, 243, -5787, 4, 0.5, 3},
    {0, 1, 64, 64, 64, -8402, 3, 0.5, 2},
    {0, 1, 64, 64, 64, 3944, 3, 0.5, 2},
};

// Fields are set by name, so anything NoiseParams has beyond these keeps its own default.
engine::NoiseParams to_params(const BuiltinNoise& b) {
  return {.offset = b.offset,
          .scale = b.scale,
          .spread = {b.sx, b.sy, b.sz},
          .seed = b.seed,
          .octaves = b.octaves,
          .persistence = b.persistence,
          .lacunarity = b.lacunarity};
}

void register_stone_sheets(engine::Api& api) {
  struct Sheet {
    const char* ore;
    // 64 bits wide because the sandstone seed, 4130293965, is larger than a signed 32-bit number
    // can hold.
    int64_t seed;
  };
  // Both sheets share every setting but the block and the seed; the separate seeds keep their
  // noise patterns from coinciding.
  for (Sheet s : {Sheet{"default:sandstone", 4130293965}, Sheet{"default:desert_stone", 163281090}}) {
    engine::OreDef def;
    def.type = engine::OreDef::Type::sheet;
    def.ore = s.ore;
    def.wherein = {"default:stone"};
    def.clust_num_ores = 250;
    def.clust_scarcity = 60;
    def.clust_size = 10;
    def.y_min = -1000;
    def.y_max = 31000;
    def.noise_threshold = 0.1;
    // No lacunarity of their own: the engine's default.
    def.noise_params =
        engine::NoiseParams{.offset = 0, .scale = 1, .spread = {256, 256, 256}, .seed = s.seed, .octaves = 5,
                            .persistence = 0.6};
    def.random_factor = 1.0;
    api.mapgen().register_ore(std::move(def));
  }
}

}  // namespace

// Numbers start at 1 and the vector at 0. Zero turns into a huge index after the cast, so at()
// throws for it just as for 21. The vector is built on the first call and never changed, which
// keeps the returned references valid.
const engine::NoiseParams& builtin_noise(int i) {
  static const std::vector<engine::NoiseParams> sets = [] {
    std::vector<engine::NoiseParams> v;
    for (const auto& b : kNoises) v.push_back(to_params(b));
    return v;
  }();
  return sets.at((size_t)(i - 1));
}

uint64_t NoiseSets::world_seed() const { return api_->mapgen().params().seed; }

// Finds or makes this worker's map for a noise, size and dimension. The key holds neither the seed
// nor the noise parameters, so noises must be final before the first map is made.
engine::NoiseMap& NoiseSets::map_for(int i, engine::Pos size, bool three_d) {
  std::vector<MapCache>& maps = maps_.local();
  for (auto& m : maps)
    if (m.i == i && m.size == size && m.three_d == three_d) return *m.map;
  MapCache c;
  c.i = i;
  c.size = size;
  c.three_d = three_d;
  // An unknown number throws here, before anything is added to the cache. The map lives on the
  // heap, so references handed out earlier survive when the vector grows and moves its entries.
  c.map = std::make_unique<engine::NoiseMap>(noises.at((size_t)(i - 1)), world_seed(), size.x, size.y, size.z);
  maps.push_back(std::move(c));
  return *maps.back().map;
}

std::span<const double> NoiseSets::noisemap(Noise n, Pos2d origin, Pos2d size) {
  // The second component of a Pos2d is the world's z, so a size of 80 by 80 becomes {80, 1, 80}
  // and yields 6400 values. Fractions are cut off.
  engine::Pos s{(int)size.x, 1, (int)size.y};
  engine::NoiseMap& m = map_for(number(n), s, false);
  const double* p = m.map_2d(origin.x, origin.y);
  // The span owns nothing and no values are copied: it points at what the cached map returned.
  return {p, (size_t)s.x * (size_t)s.z};
}

std::span<const double> NoiseSets::noisemap(Noise n, engine::Vec3 origin, engine::Pos size) {
  engine::NoiseMap& m = map_for(number(n), size, true);
  const double* p = m.map_3d(origin);
  // Each factor is widened before multiplying, so the product is not computed in int. A size of 80
  // by 82 by 80 gives 524800 values.
  return {p, (size_t)size.x * (size_t)size.y * (size_t)size.z};
}

void Tlm::execute_after_mapgen() {
  // By index: a job may queue further jobs, which run in the same pass.
  std::vector<std::function<void()>>& jobs = after_mapgen.local();
  for (size_t k = 0; k < jobs.size(); ++k) {
    // The job is moved out before it runs: if it queues another, the vector may reallocate, and a
    // callable still stored there would be destroyed while running.
    auto job = std::move(jobs[k]);
    job();
  }
  // Emptied so that the next pass on this worker does not run the same jobs again.
  jobs = {};
}

void load_noises(engine::Api& api, Tlm& t) {
  // Cleared first so that a second load does not append: noises[number - 1] must stay the set of
  // that number. The sets also have to be in place before the thresholds below, which read two of
  // their offsets.
  t.noises.clear();
  for (int i = 1; i <= kNoiseCount; ++i) t.noises.push_back(t.define("noise_" + std::to_string(i), builtin_noise(i)));

  t.after_mapgen = {};
  t.timings = {};

  // Numbers outside these ranges would divide by zero, take roots of negative numbers or reach
  // beyond the map; they fall back to the default.
  constexpr double kHuge = 1e9, kMap = 31000;
  Params& p = t.params;
  // The setting is shifted by one, so the default 3 is stored as 4. The next two are divided by
  // 100: 5 becomes 0.05 and 7 becomes 0.07.
  p.river_depth = t.define("river_depth", 3, 0, 1000) + 1;
  p.river_size = t.define("river_size", 5, 0, kHuge) / 100;
  p.caves_size = t.define("caves_size", 7, 0, kHuge) / 100;
  p.lava_depth = t.define("lava_depth", 2000, 0.001, kHuge);
  p.lava_max_height = t.define("lava_max_height", -1, -kHuge, kHuge);
  p.altitude_chill = t.define("altitude_chill", 90, 0.001, kHuge);
  p.caves = t.define("caves", true);
  p.simple_caves = t.define("simple_caves", false);
  p.cave_stuff = t.define("cave_stuff", false);
  double average_stone_level = t.define("average_stone_level", 180, 0, kHuge);
  // With the default level 180 and the built-in thickness offset 4 this is 13.42 / 3.5, about
  // 3.83. The lower limit of 0 on the level keeps the root real.
  p.dirt_reduction = std::sqrt(average_stone_level) / (t.noise(Noise::dirt_thickness).offset - 0.5);
  double average_snow_level = t.define("average_snow_level", 100, -kHuge, kHuge);
  // The mean temperature halved once for every altitude_chill nodes of height. With offset 2,
  // level 100 and chill 90 it is 2 * 0.5^(100/90), about 0.93. The minimum of 0.001 on the chill
  // keeps the division defined.
  p.snow_threshold = t.noise(Noise::temperature).offset * std::pow(0.5, average_snow_level / p.altitude_chill);
  p.dry_threshold = t.define("dry_dirt_threshold", 0.6, -kHuge, kHuge);
  p.player_max_distance = t.define("player_max_distance", 450, 0, kMap);
  p.clay_threshold = t.define("clay_threshold", 1, -kHuge, kHuge);
  p.silt_threshold = t.define("silt_threshold", 1, -kHuge, kHuge);
  p.sand_threshold = t.define("sand_threshold", 0.75, -kHuge, kHuge);
  p.dirt_threshold = t.define("dirt_threshold", 0.5, -kHuge, kHuge);
  p.water_level = t.define("water_level", 1, -kMap, kMap);
  p.river_water = t.define("river_water", true);
  p.ores = t.define("ores", true);
  p.stone_ores = t.define("stone_ores", true);
  if (p.stone_ores) register_stone_sheets(api);
}

}  // namespace tlm
