// The base terrain script: the aliases through which the engine's own generators name blocks,
// the ores, biomes and decorations they place, the rainbow-cat structures below height -32, and
// the old scripted ore scatter.
#include <algorithm>
#include <cmath>

#include "engine/api/api.h"
#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

namespace {

using engine::BiomeDef;
using engine::DecorationDef;
using engine::NoiseParams;
using engine::OreDef;
using engine::Pos;

// One alias registration: load_mapgen passes `alias` as the new name and `item` as the block it
// stands for.
struct AliasRow {
  const char* alias;
  const char* item;
};
constexpr AliasRow kAliases[] = {
    {"mapgen_stone", "default:stone"},
    {"mapgen_dirt", "default:dirt"},
    {"mapgen_dirt_with_grass", "default:dirt_with_grass"},
    {"mapgen_sand", "default:sand"},
    {"mapgen_water_source", "default:water_source"},
    {"mapgen_river_water_source", "default:river_water_source"},
    {"mapgen_lava_source", "default:lava_source"},
    {"mapgen_gravel", "default:gravel"},
    {"mapgen_desert_stone", "default:desert_stone"},
    {"mapgen_desert_sand", "default:desert_sand"},
    {"mapgen_dirt_with_snow", "default:dirt_with_snow"},
    {"mapgen_snow", "default:snow"},
    {"mapgen_snowblock", "default:snowblock"},
    {"mapgen_ice", "default:ice"},
    {"mapgen_tree", "default:tree"},
    {"mapgen_leaves", "default:leaves"},
    {"mapgen_apple", "default:apple"},
    {"mapgen_jungletree", "default:jungletree"},
    {"mapgen_jungleleaves", "default:jungleleaves"},
    {"mapgen_junglegrass", "default:junglegrass"},
    {"mapgen_pinetree", "default:pinetree"},
    {"mapgen_pine_needles", "default:pine_needles"},
    {"mapgen_cobble", "default:cobble"},
    {"mapgen_stair_cobble", "stairs:stair_cobble"},
    {"mapgen_mossycobble", "default:mossycobble"},
};

// Blob rows carry a noise seed and no ore count (0 here); scatter rows the reverse.
struct OreRow {
  OreDef::Type type;
  const char* ore;
  const char* wherein;
  int scarcity_side;  // the cluster scarcity is its cube
  // 0 keeps OreDef's own default for the ore count, since register_ores copies this field only
  // when it is above 0.
  int num_ores;
  int size;
  int y_min, y_max;
  // Read for blob rows only; a scatter row's value never reaches its OreDef.
  int64_t noise_seed;
};
constexpr OreDef::Type kBlob = OreDef::Type::blob, kScatter = OreDef::Type::scatter;
constexpr const char* kStone = "default:stone";
// Blobs first: scatter ores replace only stone, so none ends up inside a blob.
constexpr OreRow kOres[] = {
    {kBlob, "default:clay", "default:sand", 24, 0, 7, -15, 0, -316},
    {kBlob, "default:sand", kStone, 24, 0, 7, -63, 4, 2316},
    {kBlob, "default:dirt", kStone, 24, 0, 7, -63, 31000, 17676},
    {kBlob, "default:gravel", kStone, 24, 0, 7, -31000, 31000, 766},
    {kScatter, "default:stone_with_coal", kStone, 8, 8, 3, -31000, 64, 0},
    {kScatter, "default:stone_with_coal", kStone, 24, 27, 6, -31000, 0, 0},
    {kScatter, "default:stone_with_iron", kStone, 12, 3, 2, -15, 2, 0},
    {kScatter, "default:stone_with_iron", kStone, 9, 5, 3, -63, -16, 0},
    {kScatter, "default:stone_with_iron", kStone, 7, 5, 3, -31000, -64, 0},
    {kScatter, "default:stone_with_iron", kStone, 24, 27, 6, -31000, -64, 0},
    {kScatter, "default:stone_with_mese", kStone, 18, 3, 2, -255, -64, 0},
    {kScatter, "default:stone_with_mese", kStone, 14, 5, 3, -31000, -256, 0},
    {kScatter, "default:mese", kStone, 36, 3, 2, -31000, -1024, 0},
    {kScatter, "default:stone_with_gold", kStone, 15, 3, 2, -255, -64, 0},
    {kScatter, "default:stone_with_gold", kStone, 13, 5, 3, -31000, -256, 0},
    {kScatter, "default:stone_with_diamond", kStone, 17, 4, 3, -255, -128, 0},
    {kScatter, "default:stone_with_diamond", kStone, 15, 4, 3, -31000, -256, 0},
    {kScatter, "default:stone_with_copper", kStone, 12, 4, 3, -63, -16, 0},
    {kScatter, "default:stone_with_copper", kStone, 9, 5, 3, -31000, -64, 0},
};

// Both rows have the climate point 50/50, so height alone tells them apart. Their ranges meet
// without gap or overlap: the ocean ends at 4 and the grassland starts at 5.
constexpr BiomeRow kBiomes[] = {
    {"default:grassland", "default:dirt_with_grass", 1, "default:dirt", 1, 5, 31000, 50, 50},
    {"default:grassland_ocean", "default:sand", 1, "default:sand", 2, -31000, 4, 50, 50},
};

// A simple decoration: one block (or a column of it) on the given ground, spread by noise.
struct DecoRow {
  const char* block;
  // A row with a single ground leaves the second entry null, and decoration() skips it.
  const char* place_on[2];
  int sidelen;
  double offset, scale;
  double spread;
  int64_t seed;
  int octaves;
  double persistence;
  int y_min, y_max;
  int column_min = 1, column_max = 0;  // 0: a single block
  const char* spawn_by = nullptr;      // at least one neighbour of this block
};
constexpr const char* kGrass = "default:dirt_with_grass";
constexpr DecoRow kV6Decorations[] = {
    {"default:papyrus", {kGrass}, 8, -0.3, 0.7, 100, 354, 3, 0.7, 1, 1, 2, 4, "default:water_source"},
    {"default:cactus", {"default:desert_sand"}, 16, -0.012, 0.024, 100, 230, 3, 0.6, 1, 30, 3, 4},
    {"default:grass_1", {kGrass}, 16, 0, 0.007, 100, 329, 3, 0.6, 1, 30},
    {"default:grass_2", {kGrass}, 16, 0, 0.007, 100, 329, 3, 0.6, 1, 30},
    {"default:grass_3", {kGrass}, 16, 0, 0.007, 100, 329, 3, 0.6, 1, 30},
    {"default:grass_4", {kGrass}, 16, 0, 0.007, 100, 329, 3, 0.6, 1, 30},
    {"default:grass_5", {kGrass}, 16, 0, 0.007, 100, 329, 3, 0.6, 1, 30},
    {"default:dry_shrub", {"default:desert_sand", "default:dirt_with_snow"}, 16, 0, 0.035, 100, 329, 3, 0.6, 1, 30},
};
// Every one of these grows on grass in the grassland biome, spread 200, 3 octaves, persistence 0.6.
constexpr DecoRow kBiomeDecorations[] = {
    {"flowers:rose", {kGrass}, 16, -0.02, 0.03, 200, 436, 3, 0.6, -31000, 31000},
    {"flowers:tulip", {kGrass}, 16, -0.02, 0.03, 200, 19822, 3, 0.6, 33, 31000},
    {"flowers:dandelion_yellow", {kGrass}, 16, -0.02, 0.03, 200, 1220999, 3, 0.6, -31000, 31000},
    {"flowers:geranium", {kGrass}, 16, -0.02, 0.03, 200, 36662, 3, 0.6, -31000, 31000},
    {"flowers:viola", {kGrass}, 16, -0.02, 0.03, 200, 1133, 3, 0.6, -31000, 31000},
    {"flowers:dandelion_white", {kGrass}, 16, -0.02, 0.03, 200, 73133, 3, 0.6, -31000, 31000},
    {"default:grass_1", {kGrass}, 16, 0.04, 0.04, 200, 66440, 3, 0.6, -31000, 31000},
    {"default:grass_2", {kGrass}, 16, 0.02, 0.06, 200, 66440, 3, 0.6, -31000, 31000},
    {"default:grass_3", {kGrass}, 16, 0, 0.08, 200, 66440, 3, 0.6, -31000, 31000},
    {"default:grass_4", {kGrass}, 16, -0.02, 0.10, 200, 66440, 3, 0.6, -31000, 31000},
    {"default:grass_5", {kGrass}, 16, -0.04, 0.12, 200, 66440, 3, 0.6, -31000, 31000},
};

// Expands a table row into the engine's definition. `biomes` is passed on as given: the v6 set
// hands in an empty list, the biome set names the grassland.
DecorationDef decoration(const DecoRow& r, std::vector<std::string> biomes) {
  DecorationDef d;
  d.type = DecorationDef::Type::simple;
  for (const char* g : r.place_on)
    if (g) d.place_on.emplace_back(g);
  d.sidelen = r.sidelen;
  d.noise_params = NoiseParams{.offset = r.offset,
                               .scale = r.scale,
                               .spread = {r.spread, r.spread, r.spread},
                               .seed = r.seed,
                               .octaves = r.octaves,
                               .persistence = r.persistence};
  d.biomes = std::move(biomes);
  d.y_min = r.y_min;
  d.y_max = r.y_max;
  d.decoration = {r.block};
  // Papyrus gives 2 and 4, a column of two to four blocks; a row that leaves both fields out gives
  // 1 and 0, the single block.
  d.height = r.column_min;
  d.height_max = r.column_max;
  if (r.spawn_by) {
    d.spawn_by = {r.spawn_by};
    d.num_spawn_by = 1;
  }
  return d;
}

void register_ores(engine::Api& api) {
  for (const OreRow& r : kOres) {
    OreDef o;
    o.type = r.type;
    o.ore = r.ore;
    o.wherein = {r.wherein};
    // A side of 8 gives 8 * 8 * 8 = 512, about one cluster in 512 nodes, so a larger side means a
    // rarer ore. The largest side in the table, 36, gives 46656, well within an int.
    o.clust_scarcity = r.scarcity_side * r.scarcity_side * r.scarcity_side;
    if (r.num_ores > 0) o.clust_num_ores = r.num_ores;
    o.clust_size = r.size;
    o.y_min = r.y_min;
    o.y_max = r.y_max;
    // The blobs share one noise shape and differ by seed, which keeps the sand, dirt and gravel
    // patterns from coinciding. Scatter rows leave the noise fields at their defaults.
    if (r.type == kBlob) {
      o.noise_threshold = 0;
      o.noise_params = NoiseParams{
          .offset = 0.35, .scale = 0.2, .spread = {5, 5, 5}, .seed = r.noise_seed, .octaves = 1, .persistence = 0.5};
    }
    api.mapgen().register_ore(std::move(o));
  }
}

void register_biomes(engine::Api& api) {
  // Calling this replaces the biomes registered so far, whoever added them, so a package that adds
  // its own must do so afterwards.
  api.mapgen().clear_biomes();
  for (const BiomeRow& r : kBiomes) {
    BiomeDef b;
    b.name = r.name;
    b.node_top = r.top;
    b.depth_top = r.depth_top;
    b.node_filler = r.filler;
    b.depth_filler = r.depth_filler;
    b.y_min = r.y_min;
    b.y_max = r.y_max;
    b.heat_point = r.heat;
    b.humidity_point = r.humidity;
    api.mapgen().register_biome(std::move(b));
  }
}

// The rainbow-cat head's facing and the direction its tail runs.
constexpr Pos kTail[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};

// During generation a forced write into the chunk's buffer: a tail running through stone into a
// neighbouring chunk lands there whole whenever that chunk is generated. Otherwise the map's
// single-node write, which refuses space that is not loaded.
void write_node(engine::Api& api, Pos p, engine::Node n) {
  // Tested on each write, so the same make_rainbowcat works both during generation and when called
  // at another time.
  if (api.mapgen().chunk_buffer()) api.mapgen().set_node_forced(p, n);
  else api.map().set_node(p, n);
}

// Looked up at the time of use, so that a function another package has put into the table since
// loading is the one that runs. The result may be null, and callers check it.
Default* table(engine::Api& api) { return api.tables().find<Default>("default"); }

}  // namespace

