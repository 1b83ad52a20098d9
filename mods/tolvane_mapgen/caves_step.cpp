// The chunk generator's caves: lava on their floors, and with `cave_stuff` the decorations of
// their floors (stalagmites, mushrooms, dirt, a little river water) and ceilings (stalactites,
// glowing fungal stone).
#include <cmath>
#include <cstdint>

#include "mods/tolvane_mapgen/mapgen.h"

namespace tlm {

namespace {

bool mushroom_warm(double t) { return t > 1.2 && t < 1.6; }

double temperature_at(const Chunk& c, const Column& col, const NodeAt& n) {
  return c.t.get_temperature ? c.t.get_temperature(engine::Vec3(col.x, n.y, col.z)) : 0;
}

bool lava_here(const Chunk& c, const NodeAt& n) {
  if (c.simple_caves) {
    if (n.y > c.t.params.lava_max_height) return false;
    // A draw from the noises: 0 to 999, also for negative sums.
    const double sum = (c.map(Noise::simple_cave1)[n.i3] + c.map(Noise::simple_cave2)[n.i3]) * 100000;
    const int64_t k = (int64_t)std::floor(sum);
    const int64_t sr = ((k % 1000) + 1000) % 1000;
    return (double)sr < std::ceil(-n.y / 10000.0) && n.y > c.minp.y &&
           c.data[n.vi - c.ystride] == c.ids[Role::stone];
  }
  return c.cls[n.iw] & kLava;
}

}  // namespace

void cave_node(Chunk& c, const Column& col, const NodeAt& n) {
  engine::content_t* data = c.data;
  const BlockIds& ids = c.ids;
  if (lava_here(c, n)) {
    data[n.vi] = ids[Role::lava];
    return;
  }
  if (!c.cave_stuff) return;  // the cave stays as the buffer held it
  c.last_cave = n.vi;

  // How far down the floor's stone lies: 1 to 3, or none. Below the chunk lies its margin, which
  // reads as nothing generated: what a neighbour holds there must not change the draws.
  const int64_t ys = c.ystride;
  int count = 0;
  for (int k = 1; k <= 3 && n.y - k >= c.minp.y; ++k) {
    const engine::content_t below = data[n.vi - k * ys];
    if (below != ids[Role::air]) {
      if (below == ids[Role::stone]) count = k;
      break;
    }
  }
  // The temperature has no random part, so it is asked only where a rule reads it.
  std::optional<double> temp;
  auto warm = [&] {
    if (!temp) temp = temperature_at(c, col, n);
    return mushroom_warm(*temp);
  };
  engine::Random& rng = *c.rng;
  if (count == 1 && rng.real() < 0.18) {
    const double r = rng.real();
    if (r < 0.01) {
      data[n.vi] = ids[Role::river_water];
    } else if (r < 0.04) {
    } else if (r < 0.13 && warm()) {
      data[n.vi - ys] = ids[Role::dirt];
      data[n.vi] = ids[Role::mushroom_red];
    } else if (r < 0.22 && warm()) {
      data[n.vi - ys] = ids[Role::dirt];
      data[n.vi] = ids[Role::mushroom_brown];
    } else if (r < 0.44) {
      data[n.vi - ys] = ids[Role::dirt];
    } else {
      data[n.vi] = ids[Role::stalagmite];
    }
  } else if (count == 2 && warm() && rng.real() < 0.01) {
    data[n.vi] = ids[Role::huge_mushroom_cap];
    data[n.vi - ys] = ids[Role::giant_mushroom_stem];
    data[n.vi - 2 * ys] = ids[Role::dirt];
  } else if (count == 3 && warm() && rng.real() < 0.005) {
    data[n.vi] = ids[Role::giant_mushroom_cap];
    data[n.vi - ys] = ids[Role::giant_mushroom_stem];
    data[n.vi - 2 * ys] = ids[Role::giant_mushroom_stem];
    data[n.vi - 3 * ys] = ids[Role::dirt];
  }
}

void ceiling_node(Chunk& c, const Column& col, const NodeAt& n) {
  engine::content_t* data = c.data;
  const BlockIds& ids = c.ids;
  const int64_t below = n.vi - c.ystride;
  if (c.rng->real() < 0.13) {
    if (data[below] == ids[Role::air] && c.rng->real() < 0.75) {
      data[n.vi] = ids[Role::stone];
      data[below] = ids[Role::stalactite];
      return;
    }
    if (mushroom_warm(temperature_at(c, col, n))) {
      data[n.vi] = ids[Role::glowing_fungal_stone];
      return;
    }
    // Neither: ground is never left open, an undecorated ceiling is stone.
  }
  data[n.vi] = ids[Role::stone];
}

}  // namespace tlm
