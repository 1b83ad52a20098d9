// The terrain pass: noise sets, the density, voids and volcanoes, rock with strata and ores,
// and the write-back of a chunk.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

#include "engine/api/api.h"
#include "engine/core/log.h"
#include "engine/mapgen/mapgen.h"
#include "mods/rusketh/rusketh.h"

namespace rusketh {

using engine::content_t;
using engine::NoiseParams;

namespace {

// One line of a noise table. Rows are found by position through the np_ constants, so moving a row
// gives its noise to another term.
struct SetRow {
  double sx, sy, sz;
  int64_t seed;
  int octaves;
  double persistence;
  bool eased;
};
// In the order of N3, then N2.
constexpr SetRow k3[kNoise3] = {
    {96, 96, 96, 13041, 3, 0.7, false},          {39, 39, 39, 812440393, 1, 0, true},
    {2048, 112, 2048, 55216, 2, 0.5, false},     {128, 64, 128, 1223, 3, 0.7, false},
    {127, 65, 127, -78765, 3, 0.7, false},       {512, 1024, 512, 25060009, 3, 0.6, false},
    {1, 1, 1, 0, 1, 0, false},
};
constexpr SetRow k2[kNoise2] = {
    {2845, 2845, 2845, 9130, 3, 0.6, true},     {4096, 4096, 4096, 1779932, 3, 0.67, false},
    {1536, 1536, 1536, -2879, 5, 0.6, true},    {384, 384, 384, 759377492, 2, 0.55, false},
    {512, 512, 512, 1321, 3, 0.5, false},       {4096, 4096, 4096, 11321, 3, 0.4, false},
    {1024, 1024, 1024, -895, 1, 0, false},
};

// Every set starts with offset 0 and scale 1; noise_sets adjusts the chance value afterwards.
NoiseParams params_of(const SetRow& r, bool two_d) {
  NoiseParams np;
  np.offset = 0;
  np.scale = 1;
  // 2D maps run over (x, z): the engine takes spread.x for x and spread.y for z.
  np.spread = two_d ? engine::Vec3{r.sx, r.sz, r.sy} : engine::Vec3{r.sx, r.sy, r.sz};
  np.seed = r.seed;
  np.octaves = r.octaves;
  np.persistence = r.persistence;
  // Written in both cases, so a row without easing does not inherit whatever flags NoiseParams
  // starts with.
  np.flags = r.eased ? uint32_t(engine::NOISE_FLAG_EASED) : 0u;
  return np;
}

// Layers of 3D noise a map covers: the terrain pass goes through a chunk a slab at a time.
constexpr int kSlab = 8;

// Thread-local maps: chunks may be generated on several threads at once.
struct Workspace {
  uint64_t seed = 0;
  int ex = 0, ez = 0;
  std::vector<engine::NoiseMap> m3, m2;
  std::vector<Column> cols;
};

Workspace& workspace(uint64_t seed, int ex, int ez) {
  thread_local Workspace ws;
  if (ws.m3.empty() || ws.seed != seed || ws.ex != ex || ws.ez != ez) {
    ws.seed = seed;
    ws.ex = ex;
    ws.ez = ez;
    ws.m3.clear();
    ws.m2.clear();
    for (const auto& np : noise_sets().n3) ws.m3.emplace_back(np, seed, ex, kSlab, ez);
    for (const auto& np : noise_sets().n2) ws.m2.emplace_back(np, seed, ex, ez, 1);
  }
  return ws;
}

// One warning per unregistered name and run.
void warn_missing(const std::string& name) {
  // lookup_ids runs for every chunk, possibly on several threads, hence the lock and the memory of
  // names already reported.
  static std::mutex mu;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> lock(mu);
  if (said.insert(name).second)
    engine::log().warning("[rusketh] block " + name + " is not registered; nothing is written in its place");
}

std::optional<content_t> id_of(engine::Api& api, const std::string& name) {
  auto id = api.registry().content_id(name);
  if (!id) warn_missing(name);
  return id;
}

}  // namespace

// Built once on first use; the language makes that initialisation safe between threads. Workspaces
// and the spawn search read the same sets, so both see the same terrain.
const NoiseSets& noise_sets() {
  static const NoiseSets sets = [] {
    NoiseSets s;
    for (int i = 0; i < kNoise3; ++i) s.n3[i] = params_of(k3[i], false);
    for (int i = 0; i < kNoise2; ++i) s.n2[i] = params_of(k2[i], true);
    // The chance value: one lattice point per node, so it changes without correlation.
    s.n3[np_pr].offset = 0.5;
    // Together with the offset this maps noise from -1..1 to 0..1, for example -0.4 to 0.3. The
    // thresholds on p and the remainders taken from it rely on that range.
    s.n3[np_pr].scale = 0.5;
    return s;
  }();
  return sets;
}

// Gathers what depends on x and z alone, so that node_density has little left to do per node. The
// ridge term peaks where b is 0 and falls off with its square. The plateau factor is squared after
// clamping, which softens its foot: 0.5 becomes 0.25.
Column column_terms(double r, double L, double m, double P, double v) {
  Column c;
  c.b = r + RIDGETHR;
  c.n_surface_base = TERAMP * L + TERCEN;
  c.n_surface_cont = CONTAMP * (L + 1) / 2;
  c.n_ridge_base = 1 / (0.5 * RIDGEW * c.b * c.b + RIDGEAMP);
  c.n_mount_coef = std::fabs(m);
  double pl = std::clamp(PLSTEEP * (P - PLTHR * (1 - 0.1 * c.n_ridge_base)), 0.0, 1.0);
  c.n_plateau = pl * pl;
  c.n_river_underground = std::max(0.0, c.n_ridge_base * c.n_mount_coef - 0.8);
  // Lowers the terrain towards the river line: the factor is 1 - RIVERVALLEYAMOUNT at v = 0 and
  // climbs back to 1 at |v| = 1 / VALLEYW.
  c.river_rel = 1 + RIVERVALLEYAMOUNT * std::min(0.0, VALLEYW * std::fabs(v) - 1);
  c.n_river_thinner = (1 - PLCOMP * c.n_plateau) * std::min(1.0, RIDGEW * std::fabs(c.b));
  // Never positive: it is the amount of density the channel removes, greatest at v = 0 and zero
  // outside the river.
  c.river_ch = std::min(0.0, RIVERW * v * v - RIVERTHR * c.n_river_thinner - c.n_river_underground);
  c.n_grad = GRADNORM / (RIDGEW * c.b * c.b + RIDGEAMP);
  c.inv_grad = 1 / c.n_grad;
  c.n_humidity = std::clamp(2 - c.river_rel - L - 0.25 * c.n_plateau - c.n_grad * r / GRADNORM, 0.0, 1.0);
  // The band is DSURF thick in density at full humidity and twice that in the driest columns.
  c.depth_surface = DSURF * (2 - c.n_humidity);
  return c;
}

// Positive density is ground, negative is open, and the value falls with height. The channel is
// cut only where surface_noriver reaches n_river_underground, so a river can pass beneath a roof.
// With that limit at 0.2 and river_ch = -0.5, a node at 0.1 stays ground, while one at 0.3 drops
// to -0.2 and gets river_depth 0.5.
Density node_density(const Column& c, double rho0, double rho1, double y) {
  Density d;
  d.n_base_rho = std::fabs(rho0 * rho1);
  double damp = 1 - PLCOMP * c.n_plateau;
  double characteristic = d.n_base_rho * c.n_surface_cont * damp + c.n_ridge_base * c.n_mount_coef * damp + c.n_plateau;
  d.surface_noriver = characteristic * c.river_rel - (y - c.n_surface_base) * c.inv_grad;
  d.density = d.surface_noriver >= c.n_river_underground ? d.surface_noriver + c.river_ch : d.surface_noriver;
  d.river_depth = d.surface_noriver - d.density;
  return d;
}

bool is_void(double rho0, double rho1, double ca, double cb, double f, double n_base_rho, double y) {
  return ca * ca + cb * cb - 0.05 * std::fabs(rho1) < STUN / (std::fabs(rho0) + 1) ||
         std::fabs(f) < 0.01 * n_base_rho * (1 + y / 3200);
}

double volcano_field(double V, double n_base_rho, double y) {
  return volcano_field_at(V, n_base_rho, std::atan((YWATER - y) / 2048));
}

// Distance from the volcano's core, 0 at its centre. At YWATER the core lies at |V| = 1; deeper
// down it shifts. With n_base_rho = 0.5 and 2048 nodes below, the factor is about 1.39, so the
// core is near |V| = 0.72.
double volcano_field_at(double V, double n_base_rho, double atan_y) {
  return std::fabs(std::fabs(V) * (1 + n_base_rho * atan_y) - 1);
}

// The first match wins, so the order is part of the terrain. Water has to stay in front:
// terrain_pass does not compute is_void and volcano for nodes that meet its condition.
Rule terrain_rule(const NodeValues& v) {
  if (v.y <= YWATER && v.density <= 0) return Rule::water;
  if (v.is_void) return Rule::keep;
  if (v.density > 8 * DSURF && v.volcano < VOLCSIZEA) return Rule::lava;
  if (v.density >= 0 && v.volcano < VOLCSIZEA) return Rule::crater;
  // The right side is negative within the shell, so obsidian also rises above the ground as a
  // cone, highest next to the core. A node 0.05 short of VOLCSIZEB qualifies down to a density of
  // -0.4.
  if (v.volcano >= VOLCSIZEA && v.volcano < VOLCSIZEB && v.density >= 8 * (v.volcano - VOLCSIZEB)) return Rule::obsidian;
  if (v.density < v.depth_surface) return Rule::keep;  // the surface band and the open air
  const double s = std::fabs(v.s);
  // Half the thickness of a sandstone layer in units of s. It shrinks with depth: at T = 0 and
  // surface_noriver = 64 it is 0.0125, and beyond 384 it is negative, so no sandstone forms.
  const double e = 0.005 * (3 + 2 * v.T - v.surface_noriver / 128);
  if (v.p < 0.002) return Rule::ore;
  if (std::fabs(s - 0.2) <= e || std::fabs(s - 0.4) <= e) return Rule::sandstone;
  // The second test is a plain difference: it holds for every |s| up to its bound.
  if ((std::fabs(s - 0.3) <= 0.01 * (2 - v.n_humidity + v.n_plateau) ||
       s - 0.1 <= 0.065 * (1.1 - v.n_humidity + v.n_plateau)) &&
      v.density <= 4 * v.T)
    return Rule::desert_stone;
  if (std::fabs(v.s * v.n_base_rho + 0.8) <= 0.01) return Rule::gravel;
  return Rule::stone;
}

Ids lookup_ids(engine::Api& api) {
  Ids ids;
  auto d = [&](const char* n) { return id_of(api, std::string("default:") + n); };
  ids.air = engine::CONTENT_AIR;
  ids.ignore = engine::CONTENT_IGNORE;
  ids.stone = d("stone");
  ids.water_source = d("water_source");
  ids.sandstone = d("sandstone");
  ids.gravel = d("gravel");
  ids.desert_stone = d("desert_stone");
  ids.obsidian = d("obsidian");
  ids.sand = d("sand");
  ids.desert_sand = d("desert_sand");
  ids.dirt_with_snow = d("dirt_with_snow");
  ids.snowblock = d("snowblock");
  ids.ice = d("ice");
  ids.dirt = d("dirt");
  ids.dirt_with_grass = d("dirt_with_grass");
  ids.dry_shrub = d("dry_shrub");
  ids.junglegrass = d("junglegrass");
  ids.lava_source = d("lava_source");
  ids.water_flowing = d("water_flowing");
  ids.lava_flowing = d("lava_flowing");
  ids.clay = d("clay");
  ids.papyrus = d("papyrus");
  ids.cactus = d("cactus");
  ids.cloud = id_of(api, "rusketh:cloud");
  ids.pine_sapling = id_of(api, "rusketh:pine_sapling");
  ids.sapling = id_of(api, "rusketh:sapling");
  ids.junglesapling = id_of(api, "rusketh:junglesapling");
  const char* ores[] = {"coal", "copper", "iron", "gold", "diamond", "mese"};
  for (int i = 0; i < 6; ++i) ids.ores[i] = d((std::string("stone_with_") + ores[i]).c_str());
  for (int i = 0; i < 5; ++i) ids.grass[i] = d(("grass_" + std::to_string(i + 1)).c_str());
  // The surface rules never reach the flower placer, so a world without the flowers package has
  // nothing to warn about here.
  const char* flowers[] = {"dandelion_white", "rose", "tulip", "dandelion_yellow", "geranium", "viola"};
  for (int i = 0; i < 6; ++i) ids.flowers[i] = api.registry().content_id(std::string("flowers:") + flowers[i]);
  return ids;
}

bool Canvas::can_place(Pos p) const {
  if (!vm.area().contains(p)) return false;
  if (inside(p)) return true;
  const content_t c = vm.data[(size_t)vm.area().index(p)];
  return c == engine::CONTENT_AIR || c == engine::CONTENT_IGNORE;
}

void Canvas::put(Pos p, const std::optional<content_t>& id) const {
  if (!id || !can_place(p)) return;
  vm.data[(size_t)vm.area().index(p)] = *id;
}

// Positions outside the buffer read as ignore, which lets the stability test look past the edge
// without a bounds check of its own.
content_t Canvas::get(Pos p) const {
  return vm.area().contains(p) ? vm.data[(size_t)vm.area().index(p)] : engine::CONTENT_IGNORE;
}

void rusketh_ore(std::vector<content_t>& data, int64_t index, double p, const Ids& ids) {
  int64_t k = (int64_t)std::floor(p * 1000000) % 1000;
  int kind = k < 400 ? 0 : k < 670 ? 1 : k < 910 ? 2 : k < 965 ? 3 : k < 995 ? 4 : 5;
  if (ids.ores[kind] && index >= 0 && index < (int64_t)data.size()) data[(size_t)index] = *ids.ores[kind];
}

namespace {

// Below this density a node is open by every rule (the lowest threshold that sets a node, the
// obsidian cone's, is -0.64), with room for rounding.
constexpr double kOpenBelow = -0.65;

// The highest layer of a column at which a node may reach kOpenBelow: the base roughness
// |rho0 * rho1| is at most the product of the two sets' amplitudes, and the river channel only
// lowers the density, which falls with height.
double highest_closed(const Column& c, double rough_max) {
  const double damp = 1 - PLCOMP * c.n_plateau;
  const double rough = c.n_surface_cont * damp > 0 ? rough_max : 0;
  const double character = rough * c.n_surface_cont * damp + c.n_ridge_base * c.n_mount_coef * damp + c.n_plateau;
  return c.n_surface_base + (character * c.river_rel - kOpenBelow) * c.n_grad;
}

}  // namespace

void chunk_passes(const Canvas& cv, Work& w, uint64_t world_seed) {
  const Pos wmin{cv.minp.x - 1, cv.minp.y - 1, cv.minp.z - 1}, wmax{cv.maxp.x + 1, cv.maxp.y + 1, cv.maxp.z + 1};
  const int ex = wmax.x - wmin.x + 1, ey = wmax.y - wmin.y + 1, ez = wmax.z - wmin.z + 1;
  Workspace& ws = workspace(world_seed, ex, ez);
  const double* n2[kNoise2];
  for (int i = 0; i < kNoise2; ++i) n2[i] = ws.m2[i].map_2d(wmin.x, wmin.z);

  w.wmin = wmin;
  w.wmax = wmax;
  w.ex = ex;
  w.ey = ey;
  w.ez = ez;
  // The surface pass reads a layer and the one below while the terrain pass writes up to a slab
  // and its reach above it.
  w.layers = std::min(ey, kSlab + SurfaceWalk::kReach + 2);
  const size_t nodes = (size_t)ex * w.layers * ez, columns = (size_t)ex * ez;
  w.density.resize(nodes);
  w.river_depth.resize(nodes);
  w.p.resize(nodes);
  w.rim_open.resize(nodes);
  w.n_humidity.resize(columns);
  w.volc_heat.resize(columns);
  w.n_river_thinner.resize(columns);
  w.T.resize(columns);
  w.M.resize(columns);
  w.depth_surface.resize(columns);
  ws.cols.resize(columns);
  const double rough_max = engine::noise_amplitude(noise_sets().n3[np_base_rho0]) *
                           engine::noise_amplitude(noise_sets().n3[np_base_rho1]);
  double closed_top = wmin.y - 1;
  for (size_t c = 0; c < columns; ++c) {
    ws.cols[c] = column_terms(n2[np_base_ridge][c], n2[np_large_scale][c], n2[np_mountain][c], n2[np_plateau][c],
                              n2[np_river][c]);
    w.n_humidity[c] = ws.cols[c].n_humidity;
    w.n_river_thinner[c] = ws.cols[c].n_river_thinner;
    double V = n2[np_volcano_field][c];
    w.volc_heat[c] = 0.5 * V * V;
    w.T[c] = n2[np_temp][c];
    w.M[c] = std::fabs(n2[np_mountain][c]);
    w.depth_surface[c] = ws.cols[c].depth_surface;
    closed_top = std::max(closed_top, highest_closed(ws.cols[c], rough_max));
  }
  // Values are needed up to one layer above the highest that may be closed: the surface pass
  // plants on the open node above a band. A chunk proven open throughout needs no 3D map.
  const int top = closed_top < wmin.y ? wmin.y - 1 : (int)std::min<double>(wmax.y, std::floor(closed_top) + 1);
  w.top = top;

  const Ids& ids = cv.ids;
  const engine::IndexArea& area = cv.vm.area();
  std::vector<content_t>& data = cv.vm.data;
  // Above the top every node is open: the sea where it lies at or below the sea level. Written
  // first, as everything of the terrain pass comes before the surface pass's plants.
  if (ids.water_source)
    for (int z = cv.minp.z; z <= cv.maxp.z; ++z)
      for (int y = std::max(top + 1, cv.minp.y); y <= std::min<int>(cv.maxp.y, (int)YWATER); ++y) {
        content_t* row = &data[(size_t)area.index(cv.minp.x, y, z)];
        std::fill(row, row + (cv.maxp.x - cv.minp.x + 1), *ids.water_source);
      }

  SurfaceWalk walk(cv, w);
  int walked = cv.minp.y - 1;  // the surface pass's last layer
  for (int y0 = wmin.y; y0 <= top; y0 += kSlab) {
    const int y1 = std::min(top, y0 + kSlab - 1);
    const double* n3[kNoise3];
    for (int i = 0; i < kNoise3; ++i) n3[i] = ws.m3[i].map_3d({(double)wmin.x, (double)y0, (double)wmin.z});
    for (int z = wmin.z; z <= wmax.z; ++z)
      for (int y = y0; y <= y1; ++y) {
        const double ay = std::atan((YWATER - y) / 2048);  // the volcano value's height term
        const bool row_inside = y >= cv.minp.y && y <= cv.maxp.y && z >= cv.minp.z && z <= cv.maxp.z;
        size_t mi = ((size_t)(z - wmin.z) * kSlab + (y - y0)) * ex;  // in the slab's maps
        size_t ni = (size_t)w.node(wmin.x, y, z);
        int64_t vi = area.index(wmin.x, y, z);
        size_t ci = (size_t)(z - wmin.z) * ex;
        for (int x = wmin.x; x <= wmax.x; ++x, ++mi, ++ni, ++vi, ++ci) {
          const Column& col = ws.cols[ci];
          const double rho0 = n3[np_base_rho0][mi], rho1 = n3[np_base_rho1][mi];
          Density d = node_density(col, rho0, rho1, y);
          const double p = n3[np_pr][mi];
          w.density[ni] = d.density;
          w.river_depth[ni] = d.river_depth;
          w.p[ni] = p;
          const bool inside = row_inside && x >= cv.minp.x && x <= cv.maxp.x;
          NodeValues nv;
          nv.y = y;
          nv.density = d.density;
          nv.surface_noriver = d.surface_noriver;
          nv.n_base_rho = d.n_base_rho;
          nv.depth_surface = col.depth_surface;
          nv.n_humidity = col.n_humidity;
          nv.n_plateau = col.n_plateau;
          nv.p = p;
          nv.T = n2[np_temp][ci];
          nv.s = n3[np_strata][mi];
          // Water comes first and does not depend on the rest.
          if (!(y <= YWATER && d.density <= 0)) {
            nv.is_void = is_void(rho0, rho1, n3[np_cave_a][mi], n3[np_cave_b][mi], n3[np_fissure][mi], d.n_base_rho, y);
            nv.volcano = volcano_field_at(n2[np_volcano_field][ci], d.n_base_rho, ay);
          }
          const Rule rule = terrain_rule(nv);
          if (!inside) {
            // The rim is not written: the neighbour's own generation sets it.
            const bool open = rule == Rule::water || rule == Rule::lava || rule == Rule::crater ||
                              (rule == Rule::keep && (nv.is_void || d.density <= 0));
            w.rim_open[ni] = open;
            continue;
          }
          const std::optional<content_t>* id = nullptr;
          switch (rule) {
            case Rule::water: id = &ids.water_source; break;
            case Rule::keep: break;
            case Rule::lava: id = &ids.lava_source; break;
            case Rule::crater: id = y >= YWATER ? &ids.air : &ids.water_source; break;
            case Rule::obsidian: id = &ids.obsidian; break;
            case Rule::ore: rusketh_ore(data, vi, p, ids); break;
            case Rule::sandstone: id = &ids.sandstone; break;
            case Rule::desert_stone: id = &ids.desert_stone; break;
            case Rule::gravel: id = &ids.gravel; break;
            case Rule::stone: id = &ids.stone; break;
          }
          if (id && *id) data[(size_t)vi] = **id;
        }
      }
    // The surface pass follows as far as the terrain pass is done above its reach.
    const int upto = y1 == top ? walk.last() : std::min(walk.last(), y1 - SurfaceWalk::kReach);
    for (; walked < upto; ) walk.layer(++walked);
  }
}

void rusketh_main(engine::Api& api, Pos minp, Pos maxp) {
  engine::VoxelBuffer* vm = api.mapgen().chunk_buffer();
  if (!vm) return;
  const Ids ids = lookup_ids(api);
  engine::Mapgen& mg = api.mapgen();
  Canvas cv{*vm, ids, minp, maxp};
  thread_local Work w;
  chunk_passes(cv, w, mg.params().seed);
  // The engine's finish of a chunk: light is computed inside the chunk, the buffer is stored,
  // and only then may the liquids flow (the runtime flow takes the cells where they would). The
  // engine's ores are not asked for: the terrain pass placed its own.
  mg.finish_chunk(*vm, minp, maxp, {.ores = false, .light = true, .settle_liquids = false});
}

}  // namespace rusketh
