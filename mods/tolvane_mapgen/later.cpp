// Versions 2.0 to 2.2 of the valley generator: their noise sets and parameters over the current
// chunk generator's switches, their growers and their queries.
#include <cmath>

#include "engine/api/api.h"
#include "mods/tolvane_mapgen/tlm.h"
#include "mods/tolvane_mapgen/versions.h"

namespace tlm {

// Noises come first because two parameters are worked out from their offsets, then the parameters
// and the later profile are stored in the table. The chunk handler looks that table up at each run
// and branches on the profile's minor number. Growers and queries are installed last.
void load_later(engine::Api& api, Tlm& t, int minor) {
  t.noises.clear();
  for (int i = 1; i <= 18; ++i) {
    engine::NoiseParams np = builtin_noise(i);
    if (i == number(Noise::dirt_thickness)) np.offset = 3;
    t.noises.push_back(t.define("noise_" + std::to_string(i), np));
  }
  t.after_mapgen = {};

  constexpr double kHuge = 1e9;
  Params& p = t.params;
  // The reset gives parameters not set below their defaults, so it must precede every assignment
  // through p.
  p = Params{};
  LaterProfile lp;
  lp.minor = minor;
  // 2.1 carves rounded beds of this depth (plus 1).
  if (minor >= 1) p.river_depth = t.define("river_depth", 3, 0, 1000) + 1;
  // A percentage: 5 becomes 0.05, and a column is river where noise 2 lies within 0.05 of zero.
  p.river_size = t.define("river_size", 5, 0, kHuge) / 100;
  p.caves_size = t.define("caves_size", 7, 0, kHuge) / 100;
  // The lower bound stays above zero because the generator divides y by this depth.
  p.lava_depth = t.define("lava_depth", 2000, 0.001, kHuge);
  p.lava_max_height = t.define("lava_max_height", -1, -kHuge, kHuge);
  p.altitude_chill = t.define("altitude_chill", 90, 0.001, kHuge);
  // The version test comes first, so the setting is defined only from 2.2 on.
  const bool cave_stuff = minor >= 2 && t.define("cave_stuff", false);
  const double average_stone_level = t.define("average_stone_level", 180, 0, kHuge);
  const double average_snow_level = t.define("average_snow_level", 100, -kHuge, kHuge);
  p.player_max_distance = t.define("player_max_distance", 450, 0, 31000);
  p.clay_threshold = t.define("clay_threshold", 1, -kHuge, kHuge);
  p.silt_threshold = t.define("silt_threshold", 1, -kHuge, kHuge);
  p.sand_threshold = t.define("sand_threshold", 0.75, -kHuge, kHuge);
  p.dirt_threshold = t.define("dirt_threshold", 0.5, -kHuge, kHuge);
  lp.tree_density = t.define("tree_density", 5, 0, 100) / 100;
  p.trees = t.define("trees", true);
  lp.plant_density = t.define("plant_density", 32, 0, 100) / 100;
  p.plants = t.define("plants", true);
  p.water_level = t.define("water_level", 1, -31000, 31000);
  p.river_water = minor >= 1 && t.define("river_water", true);
  // With 180 and offset 3 this is 13.42 / 3.5 = 3.83. At y = 180 the generator then subtracts 3.5
  // from the dirt thickness.
  p.dirt_reduction = std::sqrt(average_stone_level) / (t.noise(Noise::dirt_thickness).offset + 0.5);
  // Halves once per altitude_chill of height: 100 / 90 gives about 0.46 of the temperature offset.
  p.snow_threshold = t.noise(Noise::temperature).offset * std::pow(0.5, average_snow_level / p.altitude_chill);
  // Always the four-noise caves without decorations, the ores, no sheets and no leaf colours.
  p.caves = true;
  p.simple_caves = false;
  p.cave_stuff = cave_stuff;
  p.ores = true;
  p.stone_ores = p.leaves_colors = false;
  t.later = lp;
  t.whole_blob_box = minor == 0;

  load_generate(api, t);
  install_later_growers(api, t, minor);
  load_later_queries(t, minor);
}

}  // namespace tlm
