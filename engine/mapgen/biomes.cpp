/*
 * Replaces the plain stone and water of a generated chunk with surface layers, column by column.
 * Both compose methods choose a ColumnRecipe for each column and leave the writing to
 * compose_column, which alone decides which nodes may be replaced. They read job.surface, so the
 * ground heights must be filled in before they run, and they set job.biome to an index into the
 * biome list or to -1. The climate noise maps stay in the stage object and are reused from chunk
 * to chunk.
 */
#include "engine/mapgen/biomes.h"

#include <algorithm>

#include "engine/mapgen/mapgen.h"

namespace engine {

namespace {

// Heat and humidity differ only in their seed, so they vary at the same scale but follow separate
// patterns.
NoiseParams climate_params(int64_t seed) {
  NoiseParams p;
  p.offset = 50;
  p.scale = 50;
  p.spread = {1000, 1000, 1000};
  p.seed = seed;
  p.octaves = 3;
  p.persistence = 0.5;
  return p;
}
const NoiseParams kHeat = climate_params(5349);
const NoiseParams kHumidity = climate_params(842);

constexpr int kHighGround = 70;  // the fixed rule's snow line

const double* climate_map(std::unique_ptr<NoiseMap>& m, const NoiseParams& p, const ChunkJob& job) {
  // The map is rebuilt only when the chunk's size changes. The world seed is fixed at that moment
  // and not compared later, so a stage object serves a single world.
  if (!m || m->sx() != job.sx() || m->sz() != job.sz()) m = std::make_unique<NoiseMap>(p, job.world_seed, job.sx(), 1, job.sz());
  return m->map_2d(job.minp.x, job.minp.z);
}

ColumnRecipe fallback_recipe(const TerrainNodes& n, int ground) {
  ColumnRecipe r;
  // The node just above the water level still counts as shore: ground at kWaterLevel + 1 gets
  // sand, at kWaterLevel + 2 grass.
  if (ground > kWaterLevel + 1) {
    r.top = n.dirt_with_grass;
    r.depth_top = 1;
    r.filler = n.dirt;
    r.depth_filler = 3;
  } else {
    r.top = n.sand;
    r.depth_top = 1;
    r.filler = n.sand;
    r.depth_filler = 2;
  }
  return r;
}

// Writes the recipe into the column's fresh nodes, over what the shape left there.
void compose_column(ChunkJob& job, int x, int z, const ColumnRecipe& r) {
  const int s = job.surface[(size_t)job.column(x, z)];
  const IndexArea& a = job.vm.area();
  const int ys = a.ystride();
  content_t* data = job.vm.data.data();
  const TerrainNodes& n = job.nodes;
  auto fresh = [&](int y) { return job.fresh[job.chunk_index(x, y, z)] != 0; };

  // Ground below the chunk makes hi less than lo and skips the layers. Ground above it is cut at
  // maxp.y while depth is still measured from s, so layers continue across chunk borders: with s =
  // 20 and maxp.y = 18, the first node has depth 2.
  int lo = job.minp.y, hi = std::min(job.maxp.y, s);
  // Without a biome stone only the top and filler can change, so the walk starts at the lowest
  // filler node: s = 10 with depths 1 and 3 starts at 7. With one, the stone floor bounds all
  // three layers.
  if (r.stone == CONTENT_IGNORE) lo = std::max(lo, s - r.depth_top - r.depth_filler + 1);
  else lo = std::max(lo, r.stone_floor);
  if (lo <= hi) {
    size_t vi = (size_t)a.index(x, lo, z);
    for (int y = lo; y <= hi; ++y, vi += ys) {
      // Only fresh nodes that are still the generator's stone are replaced, so openings and other
      // materials in the column survive.
      if (data[vi] != n.stone || !fresh(y)) continue;
      int d = s - y;
      // With depths 1 and 3, depth 0 is top, 1 to 3 filler, and 4 onwards stone.
      content_t c = d < r.depth_top ? r.top : d < r.depth_top + r.depth_filler ? r.filler : r.stone;
      if (c != CONTENT_IGNORE) data[vi] = c;
    }
  }
  if (r.water != CONTENT_IGNORE || r.water_top != CONTENT_IGNORE) {
    for (int y = std::max(job.minp.y, s + 1); y <= std::min(job.maxp.y, kWaterLevel); ++y) {
      size_t vi = (size_t)a.index(x, y, z);
      if (data[vi] != n.water || !fresh(y)) continue;
      // A depth_water_top of 2 covers kWaterLevel and the node below it. If the chosen role is
      // unused, the water stays as it is.
      content_t c = y > kWaterLevel - r.depth_water_top && r.water_top != CONTENT_IGNORE ? r.water_top : r.water;
      if (c != CONTENT_IGNORE) data[vi] = c;
    }
  }
  int dy = s + 1;
  // Dust goes one node above the ground, so ground at maxp.y puts it outside this chunk, while
  // ground at minp.y - 1 puts it in the lowest layer.
  if (r.dust != CONTENT_IGNORE && !r.dust_is_liquid && dy > kWaterLevel && dy >= job.minp.y && dy <= job.maxp.y && fresh(dy)) {
    size_t vi = (size_t)a.index(x, dy, z);
    if (data[vi] == CONTENT_AIR) data[vi] = r.dust;
  }
}

// A name of a biome field as a block: "" is the role unused, an unknown name the fallback.
content_t field(const Registry& reg, const std::string& name, content_t fallback) {
  if (name.empty()) return fallback;
  return reg.content_id_or(name, fallback);
}

}  // namespace

double biome_heat(uint64_t ws, int x, int z) { return noise_2d(kHeat, x, z, ws); }
double biome_humidity(uint64_t ws, int x, int z) { return noise_2d(kHumidity, x, z, ws); }

int choose_biome(const std::vector<BiomeDef>& biomes, int y, double heat, double humidity) {
  int best = -1;
  double best_d = 0;
  for (size_t i = 0; i < biomes.size(); ++i) {
    const BiomeDef& b = biomes[i];
    if (y < b.y_min || y > b.y_max) continue;
    double dh = heat - b.heat_point, du = humidity - b.humidity_point;
    double d = dh * dh + du * du;
    // Squared distances rank like real ones, so no root is needed. The strict comparison keeps the
    // earlier biome on a tie: for climate (60, 40), points (50, 50) and (70, 30) both give 200.
    if (best < 0 || d < best_d) {
      best = (int)i;
      best_d = d;
    }
  }
  return best;
}

void BiomeComposition::compose(ChunkJob& job) {
  const double* heat = climate_map(heat_, kHeat, job);
  const double* hum = climate_map(humidity_, kHumidity, job);
  const TerrainNodes& n = job.nodes;
  // Each biome's blocks, resolved once per chunk (registrations may change between chunks).
  std::vector<ColumnRecipe> recipes;
  recipes.reserve(biomes_.size());
  for (const BiomeDef& b : biomes_) {
    // The height passed is the lowest that selects the grass recipe, so empty or unknown top and
    // filler names become grass and dirt even for biomes below the sea.
    ColumnRecipe plain = fallback_recipe(n, kWaterLevel + 2);
    ColumnRecipe r;
    r.top = field(job.reg, b.node_top, plain.top);
    r.depth_top = std::max(0, b.depth_top);
    r.filler = field(job.reg, b.node_filler, plain.filler);
    r.depth_filler = std::max(0, b.depth_filler);
    r.stone = field(job.reg, b.node_stone, CONTENT_IGNORE);
    r.stone_floor = b.y_min;
    r.water = field(job.reg, b.node_water, CONTENT_IGNORE);
    r.water_top = field(job.reg, b.node_water_top, CONTENT_IGNORE);
    r.depth_water_top = std::max(0, b.depth_water_top);
    r.dust = field(job.reg, b.node_dust, CONTENT_IGNORE);
    // The registry is asked only about a dust that is in use; CONTENT_IGNORE stops at the first
    // test.
    r.dust_is_liquid = r.dust != CONTENT_IGNORE && job.reg.node(r.dust).liquidtype != LiquidType::none;
    recipes.push_back(r);
  }
  job.biome.assign(job.surface.size(), -1);
  for (int z = job.minp.z; z <= job.maxp.z; ++z)
    for (int x = job.minp.x; x <= job.maxp.x; ++x) {
      int col = job.column(x, z);
      int s = job.surface[(size_t)col];
      int b = choose_biome(biomes_, s, heat[col], hum[col]);
      job.biome[(size_t)col] = b;
      // Recipes were pushed in the order of biomes_, so the biome's index also finds its recipe.
      compose_column(job, x, z, b >= 0 ? recipes[(size_t)b] : fallback_recipe(n, s));
    }
}

void PlainComposition::compose(ChunkJob& job) {
  const double* heat = climate_ ? climate_map(heat_, kHeat, job) : nullptr;
  const double* hum = climate_ ? climate_map(humidity_, kHumidity, job) : nullptr;
  const TerrainNodes& n = job.nodes;
  job.biome.assign(job.surface.size(), -1);
  for (int z = job.minp.z; z <= job.maxp.z; ++z)
    for (int x = job.minp.x; x <= job.maxp.x; ++x) {
      int col = job.column(x, z);
      int s = job.surface[(size_t)col];
      ColumnRecipe r = fallback_recipe(n, s);
      if (climate_ && s > kWaterLevel + 1) {
        // Tested before the height, so hot, dry ground above the snow line is still desert.
        if (heat[col] > 75 && hum[col] < 40) {
          r.top = r.filler = n.desert_sand;
          r.depth_top = 1;
          r.depth_filler = 2;
          r.stone = n.desert_stone;
          // Desert stone ends 24 nodes below the ground: for s = 30, sand fills 30 to 28 and
          // desert stone 27 to 6.
          r.stone_floor = s - 24;
        } else if (s > kHighGround) {
          // Filler and depths stay those of the fallback, so dirt lies under the snowy top.
          r.top = n.dirt_with_snow;
          r.dust = n.snow;
        }
      }
      compose_column(job, x, z, r);
    }
}

}  // namespace engine
