// The chunk generator of the current version: block roles, noise maps, terrain shape, rivers
// and water, then the write-out.
#include "mods/tolvane_mapgen/mapgen.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>

#include "engine/api/api.h"
#include "engine/core/clock.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"

namespace tlm {

namespace {

struct RoleDef {
  const char* name;
  Role fallback;
};

// In the order of the Role enumeration.
constexpr RoleDef kRoles[(size_t)Role::count] = {
    {"default:stone", Role::air},
    {"default:dirt", Role::stone},
    {"default:dirt_with_grass", Role::dirt},
    {"default:dirt_with_dry_grass", Role::grass},
    {"default:dirt_with_snow", Role::dirt},
    {"tolvane_mapgen:dirt_clayey", Role::dirt},
    {"tolvane_mapgen:dirt_clayey_with_grass", Role::grass},
    {"tolvane_mapgen:dirt_clayey_with_dry_grass", Role::dry_grass},
    {"tolvane_mapgen:dirt_clayey_with_snow", Role::snow_soil},
    {"tolvane_mapgen:dirt_silty", Role::dirt},
    {"tolvane_mapgen:dirt_silty_with_grass", Role::grass},
    {"tolvane_mapgen:dirt_silty_with_dry_grass", Role::dry_grass},
    {"tolvane_mapgen:dirt_silty_with_snow", Role::snow_soil},
    {"tolvane_mapgen:dirt_sandy", Role::dirt},
    {"tolvane_mapgen:dirt_sandy_with_grass", Role::grass},
    {"tolvane_mapgen:dirt_sandy_with_dry_grass", Role::dry_grass},
    {"tolvane_mapgen:dirt_sandy_with_snow", Role::snow_soil},
    {"default:desert_sand", Role::sand},
    {"default:sand", Role::dirt},
    {"tolvane_mapgen:silt", Role::dirt},
    {"tolvane_mapgen:red_clay", Role::dirt},
    {"default:water_source", Role::air},
    {"default:river_water_source", Role::water},
    {"default:lava_source", Role::air},
    {"default:snow", Role::air},
    {"tolvane_mapgen:glowing_fungal_stone", Role::stone},
    {"tolvane_mapgen:stalactite", Role::air},
    {"tolvane_mapgen:stalagmite", Role::air},
    {"tolvane_mapgen:huge_mushroom_cap", Role::air},
    {"tolvane_mapgen:giant_mushroom_cap", Role::air},
    {"tolvane_mapgen:giant_mushroom_stem", Role::air},
    {"flowers:mushroom_fertile_red", Role::air},
    {"flowers:mushroom_fertile_brown", Role::air},
    {"air", Role::air},
};

constexpr engine::Pos kReachBelow{8, 3, 8}, kReachAbove{8, 16, 8};

constexpr int kSlab = 20;  // columns of x whose 3D maps a chunk holds at a time

}  // namespace

BlockIds lookup_blocks(Tlm& t) {
  const engine::Registry& reg = t.api->registry();
  static std::mutex missing_mutex;  // chunks look their blocks up on several workers
  BlockIds ids;
  for (size_t i = 0; i < (size_t)Role::count; ++i) {
    // Every fallback lies nearer to air, which always exists, so the walk ends.
    Role r = (Role)i;
    std::optional<engine::content_t> id;
    for (int steps = 0; !(id = reg.content_id(kRoles[(size_t)r].name)) && steps < (int)Role::count; ++steps)
      r = kRoles[(size_t)r].fallback;
    ids.id[i] = id.value_or(engine::CONTENT_AIR);
    if (r == (Role)i) continue;
    std::lock_guard lock(missing_mutex);
    if (t.missing_blocks.insert(kRoles[i].name).second) {
      std::string line = std::string("[Tolvane Mapgen] ") + kRoles[i].name + " is not registered; the generator writes " +
                         kRoles[(size_t)r].name + " instead";
      // The base content has no dry-grass dirt: that fallback is this game's normal state.
      if ((Role)i == Role::dry_grass) t.api->log().info(line);
      else t.api->log().warning(line);
    }
  }
  return ids;
}

void column_shape(const Chunk& c, Column& col) {
  const Params& p = c.t.params;
  const size_t i2 = col.i2;
  const double v1 = c.map(Noise::base_height)[i2], depth3 = c.map(Noise::valley_depth)[i2];
  const double v3 = depth3 * depth3, v4 = c.map(Noise::valley_profile)[i2], v5 = c.map(Noise::slopes)[i2];
  const double base_ground = v1 + v3;
  const double v2 = std::fabs(c.map(Noise::rivers)[i2]) - p.river_size;  // the river distance
  const bool river = v2 < 0;
  // 2.0 shapes its valleys by noise 2 itself, so that they bottom out in the river's middle.
  const double vv = c.flat_beds ? c.map(Noise::rivers)[i2] : v2;
  const double valley_height = v3 * (1 - std::exp(-(vv / v4) * (vv / v4)));
  double mountain_ground = base_ground + valley_height;
  double slopes = v5 * valley_height;
  // River bed: rounded (flat in 2.0), at most 6 below sea level unless the terrain is lower
  // still; noise 6 has no say in it.
  if (river && c.flat_beds) {
    mountain_ground = std::min(std::max(base_ground - 3, p.water_level - 6), mountain_ground);
    slopes = 0;
  } else if (river) {
    double k = v2 / p.river_size + 1;
    double depth = p.river_depth * std::sqrt(1 - k * k);
    mountain_ground = std::min(std::max(base_ground - depth, p.water_level - 6), mountain_ground);
    slopes = 0;
  }
  col.base_ground = base_ground;
  col.river_distance = v2;
  col.river = river;
  col.mountain_ground = mountain_ground;
  col.slopes = slopes;
}

namespace {

// The walk over the columns x0 .. x0 + w - 1 of the chunk, whose 3D maps are the slab's.
void walk_slab(Chunk& c, int x0, int w, engine::content_t c_water, engine::content_t c_river,
               engine::content_t* data) {
  const Params& p = c.t.params;
  const engine::Pos minp = c.minp, maxp = c.maxp;
  const engine::IndexArea& area = c.vm.area();
  const int sx = c.size.x, sy = c.size.y, sz = c.size.z;
  const size_t rows = (size_t)sy + 6;
  NodeAt n;
  for (int x = minp.x + x0; x < minp.x + x0 + w; ++x) {
    const int dx = x - minp.x, sdx = dx - x0;
    for (int z = minp.z; z <= maxp.z; ++z) {
      const int dz = z - minp.z;
      const Column& col = c.columns[(size_t)dz * sx + dx];
      n.vi = area.index(x, minp.y, z);
      n.i6 = ((size_t)dz * rows) * w + sdx;
      n.i3 = ((size_t)dz * sy) * w + sdx;
      n.iw = ((size_t)dx * sz + dz) * rows;
      for (int y = minp.y; y <= maxp.y; ++y, n.vi += c.ystride, n.i6 += (size_t)w, n.i3 += (size_t)w, ++n.iw) {
        n.y = y;
        n.dy = y - minp.y;
        const uint8_t k = c.cls[n.iw];
        if (k & kGround) {
          if (k & kCave) cave_node(c, col, n);
          else ground_node(c, col, n);
        } else if (y <= p.water_level) {
          // The sea up to its level, river water in a river bed below its banks.
          data[n.vi] = c_water;
        } else if (c.flat_beds ? col.river && y - 2 <= col.mountain_ground : col.river && y + 1 < col.base_ground) {
          // 2.0 fills its flat beds with plain water up to two nodes above them.
          data[n.vi] = c.flat_beds ? c_water : c_river;
        }
      }
    }
  }
}

}  // namespace

void Tlm::generate_in(engine::VoxelBuffer& vm, engine::Pos minp, engine::Pos maxp, uint64_t seed) {
  using engine::Pos;
  ChunkLines lines;
  struct Generating {
    std::optional<ChunkBox>& box;
    ~Generating() { box.reset(); }
  } generating_now{generating.local() = ChunkBox{minp, maxp}};
  if (early) return generate_early(*this, vm, minp, maxp, seed);
  // The first chunk of a run runs the first-chunk hooks.
  run_first_mapgen_hooks();

  std::string range = engine::pos_to_string(minp) + " to " + engine::pos_to_string(maxp) + " ...";
  if (loglevel >= 2) say(2, "Preparing to generate map from " + range);
  else if (loglevel == 1) say(1, "Generating map from " + range);
  Chunk c(*this, vm, minp, maxp, seed);
  c.later = later ? &*later : nullptr;
  c.flat_beds = c.later && c.later->minor == 0;
  c.t0 = engine::cpu_seconds();

  // Block ids are looked up anew for every chunk.
  c.ids = lookup_blocks(*this);
  if (c.later) c.cover = lookup_cover_blocks(*this);

  // Trees, snow and cave decorations reach this far beyond the chunk; the engine's margin is 16.
  const engine::IndexArea& area = vm.area();
  if (!area.contains(minp - kReachBelow) || !area.contains(maxp + kReachAbove) ||
      vm.data.size() != (size_t)area.volume()) {
    api->log().error("[Tolvane Mapgen] the buffer " + engine::pos_to_string(area.min) + " to " +
                     engine::pos_to_string(area.max) + " does not hold the chunk " + range + " with its margin");
    return;
  }
  c.size = maxp - minp + Pos{1, 1, 1};
  c.last_cave = -1;
  c.ystride = area.ystride();
  const int sx = c.size.x, sy = c.size.y, sz = c.size.z;
  const Pos2d origin2d{(double)minp.x, (double)minp.z};
  const Pos2d size2d{(double)sx, (double)sz};

  c.t1 = engine::cpu_seconds();
  say(2, "Mapgen preparation finished in " + displaytime(c.t1 - c.t0));
  say(2, "Calculating noises ...");

  // Noise 17 is never a map: only surface nodes need it, as single values.
  const Params& p = params;
  for (Noise n : {Noise::base_height, Noise::rivers, Noise::valley_depth, Noise::valley_profile, Noise::slopes,
                  Noise::dirt_thickness, Noise::clay, Noise::silt, Noise::sand, Noise::beaches, Noise::humidity})
    c.map(n) = noisemap(n, origin2d, size2d);
  c.simple_caves = p.caves && p.simple_caves;
  c.four_noise_caves = p.caves && !p.simple_caves;
  // The 3D maps are made slab by slab of x, as the walk reaches them (see below).

  c.t2 = engine::cpu_seconds();
  say(2, "Noises calculation finished in " + displaytime(c.t2 - c.t1));
  say(2, "Collecting data ...");

  c.data = vm.data.data();
  // The chunk's own generator: the world then does not depend on the order chunks are made in.
  c.rng = &api->mapgen().chunk_random();
  c.stone = c.ids[Role::stone];
  c.sand = c.ids[Role::sand];
  c.cave_stuff = p.cave_stuff;
  c.water_level = p.water_level;
  c.dirt_fall.resize((size_t)sy);
  c.lava_floor.resize((size_t)sy);
  for (int dy = 0; dy < sy; ++dy) {
    const double y = minp.y + dy;
    c.dirt_fall[(size_t)dy] = std::sqrt(std::fabs(y)) / p.dirt_reduction;
    c.lava_floor[(size_t)dy] = std::pow(2.0, y / p.lava_depth);
  }

  // Column shapes and soils, then which nodes are ground, caves and lava, in the maps' own order
  // (z, y, x), so that the walk below reads one byte per node.
  c.columns.resize((size_t)sx * sz);
  for (int dz = 0; dz < sz; ++dz)
    for (int dx = 0; dx < sx; ++dx) {
      const size_t i2 = (size_t)dz * sx + dx;
      Column& col = c.columns[i2];
      col.x = minp.x + dx;
      col.z = minp.z + dz;
      col.i2 = i2;
      column_shape(c, col);
      column_soils(c, col);
    }
  // The 3D maps cover one slab of kSlab columns of x at a time: the walk below goes x outer, so
  // each slab's maps are made, classified and walked in turn, and a worker holds the maps of one
  // slab instead of the whole chunk. A map value does not depend on the map's origin, so the
  // world stays the same. Within a slab the maps keep their order (z, y, x) with the slab's width
  // as their x stride.
  const size_t rows = (size_t)sy + 6;
  c.cls.resize((size_t)sx * rows * sz);
  const double caves_size = p.caves_size, lava_max = p.lava_max_height;
  const engine::content_t c_water = c.ids[Role::water],
                          c_river = p.river_water ? c.ids[Role::river_water] : c_water;
  engine::content_t* data = c.data;
  std::vector<uint8_t> row_cls((size_t)std::min(sx, kSlab));
  for (int x0 = 0; x0 < sx; x0 += kSlab) {
    const int w = std::min(kSlab, sx - x0);
    const engine::Vec3 slab_origin(Pos{minp.x + x0, minp.y, minp.z});
    const Pos slab{w, sy, sz};
    c.map(Noise::filling) = noisemap(Noise::filling, slab_origin, Pos{w, sy + 6, sz});
    // The cave maps are read only at ground nodes of the chunk: a slab without any is spared them.
    const std::initializer_list<Noise> simple{Noise::simple_cave1, Noise::simple_cave2},
        four{Noise::cave1, Noise::cave2, Noise::cave3, Noise::cave4, Noise::lava};
    for (Noise k : c.simple_caves ? simple : four) c.map(k) = {};
    bool caves_made = false;
    auto make_caves = [&] {
      if (caves_made) return;
      caves_made = true;
      if (c.simple_caves || c.four_noise_caves)
        for (Noise k : c.simple_caves ? simple : four) c.map(k) = noisemap(k, slab_origin, slab);
    };

    // Kept in the walk's order (x, then z, then y fastest), so that the walk reads it in turn.
    for (int dz = 0; dz < sz; ++dz) {
      const Column* row = &c.columns[(size_t)dz * sx + x0];
      for (int dy = 0; dy < (int)rows; ++dy) {
        const int y = minp.y + dy;
        const size_t i6 = ((size_t)dz * rows + dy) * w, i3 = ((size_t)dz * sy + dy) * w;
        uint8_t* cls = row_cls.data();
        const double* v6 = &c.map(Noise::filling)[i6];
        uint8_t any = 0;
        for (int dx = 0; dx < w; ++dx) {
          cls[dx] = v6[dx] * row[dx].slopes > y - row[dx].mountain_ground ? kGround : 0;
          any |= cls[dx];
        }
        // Caves and lava matter only in the ground: rows of open air skip their maps, and the
        // rows above the chunk tell only the ground.
        if (any && dy < sy) make_caves();
        if (any && dy < sy && c.four_noise_caves) {
          const double *a = &c.map(Noise::cave1)[i3], *b = &c.map(Noise::cave2)[i3], *d = &c.map(Noise::cave3)[i3];
          const double *e = &c.map(Noise::cave4)[i3], *f = &c.map(Noise::lava)[i3];
          const double lava_floor = c.lava_floor[(size_t)dy];
          for (int dx = 0; dx < w; ++dx) {
            if (a[dx] * a[dx] + b[dx] * b[dx] + d[dx] * d[dx] + e[dx] * e[dx] < caves_size) cls[dx] |= kCave;
            if (e[dx] + f[dx] > lava_floor && y <= lava_max) cls[dx] |= kLava;
          }
        } else if (any && dy < sy && c.simple_caves) {
          const double *a = &c.map(Noise::simple_cave1)[i3], *b = &c.map(Noise::simple_cave2)[i3];
          for (int dx = 0; dx < w; ++dx)
            if (std::fabs(a[dx]) < 0.07 && std::fabs(b[dx]) < 0.07) cls[dx] |= kCave;
        }
        for (int dx = 0; dx < w; ++dx) c.cls[((size_t)(x0 + dx) * sz + dz) * rows + dy] = cls[dx];
      }
    }

    // The walk: x outer, z middle, y inner and bottom up; neighbours by the y stride.
    walk_slab(c, x0, w, c_water, c_river, data);
  }

  finish_chunk(c);
}

void finish_chunk(Chunk& c) {
  Tlm& t = c.t;
  // Deferred jobs (tree roots), then the outside stone hook when a package defined one (from
  // 2.2 on).
  t.execute_after_mapgen();
  if (auto* hook = t.api->tables().find<StoneHook>("grismoke_mapgen");
      (!c.later || c.later->minor >= 2) && hook && *hook)
    (*hook)(c.vm.data, c.vm.area(), c.minp, c.maxp, c.seed);

  double t3 = engine::cpu_seconds();
  t.say(2, "Data collecting finished in " + displaytime(t3 - c.t2));
  t.say(2, "Writing data ...");

  // Write-out: the engine finishes the chunk (the ores when asked, liquids, light, storing,
  // then the seams and the liquids still flowing).
  t.api->mapgen().finish_chunk(c.vm, c.minp, c.maxp, {.ores = t.params.ores, .light = true});

  double t4 = engine::cpu_seconds();
  t.say(2, "Data writing finished in " + displaytime(t4 - t3));
  t.say(1, "Mapgen finished in " + displaytime(t4 - c.t0));
  if (c.later) return;  // earlier versions keep no timings
  static std::mutex timings_mutex;  // chunks finish on several workers
  std::lock_guard lock(timings_mutex);
  t.timings.preparation.push_back(c.t1 - c.t0);
  t.timings.noises.push_back(c.t2 - c.t1);
  t.timings.collecting.push_back(t3 - c.t2);
  t.timings.writing.push_back(t4 - t3);
  t.timings.total.push_back(t4 - c.t0);
}

void load_generate(engine::Api& api, Tlm& t) {
  engine::Api* ap = &api;
  t.generate = [ap](engine::Pos minp, engine::Pos maxp, uint64_t seed) {
    Tlm* tt = find(*ap);
    if (!tt) return;
    engine::VoxelBuffer* vm = ap->mapgen().chunk_buffer();
    if (!vm) {
      ap->log().error("[Tolvane Mapgen] no chunk buffer for " + engine::pos_to_string(minp));
      return;
    }
    tt->generate_in(*vm, minp, maxp, seed);
  };
}

}  // namespace tlm
