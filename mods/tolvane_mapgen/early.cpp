// The valley generator's versions 1.0 to 1.3: their noise sets and parameters, their chunk
// generator (a height field of valleys, stone under a dirt layer of random depth, later caves,
// lava, soils and beaches) and its write-out, their point query and spawn search.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/api/api.h"
#include "engine/core/clock.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/light.h"
#include "engine/mapgen/liquids.h"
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

// The write-out of each version, in order.
using enum WriteStep;
constexpr WriteStep kWrite10[] = {light, liquids, ores_in_buffer, write};
constexpr WriteStep kWrite11[] = {light_zero, light, liquids, write, read_back, ores_in_buffer, write};
constexpr WriteStep kWrite12[] = {ores_in_box, light_zero, light, liquids, write};

std::span<const WriteStep> write_out_of(int minor) {
  if (minor == 0) return kWrite10;
  if (minor == 1) return kWrite11;
  return kWrite12;
}

class EngineWriter : public ChunkWriter {
 public:
  explicit EngineWriter(engine::Api& api) : api_(api) {}
  void step(WriteStep s, engine::VoxelBuffer& vm, Pos minp, Pos maxp, uint64_t seed) override {
    const engine::Registry& reg = api_.registry();
    switch (s) {
      case light_zero: engine::set_lighting(vm, 0, 0, minp, maxp); break;
      case light: engine::calc_lighting(vm, reg, minp, maxp); break;
      case liquids: engine::update_liquids(vm, reg, minp, maxp); break;
      case ores_in_buffer: api_.mapgen().place_ores(vm); break;
      case ores_in_box: api_.mapgen().place_ores(vm, minp, maxp, seed); break;
      case write: api_.mapgen().write_buffer(vm); break;
      case read_back: vm.read_from_map(api_.map(), minp, maxp); break;
    }
  }

 private:
  engine::Api& api_;
};

// The chunk's passes after the walk, as the version orders them.
void write_out(Tlm& t, engine::VoxelBuffer& vm, Pos minp, Pos maxp, uint64_t seed) {
  EngineWriter engine_writer(*t.api);
  ChunkWriter& w = t.chunk_writer ? *t.chunk_writer : engine_writer;
  engine::VoxelBuffer again;
  engine::VoxelBuffer* cur = &vm;
  for (WriteStep s : write_out_of(t.early->minor)) {
    if (s == read_back) cur = &again;
    w.step(s, *cur, minp, maxp, seed);
  }
}

// Deep enough for any column, small enough that y + depth stays a whole number.
constexpr double kMaxDirtDepth = 1 << 20;

}  // namespace

