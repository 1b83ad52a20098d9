// The generation script: the pack's biomes (and decorations) in place of every one registered
// before it. Ores stay.
#include <cstdio>

#include "engine/core/log.h"
#include "engine/map/area_search.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/schematic.h"
#include "games/quarnish/mods/default/default.h"
#include "games/quarnish/mods/farming/farming.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

using default_::BiomeRow;
// Row order is registration order, and catalogue_test.cpp pins some of its places (caves at 7,
// lake at 18). Each name must also stand in Solvenna::biome_switches, because a name without a
// switch reads 0 and its row is skipped. The bamboo row reads as 1 node of bamboo_dirt over 5 of
// dirt, from y 1 to 71, with 45 and 75 as its climate point. Two height ranges have a single
// owner: at y 0 and below only lake applies, and from 92 to 140 only healing, since the next
// highest rows end at 91. Nothing covers y above 140.
constexpr BiomeRow kBiomes[] = {
    {"bamboo", "solvenna:bamboo_dirt", 1, "default:dirt", 5, 1, 71, 45, 75},
    {"mesa", "ornasse:red", 1, "ornasse:orange", 5, 2, 71, 25, 28},
    {"alpine", "default:dirt_with_snow", 1, "default:dirt", 2, 40, 90, 10, 40},
    {"healing", "default:dirt_with_snow", 1, "default:dirt", 2, 75, 140, 10, 40},
    {"snowy", "solvenna:cold_dirt", 1, "default:dirt", 2, 5, 40, 10, 40},
    {"frost", "solvenna:crystal_dirt", 1, "default:dirt", 5, 1, 71, 10, 40},
    {"grassy", "solvenna:green_dirt", 1, "default:dirt", 5, 1, 91, 13, 40},
    {"caves", "default:desert_stone", 3, "air", 8, 4, 41, 15, 25},
    {"grayness", "solvenna:gray_dirt", 1, "default:dirt", 5, 1, 41, 15, 30},
    {"grassytwo", "solvenna:green_dirt", 1, "default:dirt", 5, 1, 91, 15, 40},
    {"prairie", "solvenna:prairie_dirt", 1, "default:dirt", 5, 3, 26, 20, 40},
    {"jumble", "solvenna:green_dirt", 1, "default:dirt", 5, 1, 71, 25, 50},
    {"junglee", "solvenna:jungle_dirt", 1, "default:dirt", 5, 1, 71, 30, 60},
    {"desert", "default:desert_sand", 5, "default:desert_stone", 70, 3, 23, 35, 20},
    {"grove", "solvenna:grove_dirt", 1, "default:dirt", 5, 3, 23, 40, 60},
    {"mushroom", "solvenna:mushroom_dirt", 1, "default:dirt", 5, 1, 50, 45, 65},
    {"desertstone", "default:sandstone", 7, "default:desert_stone", 70, 3, 23, 50, 20},
    {"quicksand", "solvenna:quicksand2", 3, "default:gravel", 1, 1, 1, 50, 38},
    {"lake", "default:sand", 2, "default:gravel", 1, -31000, 3, 50, 40},
    {"plains", "solvenna:dry_dirt", 1, "default:dirt", 5, 3, 61, 55, 25},
    {"fiery", "solvenna:fiery_dirt", 1, "default:dirt", 5, 5, 65, 80, 10},
    {"sandclay", "default:sand", 3, "default:clay", 2, 1, 11, 65, 2},
};

// Decorations: every one has an area side of 80 and a fixed fill ratio, no noise.
struct DecoRow {
  // This pointer alone picks the branch in register_decoration(). A name must keep to a-z, 0-9 and
  // _, or Solvenna::schematic() refuses it.
  const char* schematic;  // a file of the pack's schematics folder, or null for a simple one
  std::vector<std::string> place_on;
  double fill_ratio;
  std::vector<std::string> biomes;
  // Left empty in schematic rows, where the fields from here on are not read.
  std::vector<std::string> blocks;  // simple: one is picked
  int height_max;                   // simple: a column of 1 to this many (0: one block)
  bool by_water;                    // simple: a water source next to the place
};

// Copied into two rows when decorations() is first called, so that call has to come after this
// vector is initialised; the call from load_mapgen_v7n() at start-up does.
const std::vector<std::string> kFlowers = {"flowers:dandelion_white", "flowers:dandelion_yellow", "flowers:geranium",
                                           "flowers:rose",            "flowers:tulip",            "flowers:viola",
                                           "solvenna:strawberry_7"};

