// The chunk generator's ground: the soil family and beach of a column, and the soil surface with
// its climate (grass, dry grass or snow) and its plant. The per-node steps around them are
// ground_node in mapgen.h.
#include <algorithm>
#include <cmath>

#include "mods/tolvane_mapgen/climate.h"
#include "mods/tolvane_mapgen/mapgen.h"

namespace tlm {

bool Chunk::ground_beyond_map(const Column& col, const NodeAt& n, int k) const {
  const double v6 = engine::noise_3d(t.noises[5], engine::Vec3(col.x, n.y + k, col.z), t.world_seed());
  return v6 * col.slopes > n.y + k - col.mountain_ground;
}

void column_soils(Chunk& c, Column& col) {
  const Params& p = c.t.params;
  const BlockIds& ids = c.ids;
  const double v13 = c.n13[col.i2], v14 = c.n14[col.i2], v15 = c.n15[col.i2], v16 = c.n16[col.i2];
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
  col.raw_humidity = raw_humidity_of(v13, v15, c.n18[col.i2]);
}

void soil_surface(Chunk& c, const Column& col, const NodeAt& n, double thickness, int depth) {
  Tlm& t = c.t;
  const Params& p = t.params;
  engine::content_t* data = c.data;
  const double y = n.y;
  const Humidity h = humidity_of(p, col.raw_humidity, thickness, y, col.base_ground);
  const double above = y + 1;
  const double v17 = engine::noise_3d(t.noises[16], engine::Vec3(col.x, above, col.z), t.world_seed());
  const double v12 = c.four_noise_caves ? c.n12[n.i3] : -1;
  const double temp = temperature_of(p, v17, v12, above);

  if (temp > p.snow_threshold) {
    data[n.vi] = depth >= 1 ? (h.humidity <= p.dry_threshold ? col.dry_grass : col.grass) : c.ids[Role::stone];
  } else {
    data[n.vi] = depth >= 1 ? col.snow : c.ids[Role::stone];
    data[n.vi + c.ystride] = c.ids[Role::snow_layer];
  }
  if (depth < 1) return;

  Conditions cd;
  cd.v1 = c.n1[col.i2];
  cd.v2 = col.river_distance;
  cd.v3 = c.n3[col.i2] * c.n3[col.i2];
  cd.v4 = c.n4[col.i2];
  cd.v5 = c.n5[col.i2];
  cd.v6 = c.n6[n.i6];
  cd.v7 = c.n7[col.i2];
  if (c.four_noise_caves) {
    cd.v8 = c.n8[n.i3];
    cd.v9 = c.n9[n.i3];
    cd.v10 = c.n10[n.i3];
    cd.v11 = c.n11[n.i3];
    cd.v12 = c.n12[n.i3];
  }
  cd.v13 = c.n13[col.i2];
  cd.v14 = c.n14[col.i2];
  cd.v15 = c.n15[col.i2];
  cd.v16 = c.n16[col.i2];
  cd.v17 = v17;
  cd.v18 = c.n18[col.i2];
  if (c.simple_caves) {
    cd.v19 = c.n19[n.i3];
    cd.v20 = c.n20[n.i3];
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
