// The spawn search: a random point within the spawn distance, walked toward the origin until the
// ground there is dry land above the sea.
#include <cmath>
#include <numbers>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

namespace {

double round_half_up(double v) { return std::floor(v + 0.5); }

bool spawn(Tlm& t, const engine::PlayerPtr& player) {
  if (!t.get_elevation) return false;
  const Params& p = t.params;
  engine::Random& rng = t.api->random();
  double angle = rng.real() * 2 * std::numbers::pi;
  double spawn_distance = std::max(p.player_max_distance, 0.0);
  double d = rng.real() * spawn_distance;
  Pos2d dir{std::cos(angle), std::sin(angle)};
  Pos2d point{dir.x * d, dir.y * d};

  auto dry = [&](const Elevation& e) { return e.level >= p.water_level + 2 && !e.river; };
  Elevation e = t.get_elevation(point);
  // The highest level met on the walk, should no dry land lie on it.
  Pos2d best = point;
  Elevation best_e = e;
  // d steps reach the origin; spawn_distance more would leave the circle on the far side.
  const double max_steps = std::min(std::ceil(d + spawn_distance), 62000.0);
  bool found = dry(e);
  for (int step = 0; !found && step < max_steps; ++step) {
    point = {point.x - dir.x, point.y - dir.y};
    e = t.get_elevation({round_half_up(point.x), round_half_up(point.y)});
    if (e.level > best_e.level) {
      best = point;
      best_e = e;
    }
    found = dry(e);
  }

  engine::Vec3 target;
  if (found) {
    target = {round_half_up(point.x), round_half_up(e.level + 1), round_half_up(point.y)};
  } else {
    // No dry land on the whole walk (a sea world): the highest point met, raised to the sea's
    // surface so that nobody starts under water.
    double level = std::max(best_e.level, std::floor(p.water_level) + 1);
    target = {round_half_up(best.x), round_half_up(level + 1), round_half_up(best.y)};
    t.api->log().warning("[Tolvane Mapgen] no dry land found for " + engine::player_name_of(player) +
                         " within the spawn distance; placing at " + engine::pos_to_string(target));
  }
  if (player) player->set_pos(target);
  return true;
}

}  // namespace

void load_spawn(engine::Api&, Tlm& t) {
  Tlm* self = &t;
  t.spawnplayer = [self](engine::PlayerPtr player) { return spawn(*self, player); };
}

}  // namespace tlm