// The rows hold vectors and so cannot be constexpr like kBiomes; they are built once, at the first
// call, and handed out by reference. A schematic may appear in several rows with different ratios:
// "tree" has 0.030 in grassy and jumble but 0.005 in grassytwo, where bigtree grows as well. A
// biome renamed in kBiomes has to be renamed in these rows too.
const std::vector<DecoRow>& decorations() {
  static const std::vector<DecoRow> rows = {
      {"redwood", {"ornasse:red", "ornasse:orange"}, 0.01, {"mesa"}, {}, 0, false},
      {"bananatree", {"solvenna:grove_dirt"}, 0.015, {"grove"}, {}, 0, false},
      {"yellowtree", {"default:dirt_with_snow"}, 0.04, {"healing"}, {}, 0, false},
      {"frosttrees", {"solvenna:crystal_dirt"}, 0.010, {"frost"}, {}, 0, false},
      {"mushroomone", {"solvenna:mushroom_dirt"}, 0.070, {"mushroom"}, {}, 0, false},
      {"volcanom", {"solvenna:fiery_dirt"}, 0.012, {"fiery"}, {}, 0, false},
      {"volcanol", {"solvenna:fiery_dirt"}, 0.010, {"fiery"}, {}, 0, false},
      {"jungletree", {"solvenna:jungle_dirt"}, 0.3, {"junglee"}, {}, 0, false},
      {"willow", {"solvenna:gray_dirt"}, 0.025, {"grayness"}, {}, 0, false},
      {"pinetree", {"solvenna:cold_dirt", "default:dirt_with_snow"}, 0.025, {"snowy", "alpine"}, {}, 0, false},
      {"tree", {"solvenna:green_dirt"}, 0.030, {"grassy", "jumble"}, {}, 0, false},
      {"tree", {"solvenna:green_dirt"}, 0.005, {"grassytwo"}, {}, 0, false},
      {"orangetree", {"solvenna:prairie_dirt"}, 0.005, {"prairie"}, {}, 0, false},
      {"acaciatree", {"default:desert_sand"}, 0.004, {"desert"}, {}, 0, false},
      {"bigtree", {"solvenna:green_dirt"}, 0.010, {"grassytwo"}, {}, 0, false},
      {nullptr, {"solvenna:dry_dirt"}, 0.006, {"plains"}, {"solvenna:scorched_tree"}, 6, false},
      {nullptr, {"solvenna:bamboo_dirt"}, 0.055, {"bamboo"}, {"solvenna:bamboo"}, 5, false},
      {nullptr, {"solvenna:bamboo_dirt"}, 0.25, {"bamboo"}, {"solvenna:bamboo_sprout", "default:grass_2", "default:grass_3"},
       0, false},
      {nullptr,
       {"solvenna:dry_dirt", "default:sand", "default:desert_sand", "default:sandstone", "ornasse:red"},
       0.015,
       {"plains", "lake", "desert", "desertstone", "mesa"},
       {"default:dry_shrub"},
       0,
       false},
      {nullptr, {"solvenna:green_dirt"}, 0.030, {"grassy", "grassytwo"}, kFlowers, 0, false},
      {nullptr, {"solvenna:prairie_dirt"}, 0.050, {"prairie"}, kFlowers, 0, false},
      {nullptr, {"solvenna:crystal_dirt"}, 0.02, {"frost"}, {"solvenna:crystal_spike", "solvenna:crystalgrass"}, 0, false},
      {nullptr, {"solvenna:fiery_dirt"}, 0.20, {"fiery"}, {"solvenna:dry_shrub"}, 0, false},
      {nullptr, {"solvenna:gray_dirt", "solvenna:cold_dirt"}, 0.05, {"grayness", "snowy"}, {"solvenna:snowygrass"}, 0,
       false},
      {nullptr, {"default:sandstone"}, 0.010, {"desertstone"}, {"default:cactus"}, 3, false},
      {nullptr, {"default:desert_sand"}, 0.010, {"desert"}, {"default:cactus"}, 4, false},
      {nullptr, {"solvenna:mushroom_dirt"}, 0.015, {"mushroom"}, {"solvenna:mushroom_plant"}, 0, false},
      {nullptr, {"solvenna:jungle_dirt", "solvenna:green_dirt"}, 0.18, {"junglee", "jumble"}, {"default:junglegrass"}, 0,
       false},
      {nullptr,
       {"solvenna:green_dirt_top", "solvenna:jungle_dirt", "solvenna:prairie_dirt", "solvenna:grove_dirt"},
       0.40,
       {"grassy", "grassytwo", "jumble", "junglee", "prairie", "grove"},
       {"default:grass_2", "default:grass_3", "default:grass_4", "default:grass_5"},
       0,
       false},
      {nullptr, {"solvenna:grove_dirt"}, 0.20, {"grove"}, {"solvenna:fern"}, 0, false},
      {nullptr, {"solvenna:cold_dirt", "default:dirt_with_snow"}, 0.80, {"snowy", "alpine"}, {"default:snow"}, 0, false},
      {nullptr, {"solvenna:green_dirt", "solvenna:prairie_dirt"}, 0.25, {"grassy", "grassytwo", "jumble", "prairie"},
       {"solvenna:onion_4"}, 0, false},
      {nullptr, {"solvenna:green_dirt", "solvenna:jungle_dirt"}, 0.1, {"grassy", "junglee"}, {"default:papyrus"}, 4, true},
  };
  return rows;
}

