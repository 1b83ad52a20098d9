#pragma once
// The climate formulas that the chunk generator and the queries share, so that both give the
// same number for the same noise values (a threshold met exactly is met by both).
#include <cmath>

#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

struct Humidity {
  double soil = 0, sea_water = 0, river_water = 0, water = 0, humidity = 0;
};

// At height y of a column with this raw humidity, dirt thickness and base ground.
inline Humidity humidity_of(const Params& p, double raw, double thickness, double y, double base_ground) {
  Humidity h;
  h.soil = raw * (1 - std::exp(-thickness - 0.5));
  h.sea_water = std::pow(0.5, std::max((y - p.water_level) / 6, 0.0));
  h.river_water = std::pow(0.5, std::max((y - base_ground) / 3, 0.0));
  h.water = h.sea_water + (1 - h.sea_water) * h.river_water;
  h.humidity = h.soil * (1 + h.water);
  return h;
}

// At height y with noise 17 and noise 12 there; above 0 noise 12 has no say.
inline double temperature_of(const Params& p, double v17, double v12, double y) {
  if (y > 0) return v17 * std::pow(0.5, y / p.altitude_chill);
  return v17 * std::pow(0.5, -y / p.altitude_chill) + 20 * (v12 + 1) * (1 - std::pow(2.0, y / p.lava_depth));
}

inline double raw_humidity_of(double v13, double v15, double v18) { return std::pow(2.0, v13 - v15 + 2 * v18); }

}  // namespace tlm
