// Climate and elevation queries: for any position, what the chunk generator computes there from
// its maps, taken from single noise values of the same sets.
#include <cmath>
#include <limits>

#include "mods/tolvane_mapgen/climate.h"
#include "mods/tolvane_mapgen/versions.h"

namespace tlm {

namespace {

double noise(const Tlm& t, const NoisePos& p, int i) {
  if (i < 1 || i > (int)t.noises.size()) return 0;
  const engine::NoiseParams& np = t.noises[(size_t)(i - 1)];
  if (const Pos2d* q = std::get_if<Pos2d>(&p)) return engine::noise_2d(np, q->x, q->y, t.world_seed());
  return engine::noise_3d(np, std::get<engine::Vec3>(p), t.world_seed());
}

double noise(const Tlm& t, const NoisePos& p, Noise n) { return noise(t, p, number(n)); }

double humidity_raw(const Tlm& t, Pos2d p) { return raw_humidity_of(noise(t, p, Noise::clay), noise(t, p, Noise::sand), noise(t, p, Noise::humidity)); }

double humidity(const Tlm& t, engine::Vec3 p) {
  const Params& pr = t.params;
  Pos2d col = pos2d(p);
  double thickness = std::max(noise(t, col, Noise::dirt_thickness) - std::sqrt(std::fabs(p.y)) / pr.dirt_reduction, 0.0);
  double v3 = noise(t, col, Noise::valley_depth);
  double base_ground = noise(t, col, Noise::base_height) + v3 * v3;
  return humidity_of(pr, humidity_raw(t, col), thickness, p.y, base_ground).humidity;
}

double temperature(const Tlm& t, engine::Vec3 p) {
  // Noise 12 (the underground heat) has no say above 0.
  double v12 = p.y > 0 ? 0 : noise(t, p, Noise::lava);
  return temperature_of(t.params, noise(t, p, Noise::temperature), v12, p.y);
}

// The point value of noise i at a position, as a version takes it.
using PointQuery = double (*)(const Tlm& t, const NoisePos& p, int i);

double point(const Tlm& t, const NoisePos& p, Noise n, PointQuery q) { return q(t, p, number(n)); }

// The earlier versions' point value: the engine's four-number single noise (no lacunarity) at
// the position divided by the set's spread, scaled and offset.
double early_noise(const Tlm& t, const NoisePos& p, int i) {
  if (i < 1 || i > (int)t.noises.size()) return 0;
  const engine::NoiseParams& np = t.noises[(size_t)(i - 1)];
  double v;
  if (const Pos2d* q = std::get_if<Pos2d>(&p)) {
    v = engine::noise_single_2d(np.seed, np.octaves, np.persistence, q->x / np.spread.x, q->y / np.spread.y,
                                t.world_seed());
  } else {
    const engine::Vec3 r = std::get<engine::Vec3>(p);
    v = engine::noise_single_3d(np.seed, np.octaves, np.persistence,
                                {r.x / np.spread.x, r.y / np.spread.y, r.z / np.spread.z}, t.world_seed());
  }
  return v * np.scale + np.offset;
}

// The current version finds a river column at once and shapes its valleys by the river
// distance; the earlier ones (`early`) search every column and shape by noise 2 itself.
Elevation elevation(const Tlm& t, Pos2d p, PointQuery q, bool early) {
  const Params& pr = t.params;
  double v1 = point(t, p, Noise::base_height, q);
  double n2 = point(t, p, Noise::rivers, q);
  double v2 = early ? n2 : std::fabs(n2) - pr.river_size;
  double v3 = point(t, p, Noise::valley_depth, q);
  v3 *= v3;
  double base_ground = v1 + v3;
  if (!early && v2 < 0) return {std::ceil(base_ground), true};
  double v4 = point(t, p, Noise::valley_profile, q), v5 = point(t, p, Noise::slopes, q);
  double valley_height = v3 * (1 - std::exp(-(v2 / v4) * (v2 / v4)));
  double mountain_ground = base_ground + valley_height;
  double slopes = v5 * valley_height;
  // A recorded set can make a term infinite or no number: such a column has no ground.
  if (!std::isfinite(mountain_ground) || !std::isfinite(slopes))
    return {-std::numeric_limits<double>::infinity(), false};

  const engine::NoiseParams& np6 = t.noise(Noise::filling);
  auto ground = [&](double y) {
    return point(t, engine::Vec3{p.x, y, p.y}, Noise::filling, q) * slopes > y - mountain_ground;
  };
  // Beyond |slopes| times the bound of noise 6 (its offset included) from the mountain ground
  // every level is open above and ground below; the cap keeps a broken noise set (not a number)
  // from walking on.
  double limit =
      std::fabs(slopes) * (std::fabs(np6.offset) + std::fabs(np6.scale) * engine::noise_amplitude(np6)) + 2;
  if (!(limit < 62000)) limit = 62000;

  double y = std::floor(mountain_ground + 0.5);
  if (ground(y)) {
    for (int steps = 0; ground(y) && steps < limit; ++steps) y += 1;
    return {y, false};
  }
  y -= 1;
  for (int steps = 0; !ground(y) && steps < limit; ++steps) y -= 1;
  return {y + 1, false};
}

}  // namespace

void load_functions(engine::Api&, Tlm& t) {
  const Tlm* self = &t;  // the queries are members of the table they read
  t.get_noise = [self](const NoisePos& p, int i) { return noise(*self, p, i); };
  t.get_humidity_raw = [self](Pos2d p) { return humidity_raw(*self, p); };
  t.get_humidity = [self](engine::Vec3 p) { return humidity(*self, p); };
  t.test_dry = [self](engine::Vec3 p) { return humidity(*self, p) <= self->params.dry_threshold; };
  t.get_temperature = [self](engine::Vec3 p) { return temperature(*self, p); };
  t.test_snow = [self](engine::Vec3 p) { return temperature(*self, p) <= self->params.snow_threshold; };
  t.get_elevation = [self](Pos2d p) { return elevation(*self, p, noise, false); };
}

void load_later_queries(Tlm& t, int minor) {
  const Tlm* self = &t;
  auto q = [self](const NoisePos& p, Noise n) { return early_noise(*self, p, number(n)); };
  t.get_noise = [self](const NoisePos& p, int i) { return early_noise(*self, p, i); };
  t.get_humidity_raw = [q](Pos2d p) {
    return raw_humidity_of(q(p, Noise::clay), q(p, Noise::sand), q(p, Noise::humidity));
  };
  // Raw humidity plus the water near; no dirt term.
  t.get_humidity = [self, q](engine::Vec3 p) {
    const Pos2d col = pos2d(p);
    const double v3 = q(col, Noise::valley_depth);
    const double base_ground = q(col, Noise::base_height) + v3 * v3;
    const double raw = self->get_humidity_raw(col);
    return raw + humidity_of(self->params, raw, 0, p.y, base_ground).water;
  };
  t.get_temperature = [self, q](engine::Vec3 p) {
    const double v12 = p.y > 0 ? 0 : q(p, Noise::lava);
    return temperature_of(self->params, q(p, Noise::temperature), v12, p.y);
  };
  // 2.1 finds river columns at once and shapes its valleys by the river distance.
  t.get_elevation = [self, minor](Pos2d p) { return elevation(*self, p, early_noise, minor == 0); };
  load_early_spawn(t);
}

void load_early_queries(Tlm& t) {
  const Tlm* self = &t;
  t.get_noise = [self](const NoisePos& p, int i) { return early_noise(*self, p, i); };
  t.get_elevation = [self](Pos2d p) { return elevation(*self, p, early_noise, true); };
  load_early_spawn(t);
}

}  // namespace tlm