// With the farming edition "drellon": its crops in the pack's biomes.
const std::vector<DecoRow>& drellon_decorations() {
  // Kept apart from decorations() because these rows name crops that load_mapgen_v7n() asks for
  // only after it has seen the matching farming edition.
  static const std::vector<DecoRow> rows = {
      {nullptr, {"solvenna:jungle_dirt"}, 0.035, {"junglee"}, {"farming:potato_3"}, 0, false},
      {nullptr,
       {"solvenna:green_dirt", "solvenna:prairie_dirt"},
       0.05,
       {"grassy", "grassytwo", "prairie", "jumble"},
       {"farming:carrot_7", "farming:cucumber_4", "farming:potato_3", "farming:tomato_7", "farming:corn_8",
        "farming:coffee_5", "farming:raspberry_4", "farming:rhubarb_3", "farming:blueberry_4"},
       0,
       false},
      {nullptr, {"solvenna:green_dirt", "solvenna:jungle_dirt"}, 0.015, {"grassy", "grassytwo", "junglee", "jumble"},
       {"farming:melon_8", "farming:pumpkin_8"}, 0, true},
  };
  return rows;
}

// Turns one row into a definition and hands it to the mapgen. The two kinds share the ground, the
// ratio and the biomes; the rest is filled in by branch.
void register_decoration(Api& api, Solvenna& s, const DecoRow& r) {
  DecorationDef d;
  d.place_on = r.place_on;
  d.sidelen = 80;
  d.fill_ratio = r.fill_ratio;
  d.biomes = r.biomes;
  if (r.schematic) {
    d.type = DecorationDef::Type::schematic;
    d.name = std::string("solvenna:") + r.schematic;
    // Comes from the pack's shared cache, so the two "tree" rows use one file read. The result may
    // be null.
    d.schematic = s.schematic(api, r.schematic);
    // A file that cannot be read was reported once; the decoration stays, names the file it
    // wants and places nothing.
    d.schematic_path = s.schematic_dir + "/" + r.schematic + ".mts";
    // Set even when the pointer above is null, so a failed read also counts as done.
    d.schematic_read = true;
    // The trees are 2 * offset + 1 wide with the trunk in the middle cell, so centring in x and z
    // puts the trunk on the chosen place.
    d.place_center_x = d.place_center_z = true;  // not turned: the rotation stays "0"
  } else {
    d.decoration = r.blocks;
    // A row with 6, such as scorched_tree, gives columns of 1 to 6 blocks. With 0 both heights
    // keep the definition's defaults.
    if (r.height_max > 0) {
      d.height = 1;
      d.height_max = r.height_max;
    }
    // One neighbouring water source is enough; papyrus and the melon and pumpkin row ask for this.
    if (r.by_water) {
      d.spawn_by = {"default:water_source"};
      d.num_spawn_by = 1;
    }
  }
  api.mapgen().register_decoration(std::move(d));
}

}  // namespace