void generate_early(Tlm& t, engine::VoxelBuffer& vm, Pos minp, Pos maxp, uint64_t seed) {
  const EarlyProfile& ep = *t.early;
  const Params& p = t.params;
  t.run_first_mapgen_hooks();

  const std::string range = engine::pos_to_string(minp) + " to " + engine::pos_to_string(maxp) + " ...";
  if (t.loglevel >= 2) t.say(2, "Preparing to generate map from " + range);
  else if (t.loglevel == 1) t.say(1, "Generating map from " + range);
  const double t0 = engine::cpu_seconds();

  const BlockIds ids = lookup_blocks(t);
  const engine::IndexArea& area = vm.area();
  if (!area.contains(minp) || !area.contains(maxp) || vm.data.size() != (size_t)area.volume()) {
    t.api->log().error("[Tolvane Mapgen] the buffer " + engine::pos_to_string(area.min) + " to " +
                       engine::pos_to_string(area.max) + " does not hold the chunk " + range);
    return;
  }
  const Pos size = maxp - minp + Pos{1, 1, 1};
  const int sx = size.x, sy = size.y, sz = size.z, rows = sy + 6;
  const int64_t ystride = area.ystride();
  const Pos2d origin2d{(double)minp.x, (double)minp.z}, size2d{(double)sx, (double)sz};
  const engine::Vec3 origin3d(minp);

  const double t1 = engine::cpu_seconds();
  t.say(2, "Mapgen preparation finished in " + displaytime(t1 - t0));
  t.say(2, "Calculating noises ...");

  auto map2d = [&](Noise n) { return t.noisemap(n, origin2d, size2d); };
  auto map3d = [&](Noise n) { return t.noisemap(n, origin3d, size); };
  const auto n1 = map2d(Noise::base_height), n2 = map2d(Noise::rivers), n3 = map2d(Noise::valley_depth),
             n4 = map2d(Noise::valley_profile), n5 = map2d(Noise::slopes), n7 = map2d(Noise::dirt_thickness);
  std::span<const double> n13, n14, n15, n16;
  if (ep.soils()) {
    n13 = map2d(Noise::clay);
    n14 = map2d(Noise::silt);
    n15 = map2d(Noise::sand);
    n16 = map2d(Noise::beaches);
  }

  // Below its height the sea and, from 1.3 on, the grass follow the water level.
  const double water_level = ep.soils() ? p.water_level : 1;
  const double river_floor = ep.soils() ? p.water_level - 6 : -5;
  const double lava_ceiling = ep.soils() ? p.water_level - 1 : 0;
  // Column terms, in the maps' own order.
  struct Col {
    double g = 0, s = 0;
    bool river = false;
    content_t dirt = 0, grass = 0;
    bool beach = false;
    double beach_level = 0;
  };
  std::vector<Col> cols((size_t)sx * sz);
  for (size_t i2 = 0; i2 < cols.size(); ++i2) {
    Col& col = cols[i2];
    const double d = n3[i2] * n3[i2], b = n1[i2] + d, k = n2[i2] / n4[i2];
    col.river = std::fabs(n2[i2]) < p.river_size;
    const double v = d * (1 - std::exp(-k * k));
    col.g = b + v;
    col.s = n5[i2] * v;
    if (col.river) {
      col.g = std::min(std::max(b - 3, river_floor), col.g);
      col.s = 0;
    }
    col.dirt = ids[Role::dirt];
    col.grass = ids[Role::grass];
    if (ep.soils()) {
      const double v13 = n13[i2], v14 = n14[i2], v15 = n15[i2];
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
      col.beach = v15 > 0 && n16[i2] > 0;
      col.beach_level = v15 * n16[i2] + p.water_level;
    }
  }
  // The 3D maps only where a column may reach into the chunk: the filling noise is bounded, so
  // a column whose ground lies below the chunk whatever it says leaves the chunk open.
  const engine::NoiseParams& fill = t.noise(Noise::filling);
  const double fill_bound = std::fabs(fill.offset) + std::fabs(fill.scale) * engine::noise_amplitude(fill);
  bool any_ground = false;
  for (const Col& col : cols)
    any_ground = any_ground || col.g + (col.s == 0 ? 0 : std::fabs(col.s) * fill_bound) > minp.y;
  std::span<const double> n6, n8, n9, n10, n11, n12;
  if (any_ground) {
    n6 = t.noisemap(Noise::filling, origin3d, Pos{sx, rows, sz});
    if (ep.caves()) {
      n8 = map3d(Noise::cave1);
      n9 = map3d(Noise::cave2);
      n10 = map3d(Noise::cave3);
      n11 = map3d(Noise::cave4);
    }
    if (ep.lava()) n12 = map3d(Noise::lava);
  }

  const double t2 = engine::cpu_seconds();
  t.say(2, "Noises calculation finished in " + displaytime(t2 - t1));
  t.say(2, "Collecting data ...");

  engine::Random& rng = t.api->random();
  content_t* data = vm.data.data();
  const content_t c_stone = ids[Role::stone], c_water = ids[Role::water], c_lava = ids[Role::lava],
                  c_sand = ids[Role::sand];
  std::vector<double> thinning((size_t)sy), lava_floor((size_t)sy);
  for (int dy = 0; dy < sy; ++dy) {
    const double y = minp.y + dy;
    thinning[(size_t)dy] = std::isinf(ep.dirt_divisor) ? 0 : std::sqrt(std::fabs(y)) / ep.dirt_divisor;
    lava_floor[(size_t)dy] = std::pow(2.0, y / p.lava_depth);
  }
  const engine::NoiseParams& np6 = t.noise(Noise::filling);
  const uint64_t world_seed = t.world_seed();

  // What every node is (ground, cave, lava), in the maps' order, so that the walk below reads one
  // byte per node in turn; all open without the maps.
  std::vector<uint8_t> cls((size_t)sx * rows * sz);
  for (int dz = 0; dz < sz && any_ground; ++dz)
    for (int dy = 0; dy < rows; ++dy) {
      const double y = minp.y + dy;
      const size_t i6 = ((size_t)dz * rows + dy) * sx, i3 = ((size_t)dz * sy + dy) * sx;
      for (int dx = 0; dx < sx; ++dx) {
        const Col& col = cols[(size_t)dz * sx + dx];
        uint8_t k = n6[i6 + dx] * col.s > y - col.g ? kGround : 0;
        if (k && dy < sy && ep.caves()) {
          const double a = n8[i3 + dx], b = n9[i3 + dx], c = n10[i3 + dx], e = n11[i3 + dx];
          if (a * a + b * b + c * c + e * e < p.caves_size) {
            k |= kCave;
            if (ep.lava() && e + n12[i3 + dx] > lava_floor[(size_t)dy] && (ep.surface_lava || y < lava_ceiling))
              k |= kLava;
          }
        }
        cls[((size_t)dx * sz + dz) * rows + dy] = k;
      }
    }

  // The walk: x outer, z middle, y inner and bottom up; neighbours by the y stride.
  for (int x = minp.x; x <= maxp.x; ++x) {
    const int dx = x - minp.x;
    for (int z = minp.z; z <= maxp.z; ++z) {
      const int dz = z - minp.z;
      const size_t i2 = (size_t)dz * sx + dx;
      const Col& col = cols[i2];
      const uint8_t* k = &cls[((size_t)dx * sz + dz) * rows];
      // Whether the node dy rows above the chunk's floor is ground; beyond the map's rows the
      // filling's single value there.
      auto ground = [&](int64_t dy) {
        if (dy < rows) return (k[dy] & kGround) != 0;
        const double y = (double)minp.y + (double)dy;
        return engine::noise_3d(np6, {(double)x, y, (double)z}, world_seed) * col.s > y - col.g;
      };
      int64_t vi = area.index(x, minp.y, z);
      for (int dy = 0; dy < sy; ++dy, vi += ystride) {
        const int y = minp.y + dy;
        if (!(k[dy] & kGround)) {
          if (y <= water_level || (col.river && y - 2 <= col.g)) data[vi] = c_water;
          continue;
        }
        if (k[dy] & kCave) {
          if (k[dy] & kLava) data[vi] = c_lava;
          continue;
        }
        // One draw per ground node that is no cave; a depth that is no number is 0.
        const double raw = std::ceil(n7[i2] + rng.real() - thinning[(size_t)dy]);
        const int64_t depth = std::isfinite(raw) ? (int64_t)std::clamp(raw, -kMaxDirtDepth, kMaxDirtDepth) : 0;
        const bool sandy = col.beach && y < col.beach_level;
        const bool may_grass = ep.soils() ? y >= p.water_level : y > 0;
        if (depth <= 0) data[vi] = c_stone;
        else if (may_grass && !col.river && !ground(dy + 1)) data[vi] = sandy ? c_sand : col.grass;
        else if (!ground(dy + depth)) data[vi] = sandy ? c_sand : col.dirt;
        else data[vi] = c_stone;
      }
    }
  }

  const double t3 = engine::cpu_seconds();
  t.say(2, "Data collecting finished in " + displaytime(t3 - t2));
  t.say(2, "Writing data ...");
  write_out(t, vm, minp, maxp, seed);
  const double t4 = engine::cpu_seconds();
  t.say(2, "Data writing finished in " + displaytime(t4 - t3));
  t.say(1, "Mapgen finished in " + displaytime(t4 - t0));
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
