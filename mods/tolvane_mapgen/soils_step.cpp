// The chunk generator's ground: the soil family and beach of a column, and the soil surface with
// its climate (grass, dry grass or snow) and its plant. The per-node steps around them are
// ground_node in mapgen.h.
#include <algorithm>
#include <cmath>

#include "mods/tolvane_mapgen/climate.h"
#include "mods/tolvane_mapgen/mapgen.h"

namespace tlm {

bool Chunk::ground_beyond_map(const Column& col, const NodeAt& n, int k) const {
  const double v6 = engine::noise_3d(t.noise(Noise::filling), engine::Vec3(col.x, n.y + k, col.z), t.world_seed());
  return v6 * col.slopes > n.y + k - col.mountain_ground;
}

void column_soils(Chunk& c, Column& col) {
  const Params& p = c.t.params;
  const BlockIds& ids = c.ids;
  const size_t i = col.i2;
  const double v13 = c.map(Noise::clay)[i], v14 = c.map(Noise::silt)[i], v15 = c.map(Noise::sand)[i];
  const double v16 = c.map(Noise::beaches)[i];
  // The largest soil noise past the dirt threshold picks the family; ties go to clay, then silt.
  const double m = std::max({v13, v14, v15});
  auto family = [&](Role dirt, Role grass, Role dry, Role snow) {
    col.dirt = ids[dirt];
    col.grass = ids[grass];
    col.dry_grass = ids[dry];
    col.snow = ids[snow];
  };
  auto whole = [&](Role r) { family(r, r, r, r); };
  if (m > p.dirt_threshold) {
    if (v13 == m) {
      if (v13 > p.clay_threshold) whole(Role::red_clay);
      else family(Role::clayey_dirt, Role::clayey_grass, Role::clayey_dry_grass, Role::clayey_snow);
    } else if (v14 == m) {
      if (v14 > p.silt_threshold) whole(Role::silt);
      else family(Role::silty_dirt, Role::silty_grass, Role::silty_dry_grass, Role::silty_snow);
    } else {
      if (v15 > p.sand_threshold) whole(Role::desert_sand);
      else family(Role::sandy_dirt, Role::sandy_grass, Role::sandy_dry_grass, Role::sandy_snow);
    }
  } else {
    family(Role::dirt, Role::grass, Role::dry_grass, Role::snow_soil);
  }
  col.beach = v15 > 0 && v16 > 0;
  col.beach_level = v15 * v16 + p.water_level;
  col.raw_humidity = raw_humidity_of(v13, v15, c.map(Noise::humidity)[col.i2]);
}

void soil_surface(Chunk& c, const Column& col, const NodeAt& n, double thickness, int depth) {
  if (c.later) return soil_surface_2_0(c, col, n, thickness, depth);
  Tlm& t = c.t;
  const Params& p = t.params;
  engine::content_t* data = c.data;
  const double y = n.y;
  const Humidity h = humidity_of(p, col.raw_humidity, thickness, y, col.base_ground);
  const double above = y + 1;
  const double v17 = engine::noise_3d(t.noise(Noise::temperature), engine::Vec3(col.x, above, col.z), t.world_seed());
  const double v12 = c.four_noise_caves ? c.map(Noise::lava)[n.i3] : -1;
  const double temp = temperature_of(p, v17, v12, above);

  if (temp > p.snow_threshold) {
    data[n.vi] = depth >= 1 ? (h.humidity <= p.dry_threshold ? col.dry_grass : col.grass) : c.ids[Role::stone];
  } else {
    data[n.vi] = depth >= 1 ? col.snow : c.ids[Role::stone];
    data[n.vi + c.ystride] = c.ids[Role::snow_layer];
  }
  if (depth < 1) return;

  Conditions cd;
  // The 2D maps at the column, the filling at the node; noise 3 squared and the river distance
  // as the walk uses them.
  for (Noise k : {Noise::base_height, Noise::valley_profile, Noise::slopes, Noise::dirt_thickness, Noise::clay,
                  Noise::silt, Noise::sand, Noise::beaches, Noise::humidity})
    cd[k] = c.map(k)[col.i2];
  const double depth3 = c.map(Noise::valley_depth)[col.i2];
  cd[Noise::valley_depth] = depth3 * depth3;
  cd[Noise::rivers] = col.river_distance;
  cd[Noise::filling] = c.map(Noise::filling)[n.i6];
  if (c.four_noise_caves)
    for (Noise k : {Noise::cave1, Noise::cave2, Noise::cave3, Noise::cave4, Noise::lava}) cd[k] = c.map(k)[n.i3];
  cd[Noise::temperature] = v17;
  if (c.simple_caves) {
    cd.simple_cave1 = c.map(Noise::simple_cave1)[n.i3];
    cd.simple_cave2 = c.map(Noise::simple_cave2)[n.i3];
  }
  cd.temp = temp;
  cd.humidity = h.humidity;
  cd.sea_water = h.sea_water;
  cd.river_water = h.river_water;
  cd.water = h.water;
  cd.thickness = thickness;
  const engine::Pos above_pos{col.x, n.y + 1, col.z};
  t.choose_generate_plant(cd, above_pos, c.vm.data, c.vm.area(), n.vi + c.ystride);
}

}  // namespace tlm
