#pragma once
// The climate and elevation queries of the version a world runs, and what they answer.
#include <functional>
#include <variant>

#include "engine/core/pos.h"
#include "mods/tolvane_mapgen/noise_sets.h"

namespace tlm {

struct Elevation {
  double level = 0;    // the first open level above the ground
  bool river = false;  // a river column: the level is its base ground rounded up
};

using NoisePos = std::variant<Pos2d, engine::Vec3>;

struct Queries {
  // Queries of the current version; empty in a world of another version.
  std::function<double(const NoisePos& p, int i)> get_noise;
  std::function<double(Pos2d)> get_humidity_raw;
  std::function<double(engine::Vec3)> get_humidity;
  std::function<bool(engine::Vec3)> test_dry;
  std::function<double(engine::Vec3)> get_temperature;
  std::function<bool(engine::Vec3)> test_snow;
  std::function<Elevation(Pos2d)> get_elevation;
};

}  // namespace tlm
