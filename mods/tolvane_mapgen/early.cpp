// The valley generator's versions 1.0 to 1.3: their noise sets and parameters, their chunk
// generator (a height field of valleys, stone under a dirt layer of random depth, later caves,
// lava, soils and beaches) and its write-out, their point query and spawn search.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/api/api.h"
#include "engine/core/clock.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"
#include "mods/tolvane_mapgen/mapgen.h"
#include "mods/tolvane_mapgen/versions.h"

namespace tlm {

using engine::content_t;
using engine::Pos;

namespace {

// The sets of 1.minor: those of the current version but noises 4 and 7.
engine::NoiseParams early_noise(int minor, int i) {
  engine::NoiseParams np = builtin_noise(i);
  if (i == 4 && minor < 2) np.offset = 0.5;
  if (i == 7) {
    np.offset = 3;
    if (minor == 0) np = {.offset = 1.75, .scale = 3.25, .spread = np.spread, .seed = np.seed, .octaves = 1,
                          .persistence = 1};
    if (minor == 1) np.scale = 2;
  }
  return np;
}

constexpr int kEarlyNoises[] = {7, 11, 12, 16};

// The write-out. Every version's ores land in the chunk's own buffer through the engine's ore
// service before the engine finishes the chunk (liquids, light, storing, the seams). Where 1.0
// places them after light and liquids and 1.1 in a second pass on the written chunk, the stored
// chunk is the same: ores replace only stone, which neither light nor liquids pass.
void write_out(Tlm& t, engine::VoxelBuffer& vm, Pos minp, Pos maxp) {
  t.api->mapgen().finish_chunk(vm, minp, maxp, {.ores = true, .light = true});
}

// Deep enough for any column, small enough that y + depth stays a whole number.
constexpr double kMaxDirtDepth = 1 << 20;

// The terms of one column: ground level and slope amplitude, river, soil family and beach.
struct EarlyColumn {
  double g = 0, s = 0;
  bool river = false;
  content_t dirt = 0, grass = 0;
  bool beach = false;
  double beach_level = 0;
};

// One chunk of an earlier version, as its steps below fill it in turn.
struct EarlyChunk {
  EarlyChunk(Tlm& t_, engine::VoxelBuffer& vm_, Pos minp_, Pos maxp_)
      : t(t_), ep(*t_.early), p(t_.params), vm(vm_), minp(minp_), maxp(maxp_) {}
  Tlm& t;
  const EarlyProfile& ep;
  const Params& p;
  engine::VoxelBuffer& vm;
  const Pos minp, maxp;
  std::string range;
  double t0 = 0, t1 = 0, t2 = 0, t3 = 0;  // processor-time marks at each step's end
  BlockIds ids;
  Pos size;
  int rows = 0;  // of the filling's map: the chunk's and six above
  // The 2D maps (clay to beaches from 1.3 on), then the 3D maps where ground may be (none else).
  std::span<const double> n1, n2, n3, n4, n5, n7, n13, n14, n15, n16;
  std::span<const double> n6, n8, n9, n10, n11, n12;
  bool any_ground = false;
  std::vector<EarlyColumn> cols;  // in the 2D maps' order
  // Per node of the filling's map: kGround, kCave, kLava, in the walk's order (x, z, then y).
  std::vector<uint8_t> cls;

