/*
 * Builds the recipe of stages for a generator kind and supplies the land, air and cave stages.
 * Shape comes first: it folds three 2D noises into one ground height per column, keeps the heights
 * in the job and fills the chunk's fresh nodes with stone, water or air. Carving then needs those
 * heights to know how much ground lies over a tunnel, and the fresh flags to leave alone what the
 * map already held. The land and cave objects keep their noise maps between chunks and refill
 * them, so one object must not run on two threads at once.
 */
#include "engine/mapgen/terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/mapgen/biomes.h"
#include "engine/mapgen/mapgen.h"

namespace engine {

namespace {

NoiseParams np(double offset, double scale, double spread_xz, double spread_y, int64_t seed, int octaves,
               double persistence) {
  NoiseParams p;
  p.offset = offset;
  p.scale = scale;
  p.spread = {spread_xz, spread_y, spread_xz};
  p.seed = seed;
  p.octaves = octaves;
  p.persistence = persistence;
  return p;
}

// Lowlands and sea floors; where the selector rises, mountains on top of them. 2D sets read
// spread.x for x and spread.y for z.
const NoiseParams kBase = np(4, 22, 700, 700, 82341, 5, 0.55);
const NoiseParams kSelect = np(0, 1, 900, 900, 3721, 3, 0.5);
const NoiseParams kMount = np(20, 60, 400, 400, -5934, 5, 0.55);
const NoiseParams kCaveA = np(0, 1, 64, 32, 34329, 3, 0.5);
const NoiseParams kCaveB = np(0, 1, 64, 32, -7712, 3, 0.5);
constexpr double kCaveWidth = 0.012;  // a^2 + b^2 below this is a tunnel
constexpr double kMouthWidth = 0.003; // ... and below this it may break through the surface
constexpr int kLandLid = 3;           // ground over a tunnel unless at its core
constexpr int kSeaLid = 3;            // ground kept between the sea floor and a cave below it
constexpr int kCaveSlab = 16;         // z rows of the cave maps at a time

// The selector is stretched to 0..1 and smoothed: up to -0.1 no mountain counts, from 0.3 the
// whole of it does. With base 4, select 0.1 and mount 20, s is 0.5 before and after smoothing,
// which gives 14. A negative mount counts as zero, so mountains never dig into the base. Floor
// rather than a plain cast keeps heights below zero consistent: -0.5 becomes -1, not 0.
inline int height_from(double base, double select, double mount) {
  double s = std::clamp((select + 0.1) * 2.5, 0.0, 1.0);
  s = s * s * (3 - 2 * s);
  return (int)std::floor(base + s * std::max(mount, 0.0));
}

std::unique_ptr<NoiseMap>& map_for(std::unique_ptr<NoiseMap>& m, const NoiseParams& p, uint64_t ws, int sx, int sy,
                                   int sz) {
  // The map is rebuilt only when its size or noise parameters differ, so chunks of one size share
  // it. For caves, 80 rows make five slabs of 16 on one map; 40 rows make 16, 16 and 8, and the
  // short slab forces a rebuild.
  if (!m || m->sx() != sx || m->sy() != sy || m->sz() != sz || m->params() != p) m = std::make_unique<NoiseMap>(p, ws, sx, sy, sz);
  return m;
}

content_t pick(const Registry& reg, const char* alias, const char* plain, content_t fallback) {
  if (auto id = reg.content_id(alias)) return *id;
  if (auto id = reg.content_id(plain)) return *id;
  return fallback;
}

}  // namespace

// The order of the lines matters, because a fallback reads a field set above it. With only stone
// registered, snowy dirt falls back to grass, that to dirt, and that to stone.
TerrainNodes TerrainNodes::resolve(const Registry& reg) {
  TerrainNodes n;
  n.stone = pick(reg, "mapgen_stone", "default:stone", CONTENT_UNKNOWN);
  n.water = pick(reg, "mapgen_water_source", "default:water_source", CONTENT_AIR);
  n.river_water = pick(reg, "mapgen_river_water_source", "default:river_water_source", n.water);
  n.lava = pick(reg, "mapgen_lava_source", "default:lava_source", CONTENT_AIR);
  n.dirt = pick(reg, "mapgen_dirt", "default:dirt", n.stone);
  n.dirt_with_grass = pick(reg, "mapgen_dirt_with_grass", "default:dirt_with_grass", n.dirt);
  n.sand = pick(reg, "mapgen_sand", "default:sand", n.stone);
  n.gravel = pick(reg, "mapgen_gravel", "default:gravel", n.stone);
  n.desert_stone = pick(reg, "mapgen_desert_stone", "default:desert_stone", n.stone);
  n.desert_sand = pick(reg, "mapgen_desert_sand", "default:desert_sand", n.sand);
  n.dirt_with_snow = pick(reg, "mapgen_dirt_with_snow", "default:dirt_with_snow", n.dirt_with_grass);
  n.snow = pick(reg, "mapgen_snow", "default:snow", CONTENT_AIR);
  n.ice = pick(reg, "mapgen_ice", "default:ice", n.water);
  return n;
}

bool known_generator_kind(const std::string& name) {
  return name == "singlenode" || name == "v5" || name == "v6" || name == "v7";
}

GeneratorKind make_generator_kind(const MapgenParams& params, const std::vector<BiomeDef>& biomes) {
  GeneratorKind k;
  k.name = params.mg_name;
  if (params.mg_name == "singlenode") {
    k.shape = std::make_unique<AirShape>();
    return k;
  }
  // An unknown kind keeps its given name in k.name and only borrows the stages of "v7".
  if (!known_generator_kind(params.mg_name))
    log().warning("mapgen: unknown generator kind \"" + params.mg_name + "\"; generating as \"v7\"");
  k.shape = std::make_unique<LandShape>();
  if (params.mg_name == "v6") k.composition = std::make_unique<PlainComposition>(true);
  else k.composition = std::make_unique<BiomeComposition>(biomes);
  if (!params.has_flag("nocaves")) k.caves = std::make_unique<LandCaves>();
  k.ores = true;
  k.decorations = !params.has_flag("nodecorations");
  return k;
}

// Goes through the same height_from as shape(), so single columns can be asked for without
// generating a chunk.
int LandShape::surface_at(uint64_t ws, int x, int z) {
  return height_from(noise_2d(kBase, x, z, ws), noise_2d(kSelect, x, z, ws), noise_2d(kMount, x, z, ws));
}

void LandShape::shape(ChunkJob& job) {
  const int sx = job.sx(), sz = job.sz();
  const double* base = map_for(base_, kBase, job.world_seed, sx, 1, sz)->map_2d(job.minp.x, job.minp.z);
  const double* sel = map_for(select_, kSelect, job.world_seed, sx, 1, sz)->map_2d(job.minp.x, job.minp.z);
  const double* mount = map_for(mount_, kMount, job.world_seed, sx, 1, sz)->map_2d(job.minp.x, job.minp.z);
  job.surface.resize((size_t)sx * sz);
  for (int i = 0; i < sx * sz; ++i) job.surface[(size_t)i] = height_from(base[i], sel[i], mount[i]);

  const IndexArea& a = job.vm.area();
  content_t* data = job.vm.data.data();
  const uint8_t* fresh = job.fresh.data();
  const content_t stone = job.nodes.stone, water = job.nodes.water;
  for (int z = job.minp.z; z <= job.maxp.z; ++z)
    for (int y = job.minp.y; y <= job.maxp.y; ++y) {
      const int* surf = &job.surface[(size_t)job.column(job.minp.x, z)];
      // What lies above the ground depends on y alone, so it is chosen once per row. A column with
      // its surface at -3 gets stone up to -3, water from -2 to 1 and air from 2 up.
      content_t above = y <= kWaterLevel ? water : CONTENT_AIR;
      size_t vi = (size_t)a.index(job.minp.x, y, z);
      size_t fi = job.chunk_index(job.minp.x, y, z);
      for (int x = 0; x < sx; ++x)
        if (fresh[fi + x]) data[vi + x] = y <= surf[x] ? stone : above;
    }
}

void AirShape::shape(ChunkJob& job) {
  const IndexArea& a = job.vm.area();
  for (int z = job.minp.z; z <= job.maxp.z; ++z)
    for (int y = job.minp.y; y <= job.maxp.y; ++y) {
      size_t vi = (size_t)a.index(job.minp.x, y, z);
      size_t fi = job.chunk_index(job.minp.x, y, z);
      for (int x = 0; x < job.sx(); ++x)
        if (job.fresh[fi + x]) job.vm.data[vi + x] = CONTENT_AIR;
    }
}

void LandCaves::carve(ChunkJob& job) {
  // Without surfaces there is no lid to measure, and max_element would return an end iterator that
  // must not be dereferenced.
  if (job.surface.empty()) return;
  int top = *std::max_element(job.surface.begin(), job.surface.end());
  if (job.minp.y > top) return;  // open air only
  const int sx = job.sx(), sy = job.sy();

  // One flag per content id, worked out once, so that the inner loop does a table lookup instead
  // of reading a node definition for each node.
  std::vector<uint8_t> carvable(job.reg.content_count(), 0);
  for (size_t id = 0; id < carvable.size(); ++id) {
    const NodeDef& d = job.reg.node((content_t)id);
    carvable[id] = id != CONTENT_AIR && id != CONTENT_IGNORE && d.ground_content() && d.liquidtype == LiquidType::none;
  }
  const IndexArea& area = job.vm.area();
  content_t* data = job.vm.data.data();
  // The maps in slabs of z: a map value does not depend on the map's origin, and each worker
  // then holds two slabs instead of two maps of the whole chunk.
  for (int z0 = job.minp.z; z0 <= job.maxp.z; z0 += kCaveSlab) {
    const int depth = std::min(kCaveSlab, job.maxp.z - z0 + 1);
    const Vec3 origin(Pos{job.minp.x, job.minp.y, z0});
    const double* a = map_for(a_, kCaveA, job.world_seed, sx, sy, depth)->map_3d(origin);
    const double* b = map_for(b_, kCaveB, job.world_seed, sx, sy, depth)->map_3d(origin);
    for (int z = z0; z < z0 + depth; ++z)
      for (int y = job.minp.y; y <= std::min(job.maxp.y, top); ++y) {
        size_t fi = job.chunk_index(job.minp.x, y, z);
        // Index into the slab's maps, whose z starts at z0 rather than at the chunk's corner. The
        // row stride stays the full sy even though the y loop may stop early at the highest
        // ground.
        size_t si = ((size_t)(z - z0) * sy + (size_t)(y - job.minp.y)) * sx;
        size_t vi = (size_t)area.index(job.minp.x, y, z);
        const int* surf = &job.surface[(size_t)job.column(job.minp.x, z)];
        for (int x = 0; x < sx; ++x) {
          double av = a[si + x], bv = b[si + x], r = av * av + bv * bv;
          // For a = 0.06 and b = 0.05, r is 0.0061: inside a tunnel, but not at its core. For a =
          // b = 0.03 it is 0.0018, which is core.
          if (r >= kCaveWidth || !job.fresh[fi + x]) continue;
          int s = surf[x];
          // On land with the surface at 20, a tunnel's outer part is carved up to y = 17 and its
          // core up to 20. Under a sea floor at -5 even the core stops at -8, or water would lie
          // over an open cave.
          if (y > s || (s <= kWaterLevel && y > s - kSeaLid) || (r >= kMouthWidth && y > s - kLandLid)) continue;
          content_t& c = data[vi + x];
          // The size check comes first because the buffer may hold an id beyond the table.
          if (c < carvable.size() && carvable[c]) c = CONTENT_AIR;
        }
      }
  }
}

}  // namespace engine