// Palms on beaches: one try per cell of 8 (the cells share their borders, the last reaching one
// node past the chunk); every cell's generator starts from the same seed, so all draw the same
// offset. Only the chunk's own nodes are looked at: a try past its border finds no sand.
void palms(Api& api, Pos minp, Pos maxp, uint64_t seed) {
  // Passing means minp.y <= 0 and maxp.y >= 2, so the sand level y 1 and the layers above and
  // below it, which the water search reads, all lie inside the chunk. A box from -32 to 47 passes;
  // one that starts at y 1 does not.
  if (!(maxp.y > 1 && minp.y < 1)) return;
  Solvenna* s = api.tables().find<Solvenna>("solvenna");
  if (!s) return;
  // Goes through the cache, so the file is not read again for each chunk. A null result ends the
  // handler before any node is touched.
  std::shared_ptr<Schematic> palm = s->schematic(api, "palmtree");
  if (!palm) return;
  // Outside generation (a test, a command): the same on a copy of the box and its border.
  engine::VoxelBuffer local;
  // Null when no chunk is being generated; the handler then works on its own copy of the map.
  engine::VoxelBuffer* vm = api.mapgen().chunk_buffer();
  if (!vm) {
    // The border of 16 gives palms room to reach out of the box: one standing at minp.x has its
    // corner at minp.x - 4.
    local.read_from_map(api.map(), minp - Pos{16, 16, 16}, maxp + Pos{16, 16, 16});
    vm = &local;
  }
  const auto sand = api.registry().content_id("default:sand");
  if (!sand) return;
  // Names the registry does not know are left out. If none is known the list stays empty, no place
  // counts as wet and no palm is placed.
  std::vector<content_t> water;
  for (const std::string& n : s->water_source.names())
    if (auto c = api.registry().content_id(n)) water.push_back(*c);
  // Nodes outside the chunk read as CONTENT_IGNORE, which matches neither sand nor water, although
  // the buffer holds them. Water just across the border therefore does not make a place wet.
  auto own = [&](Pos p) {
    const bool inside = p.x >= minp.x && p.x <= maxp.x && p.y >= minp.y && p.y <= maxp.y && p.z >= minp.z && p.z <= maxp.z;
    return inside ? vm->get_node(p).content : engine::CONTENT_IGNORE;
  };
  // Counted along x and used for z as well, so the box must be as long in z as in x. For 80 nodes
  // this is 79 / 8 + 1 = 10 cells; the last starts at minp.x + 72 and can draw up to minp.x + 80,
  // one past the border.
  const int cells = (maxp.x - minp.x) / 8 + 1;
  for (int i = 0; i < cells; ++i)
    for (int k = 0; k < cells; ++k) {
      const int x0 = minp.x + 8 * i, z0 = minp.z + 8 * k;
      // Has to be created inside the loops: one generator shared by the cells would give each its
      // own offset and move the palms of a given seed. With minp at -32 in x and z and offsets of
      // 3 and 6, the tries fall on (-29, -26), (-21, -26) and so on in steps of 8.
      PcgRandom rng(seed + 1);
      // x is drawn before z; swapping the two draws would change where palms stand for the same
      // seed.
      const int x = (int)rng.next(x0, x0 + 8);
      const int z = (int)rng.next(z0, z0 + 8);
      const Pos p{x, 1, z};
      if (own(p) != *sand) continue;
      // Looks through the 3 x 3 x 3 cube around the sand node, diagonals included; one water
      // source is enough.
      bool wet = false;
      for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            wet = wet || std::find(water.begin(), water.end(), own(p + Pos{dx, dy, dz})) != water.end();
      if (!wet) continue;
      PlaceOptions opt;
      opt.rotation = Rotation::r0;
      // The corner is 4 nodes back in x and z, so cell (4, 0, 4) of the schematic lands on (x, 2,
      // z), directly above the sand at y 1. The fixed rotation keeps that offset valid.
      place_schematic(*vm, api.registry(), *palm, {x - 4, 2, z - 4}, opt);
    }
  // Only the private copy has to be written to the map here; a chunk buffer belongs to the
  // generation in progress and is left to it.
  if (vm == &local) api.mapgen().write_buffer(local);
}

// Has to run after whatever it is meant to replace, since both lists are emptied first; biomes or
// decorations registered later stay beside the pack's. It reads the switches as it runs, so a
// later change to a switch has no effect until this runs again.
void load_mapgen_v7n(Api& api, Solvenna& s) {
  Mapgen& mg = api.mapgen();
  mg.clear_biomes();
  mg.clear_decorations();
  for (const BiomeRow& r : kBiomes) {
    // Only the exact value 1 registers a biome; 0, 2 or a name without a switch skips it.
    if (s.biome_switch(r.name) != 1) continue;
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
    // Lake is the one biome that gets these two fields, and it is picked by name, so renaming the
    // row would silently drop them.
    if (b.name == "lake") b.node_water = b.node_dust = "default:water_source";
    mg.register_biome(std::move(b));
  }
  // The switches are not consulted here: a row is registered even when the biomes it names are
  // switched off.
  for (const DecoRow& r : decorations()) register_decoration(api, s, r);
  // Null without the farming table, so farming must have been loaded by now for its crops to be
  // added.
  const farming::Farming* f = api.tables().find<farming::Farming>("farming");
  if (f && f->edition == "drellon") {
    engine::print_line("[MOD] Solvenna - Detected and using Farming Drellon mod");
    for (const DecoRow& r : drellon_decorations()) register_decoration(api, s, r);
  }
  // The handler runs long after this function has returned, so it keeps a plain pointer to the
  // Api, which must outlive the mapgen's handlers. It does not keep `s`; palms() looks the table
  // up again on each call.
  Api* a = &api;
  mg.register_on_generated([a](Pos minp, Pos maxp, uint64_t seed) { palms(*a, minp, maxp, seed); });
}

}  // namespace solvenna