  // Below its height the sea and, from 1.3 on, the grass follow the water level.
  double water_level() const { return ep.soils() ? p.water_level : 1; }
  double river_floor() const { return ep.soils() ? p.water_level - 6 : -5; }
  double lava_ceiling() const { return ep.soils() ? p.water_level - 1 : 0; }
};

// The first-chunk hooks and the start line. Then the block ids and the buffer; false when the
// buffer does not hold the chunk.
bool prepare_chunk(EarlyChunk& c) {
  Tlm& t = c.t;
  t.run_first_mapgen_hooks();
  c.range = engine::pos_to_string(c.minp) + " to " + engine::pos_to_string(c.maxp) + " ...";
  if (t.loglevel >= 2) t.say(2, "Preparing to generate map from " + c.range);
  else if (t.loglevel == 1) t.say(1, "Generating map from " + c.range);
  c.t0 = engine::cpu_seconds();

  c.ids = lookup_blocks(t);
  const engine::IndexArea& area = c.vm.area();
  if (!area.contains(c.minp) || !area.contains(c.maxp) || c.vm.data.size() != (size_t)area.volume()) {
    t.api->log().error("[Tolvane Mapgen] the buffer " + engine::pos_to_string(area.min) + " to " +
                       engine::pos_to_string(area.max) + " does not hold the chunk " + c.range);
    return false;
  }
  c.size = c.maxp - c.minp + Pos{1, 1, 1};
  c.rows = c.size.y + 6;
  c.t1 = engine::cpu_seconds();
  t.say(2, "Mapgen preparation finished in " + displaytime(c.t1 - c.t0));
  t.say(2, "Calculating noises ...");
  return true;
}

// The column terms: valley, river bed, and from 1.3 on the soil family and beach.
EarlyColumn column_terms(const EarlyChunk& c, size_t i2) {
  const Params& p = c.p;
  const BlockIds& ids = c.ids;
  EarlyColumn col;
  const double d = c.n3[i2] * c.n3[i2], b = c.n1[i2] + d, k = c.n2[i2] / c.n4[i2];
  col.river = std::fabs(c.n2[i2]) < p.river_size;
  const double v = d * (1 - std::exp(-k * k));
  col.g = b + v;
  col.s = c.n5[i2] * v;
  if (col.river) {
    col.g = std::min(std::max(b - 3, c.river_floor()), col.g);
    col.s = 0;
  }
  col.dirt = ids[Role::dirt];
  col.grass = ids[Role::grass];
  if (!c.ep.soils()) return col;
  const double v13 = c.n13[i2], v14 = c.n14[i2], v15 = c.n15[i2];
  const double m = std::max({v13, v14, v15});
  auto family = [&](Role d_role, Role g_role) {
    col.dirt = ids[d_role];
    col.grass = ids[g_role];
  };
  // The largest soil noise past the threshold picks the family; ties go to clay, then silt.
  if (m > p.dirt_threshold) {
    if (v13 == m) v13 > p.clay_threshold ? family(Role::red_clay, Role::red_clay)
                                        : family(Role::clayey_dirt, Role::clayey_grass);
    else if (v14 == m) v14 > p.silt_threshold ? family(Role::silt, Role::silt)
                                             : family(Role::silty_dirt, Role::silty_grass);
    else v15 > p.sand_threshold ? family(Role::desert_sand, Role::desert_sand)
                                : family(Role::sandy_dirt, Role::sandy_grass);
  }
  col.beach = v15 > 0 && c.n16[i2] > 0;
  col.beach_level = v15 * c.n16[i2] + p.water_level;
  return col;
}

// The 2D maps and the column terms, then the 3D maps only where a column may reach into the
// chunk: the filling noise is bounded, so a column whose ground lies below the chunk whatever it
// says leaves the chunk open.
void compute_noises(EarlyChunk& c) {
  Tlm& t = c.t;
  const Pos2d origin2d{(double)c.minp.x, (double)c.minp.z}, size2d{(double)c.size.x, (double)c.size.z};
  const engine::Vec3 origin3d(c.minp);
  auto map2d = [&](Noise n) { return t.noisemap(n, origin2d, size2d); };
  auto map3d = [&](Noise n) { return t.noisemap(n, origin3d, c.size); };
  c.n1 = map2d(Noise::base_height);
  c.n2 = map2d(Noise::rivers);
  c.n3 = map2d(Noise::valley_depth);
  c.n4 = map2d(Noise::valley_profile);
  c.n5 = map2d(Noise::slopes);
  c.n7 = map2d(Noise::dirt_thickness);
  if (c.ep.soils()) {
    c.n13 = map2d(Noise::clay);
    c.n14 = map2d(Noise::silt);
    c.n15 = map2d(Noise::sand);
    c.n16 = map2d(Noise::beaches);
  }
  c.cols.resize((size_t)c.size.x * c.size.z);
  for (size_t i2 = 0; i2 < c.cols.size(); ++i2) c.cols[i2] = column_terms(c, i2);

  const engine::NoiseParams& fill = t.noise(Noise::filling);
  const double fill_bound = std::fabs(fill.offset) + std::fabs(fill.scale) * engine::noise_amplitude(fill);
  for (const EarlyColumn& col : c.cols)
    c.any_ground = c.any_ground || col.g + (col.s == 0 ? 0 : std::fabs(col.s) * fill_bound) > c.minp.y;
  if (c.any_ground) {
    c.n6 = t.noisemap(Noise::filling, origin3d, Pos{c.size.x, c.rows, c.size.z});
    if (c.ep.caves()) {
      c.n8 = map3d(Noise::cave1);
      c.n9 = map3d(Noise::cave2);
      c.n10 = map3d(Noise::cave3);
      c.n11 = map3d(Noise::cave4);
    }
    if (c.ep.lava()) c.n12 = map3d(Noise::lava);
  }
  c.t2 = engine::cpu_seconds();
  t.say(2, "Noises calculation finished in " + displaytime(c.t2 - c.t1));
  t.say(2, "Collecting data ...");
}

// What every node is (ground, cave, lava), so that the walk reads one byte per node in turn; all
// open without the maps.
void classify_nodes(EarlyChunk& c, const std::vector<double>& lava_floor) {
  const int sx = c.size.x, sy = c.size.y, sz = c.size.z, rows = c.rows;
  const Params& p = c.p;
  c.cls.assign((size_t)sx * rows * sz, 0);
  for (int dz = 0; dz < sz && c.any_ground; ++dz)
    for (int dy = 0; dy < rows; ++dy) {
      const double y = c.minp.y + dy;
      const size_t i6 = ((size_t)dz * rows + dy) * sx, i3 = ((size_t)dz * sy + dy) * sx;
      for (int dx = 0; dx < sx; ++dx) {
        const EarlyColumn& col = c.cols[(size_t)dz * sx + dx];
        uint8_t k = c.n6[i6 + dx] * col.s > y - col.g ? kGround : 0;
        if (k && dy < sy && c.ep.caves()) {
          const double a = c.n8[i3 + dx], b = c.n9[i3 + dx], cc = c.n10[i3 + dx], e = c.n11[i3 + dx];
          if (a * a + b * b + cc * cc + e * e < p.caves_size) {
            k |= kCave;
            if (c.ep.lava() && e + c.n12[i3 + dx] > lava_floor[(size_t)dy] &&
                (c.ep.surface_lava || y < c.lava_ceiling()))
              k |= kLava;
          }
        }
        c.cls[((size_t)dx * sz + dz) * rows + dy] = k;
      }
    }
}

// The walk: x outer, z middle, y inner and bottom up; neighbours by the y stride. One draw per
// ground node that is no cave.
void walk_columns(EarlyChunk& c, const std::vector<double>& thinning) {
  Tlm& t = c.t;
  const Params& p = c.p;
  const int sx = c.size.x, sy = c.size.y, sz = c.size.z, rows = c.rows;
  const engine::IndexArea& area = c.vm.area();
  const int64_t ystride = area.ystride();
  engine::Random& rng = t.api->random();
  content_t* data = c.vm.data.data();
  const content_t c_stone = c.ids[Role::stone], c_water = c.ids[Role::water], c_lava = c.ids[Role::lava],
                  c_sand = c.ids[Role::sand];
  const engine::NoiseParams& np6 = t.noise(Noise::filling);
  const uint64_t world_seed = t.world_seed();
  const double water_level = c.water_level();
  for (int x = c.minp.x; x <= c.maxp.x; ++x) {
    const int dx = x - c.minp.x;
    for (int z = c.minp.z; z <= c.maxp.z; ++z) {
      const int dz = z - c.minp.z;
      const size_t i2 = (size_t)dz * sx + dx;
      const EarlyColumn& col = c.cols[i2];
      const uint8_t* k = &c.cls[((size_t)dx * sz + dz) * rows];
      // Whether the node dy rows above the chunk's floor is ground; beyond the map's rows the
      // filling's single value there.
      auto ground = [&](int64_t dy) {
        if (dy < rows) return (k[dy] & kGround) != 0;
        const double y = (double)c.minp.y + (double)dy;
        return engine::noise_3d(np6, {(double)x, y, (double)z}, world_seed) * col.s > y - col.g;
      };
      int64_t vi = area.index(x, c.minp.y, z);
      for (int dy = 0; dy < sy; ++dy, vi += ystride) {
        const int y = c.minp.y + dy;
        if (!(k[dy] & kGround)) {
          if (y <= water_level || (col.river && y - 2 <= col.g)) data[vi] = c_water;
          continue;
        }
        if (k[dy] & kCave) {
          if (k[dy] & kLava) data[vi] = c_lava;
          continue;
        }
        // A depth that is no number is 0.
        const double raw = std::ceil(c.n7[i2] + rng.real() - thinning[(size_t)dy]);
        const int64_t depth = std::isfinite(raw) ? (int64_t)std::clamp(raw, -kMaxDirtDepth, kMaxDirtDepth) : 0;
        const bool sandy = col.beach && y < col.beach_level;
        const bool may_grass = c.ep.soils() ? y >= p.water_level : y > 0;
        if (depth <= 0) data[vi] = c_stone;
        else if (may_grass && !col.river && !ground(dy + 1)) data[vi] = sandy ? c_sand : col.grass;
        else if (!ground(dy + depth)) data[vi] = sandy ? c_sand : col.dirt;
        else data[vi] = c_stone;
      }
    }
  }
  c.t3 = engine::cpu_seconds();
  t.say(2, "Data collecting finished in " + displaytime(c.t3 - c.t2));
  t.say(2, "Writing data ...");
}

}  // namespace

void generate_early(Tlm& t, engine::VoxelBuffer& vm, Pos minp, Pos maxp, uint64_t) {
  EarlyChunk c(t, vm, minp, maxp);
  if (!prepare_chunk(c)) return;
  compute_noises(c);
  // Per row: how much the dirt layer thins there, and the lava's floor.
  std::vector<double> thinning((size_t)c.size.y), lava_floor((size_t)c.size.y);
  for (int dy = 0; dy < c.size.y; ++dy) {
    const double y = minp.y + dy;
    thinning[(size_t)dy] = std::isinf(c.ep.dirt_divisor) ? 0 : std::sqrt(std::fabs(y)) / c.ep.dirt_divisor;
    lava_floor[(size_t)dy] = std::pow(2.0, y / c.p.lava_depth);
  }
  classify_nodes(c, lava_floor);
  walk_columns(c, thinning);
  write_out(t, vm, minp, maxp);
  const double t4 = engine::cpu_seconds();
  t.say(2, "Data writing finished in " + displaytime(t4 - c.t3));
  t.say(1, "Mapgen finished in " + displaytime(t4 - c.t0));
}

void load_early(engine::Api& api, Tlm& t, int minor) {
  t.noises.clear();
  for (int i = 1; i <= kEarlyNoises[minor]; ++i) {
    const engine::NoiseParams np = early_noise(minor, i);
    t.noises.push_back(minor >= 2 ? t.define("noise_" + std::to_string(i), np) : np);
  }
  EarlyProfile ep;
  ep.minor = minor;
  Params& p = t.params;
  p = Params{};
  p.ores = true;  // no earlier version can turn them off
  if (minor == 1) ep.dirt_divisor = 3.5;
  constexpr double kHuge = 1e9;
  if (minor >= 2) {
    const double average_stone_level = t.define("average_stone_level", 180, 0, kHuge);
    p.river_size = t.define("river_size", 5, 0, kHuge) / 100;
    p.caves_size = t.define("caves_size", 7, 0, kHuge) / 100;
    p.lava_depth = t.define("lava_depth", 2000, 0.001, kHuge);
    ep.surface_lava = t.define("surface_lava", false);
    p.player_max_distance = t.define("player_max_distance", 450, 0, 31000);
    ep.dirt_divisor = std::sqrt(average_stone_level) / (t.noise(Noise::dirt_thickness).offset + 0.5);
  }
  if (minor >= 3) {
    p.clay_threshold = t.define("clay_threshold", 1, -kHuge, kHuge);
    p.silt_threshold = t.define("silt_threshold", 1, -kHuge, kHuge);
    p.sand_threshold = t.define("sand_threshold", 0.75, -kHuge, kHuge);
    p.dirt_threshold = t.define("dirt_threshold", 0.5, -kHuge, kHuge);
    p.water_level = t.define("water_level", 1, -31000, 31000);
  }
  t.early = ep;
  load_generate(api, t);
  load_early_queries(t);
}

}  // namespace tlm