// Registers the aliases, fills the table's terrain functions, and then runs those that suit the
// world's generator. The stored functions hold `api` by reference, so it must outlive the table
// and the generation callback.
void load_mapgen(engine::Api& api, Default& d) {
  for (const AliasRow& a : kAliases) api.register_alias(a.alias, a.item);

  // Inside the lambda the name means this file's own function, not the table entry being assigned,
  // so there is no recursion.
  d.register_ores = [&api] { register_ores(api); };
  d.register_biomes = [&api] { register_biomes(api); };
  d.register_v6_decorations = [&api] {
    for (const DecoRow& r : kV6Decorations) api.mapgen().register_decoration(decoration(r, {}));
  };
  d.register_decorations = [&api] {
    for (const DecoRow& r : kBiomeDecorations) api.mapgen().register_decoration(decoration(r, {"default:grassland"}));
  };

  // The generator kind is read once, while loading; asking for another one later changes nothing here.
  const std::string mg_name = api.mapgen().params().mg_name;
  // Biomes go in before the decorations, which refer to "default:grassland" by name. With a
  // generator other than v5, v7 or v6 nothing is registered here, but the functions stay in the
  // table for others to call.
  if (mg_name == "v5" || mg_name == "v7") {
    d.register_ores();
    d.register_biomes();
    d.register_decorations();
  } else if (mg_name == "v6") {
    d.register_ores();
    d.register_v6_decorations();
  }

  d.make_rainbowcat = [&api](Pos pos, int facedir, int length) {
    // The facing indexes kTail, which has four entries, so a value outside 0 to 3 becomes 0.
    if (facedir < 0 || facedir > 3) facedir = 0;
    auto& reg = api.registry();
    if (auto head = reg.content_id("default:rainbowcat")) write_node(api, pos, engine::Node(*head, 0, (uint8_t)facedir));
    auto trail = reg.content_id("default:rainbowcat_trail");
    // Head and trail are looked up separately: with no trail block the cat is a head alone, and
    // with no head block the trail is still written.
    if (!trail) return;
    // Starts at 1 because the head occupies `pos`. Facing 1 with length 3 puts trail at x+1, x+2
    // and x+3; a length of 0 or less gives no tail.
    for (int i = 1; i <= length; ++i)
      write_node(api, pos + kTail[facedir] * i, engine::Node(*trail, 0, (uint8_t)facedir));
  };

  d.generate_rainbowcats = [&api](Pos minp, Pos maxp, int64_t seed) {
    constexpr int kTop = -32, kBottom = -31000;
    if (minp.y > kTop || maxp.y < kBottom) return;
    const int y_lo = std::max(minp.y, kBottom), y_hi = std::min(maxp.y, kTop);
    // The first factor is widened to 64 bits, so the whole product is computed in 64 bits.
    const int64_t volume = (int64_t)(maxp.x - minp.x + 1) * (y_hi - y_lo + 1) * (maxp.z - minp.z + 1);
    // Seeded from the chunk's seed, so the same seed and bounds give the same cats. Adding,
    // removing or reordering draws below changes where they appear in newly generated terrain.
    engine::PcgRandom rng((uint64_t)seed + 9324342u);
    Default* t = table(api);
    // One try per 4096 nodes, each succeeding once in 1001. A chunk of 80 * 80 * 80 nodes wholly
    // below -32 gets 125 tries, so about one such chunk in eight holds a cat.
    for (int64_t k = 0; k < volume / 4096; ++k) {
      if (rng.next(0, 1000) != 0) continue;
      Pos p;
      p.x = (int)rng.next(minp.x, maxp.x);
      p.y = (int)rng.next(y_lo, y_hi);
      p.z = (int)rng.next(minp.z, maxp.z);
      int facedir = (int)rng.next(0, 3);
      // Only the head is kept within the bounds; the tail may run up to 15 nodes past them, always
      // level, since kTail has no vertical part.
      int length = (int)rng.next(3, 15);
      if (t && t->make_rainbowcat) t->make_rainbowcat(p, facedir, length);
    }
  };
  // Registered for every generator kind. It goes through the table, so a replaced
  // generate_rainbowcats takes effect, and an emptied one turns the structures off.
  api.mapgen().register_on_generated([&api](Pos minp, Pos maxp, uint64_t seed) {
    if (Default* t = table(api); t && t->generate_rainbowcats) t->generate_rainbowcats(minp, maxp, (int64_t)seed);
  });

  // Scatters `name` through `wherein` in randomly placed cubes of chunk_size nodes a side, where
  // each cell is converted with a fixed chance. ore_per_chunk is therefore an average, not an
  // exact count.
  d.generate_ore = [&api](const std::string& name, const std::string& wherein, Pos minp, Pos maxp, int64_t seed,
                          double chunks_per_volume, int chunk_size, int ore_per_chunk, int height_min,
                          int height_max) {
    api.log().action("WARNING: default.generate_ore is deprecated");
    if (maxp.y < height_min || minp.y > height_max) return;
    const int y_lo = std::max(minp.y, height_min), y_hi = std::min(maxp.y, height_max);
    // The height band must be taller than the cube, while in x and z a cube may fill the full
    // width. This also stops a call whose height_min lies above its height_max.
    if ((int64_t)chunk_size >= (int64_t)y_hi - y_lo + 1) return;
    // Arguments that leave a draw with its lower bound above its upper bound place nothing.
    if (chunk_size < 1 || ore_per_chunk <= 0) return;
    if ((int64_t)chunk_size > (int64_t)maxp.x - minp.x + 1 || (int64_t)chunk_size > (int64_t)maxp.z - minp.z + 1) return;
    const double cells = std::pow((double)chunk_size, 3);
    // Rounding down makes ore slightly denser than asked: a side of 3 with 8 ores gives floor(27 /
    // 8) = 3, so one cell in three, about 9 per cube.
    const double chance = std::floor(cells / ore_per_chunk);
    // More ore than the cube has cells gives 0 here, and nothing is placed.
    if (chance < 1) return;
    // The cap lies below the largest 64-bit integer, which keeps the conversion from double
    // defined.
    const int64_t c = (int64_t)std::min(chance, 9.0e18);
    const int64_t volume = (int64_t)(maxp.x - minp.x + 1) * (y_hi - y_lo + 1) * (maxp.z - minp.z + 1);
    const double cubes = std::floor(chunks_per_volume * (double)volume);
    // Written as a negation so that a NaN product is turned away too. A fraction of 0.0001 over
    // 512000 nodes gives 51 cubes.
    if (!(cubes >= 1)) return;
    const int64_t n = (int64_t)std::min(cubes, 9.0e18);
    engine::PcgRandom rng((uint64_t)seed);
    auto& map = api.map();
    auto& reg = api.registry();
    for (int64_t i = 0; i < n; ++i) {
      // The highest start that keeps the cube inside the band: with y_hi 10 and a side of 3 it is
      // 8, covering 8 to 10.
      const int y0 = (int)rng.next(y_lo, y_hi - chunk_size + 1);
      const int x0 = (int)rng.next(minp.x, maxp.x - chunk_size + 1);
      const int z0 = (int)rng.next(minp.z, maxp.z - chunk_size + 1);
      for (int dx = 0; dx < chunk_size; ++dx)
        for (int dy = 0; dy < chunk_size; ++dy)
          for (int dz = 0; dz < chunk_size; ++dz) {
            // Drawn before the map is read, so the number of draws does not depend on the terrain
            // and later cubes keep their places whatever this one meets.
            if (rng.next(1, c) != 1) continue;
            Pos p{x0 + dx, y0 + dy, z0 + dz};
            // Cubes may overlap; a cell already turned into ore no longer matches `wherein` and is
            // left as it is, unless both names are the same.
            if (reg.node_name(map.get_node(p).content) == wherein) map.set_node(p, name);
          }
    }
  };
}

}  // namespace default_
