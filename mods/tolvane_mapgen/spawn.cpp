// The spawn searches: a walk along a line until the ground there is dry land above the sea.
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "mods/tolvane_mapgen/tlm.h"
#include "mods/tolvane_mapgen/versions.h"

namespace tlm {

namespace {

double round_half_up(double v) { return std::floor(v + 0.5); }

// A walk along a line: from `start` by `step` until `land` accepts the point and its elevation
// (taken at the start as it is, later at the point made whole), at most `max_steps` steps.
struct Walk {
  Pos2d start, step;
  double max_steps = 0;
  std::function<bool(Pos2d point, const Elevation& e)> land;
};

bool walk_to_land(Tlm& t, const engine::PlayerPtr& player, const Walk& w) {
  const Params& p = t.params;
  Pos2d point = w.start;
  Elevation e = t.get_elevation(point);
  // The highest level met on the walk, should no land lie on it.
  Pos2d best = point;
  Elevation best_e = e;
  bool found = w.land(point, e);
  const double max_steps = std::min(w.max_steps, 62000.0);
  for (int step = 0; !found && step < max_steps; ++step) {
    point = {point.x + w.step.x, point.y + w.step.y};
    e = t.get_elevation({round_half_up(point.x), round_half_up(point.y)});
    if (e.level > best_e.level) {
      best = point;
      best_e = e;
    }
    found = w.land(point, e);
  }

  engine::Vec3 target;
  if (found) {
    target = {round_half_up(point.x), round_half_up(e.level + 1), round_half_up(point.y)};
  } else {
    // No land on the whole walk (a sea world): the highest point met, raised to the sea's
    // surface so that nobody starts under water.
    double level = std::max(best_e.level, std::floor(p.water_level) + 1);
    target = {round_half_up(best.x), round_half_up(level + 1), round_half_up(best.y)};
    t.api->log().warning("[Tolvane Mapgen] no dry land found for " + engine::player_name_of(player) +
                         " within the spawn distance; placing at " + engine::pos_to_string(target));
  }
  if (player) player->set_pos(target);
  return true;
}

bool spawn(Tlm& t, const engine::PlayerPtr& player) {
  if (!t.get_elevation) return false;
  const Params& p = t.params;
  engine::Random& rng = t.api->random();
  double angle = rng.real() * 2 * std::numbers::pi;
  double spawn_distance = std::max(p.player_max_distance, 0.0);
  double d = rng.real() * spawn_distance;
  Pos2d dir{std::cos(angle), std::sin(angle)};
  // d steps reach the origin; spawn_distance more would leave the circle on the far side.
  return walk_to_land(t, player,
                      {{dir.x * d, dir.y * d}, {-dir.x, -dir.y}, std::ceil(d + spawn_distance),
                       [&](Pos2d, const Elevation& e) { return e.level >= p.water_level + 2 && !e.river; }});
}

// Versions 1.0 and 1.1 walk outward from the origin along one random direction; their walk has
// no end of its own, the later versions' distance bounds it.
bool spawn_outward(Tlm& t, const engine::PlayerPtr& player) {
  engine::Random& rng = t.api->random();
  double angle = rng.real() * 2 * std::numbers::pi;
  Pos2d dir{std::cos(angle), std::sin(angle)};
  return walk_to_land(t, player, {{0, 0}, dir, 450, [](Pos2d, const Elevation& e) { return e.level >= 2; }});
}

// Versions 1.2 to 2.1 walk from a random point toward the origin and past it, also leaving
// river columns (by noise 2 at the point itself).
bool spawn_toward(Tlm& t, const engine::PlayerPtr& player, double dry_from, bool river_flag = false) {
  const Params& p = t.params;
  engine::Random& rng = t.api->random();
  double angle = rng.real() * 2 * std::numbers::pi;
  Pos2d dir{std::cos(angle), std::sin(angle)};
  const double spawn_distance = std::max(p.player_max_distance, 0.0);
  const double d = rng.real() * spawn_distance;
  Tlm* tp = &t;
  return walk_to_land(t, player,
                      {{-d * dir.x, -d * dir.y}, dir, std::ceil(d + spawn_distance),
                       [tp, dry_from, river_flag, &p](Pos2d at, const Elevation& e) {
                         // 2.1 asks the elevation's river flag instead of noise 2.
                         if (river_flag) return e.level >= dry_from && !e.river;
                         return e.level >= dry_from && !(std::fabs(tp->get_noise(at, 2)) < p.river_size);
                       }});
}

}  // namespace

void load_spawn(engine::Api&, Tlm& t) {
  Tlm* self = &t;
  t.spawnplayer = [self](engine::PlayerPtr player) { return spawn(*self, player); };
}

void load_early_spawn(Tlm& t) {
  Tlm* self = &t;
  t.spawnplayer = [self](engine::PlayerPtr player) {
    if (self->later && self->later->minor >= 2) return spawn(*self, player);
    if (self->later) return spawn_toward(*self, player, self->params.water_level + 2, self->later->minor >= 1);
    const int minor = self->early ? self->early->minor : 3;
    if (minor <= 1) return spawn_outward(*self, player);
    return spawn_toward(*self, player, minor == 2 ? 3 : self->params.water_level + 2);
  };
}

}  // namespace tlm
