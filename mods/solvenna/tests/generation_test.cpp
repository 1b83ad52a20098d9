// Decorations, the palm and cave-mushroom handlers, and the schematic files.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/numtext.h"
#include "engine/core/random.h"
#include "engine/mapgen/biomes.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/terrain.h"
#include "engine/mapgen/schematic.h"
#include "engine/mapgen/tests/gen_world.h"
#include "mods/solvenna/saplings.h"
#include "mods/solvenna/shapes.h"
#include "mods/solvenna/tests/pack_world.h"

namespace {

using namespace engine;
using pack_test::PackWorld;

// Row numbers here are positions in the registered list, so adding or moving a decoration shifts
// every later row. The table picks eleven of the 33 rows, mixing schematic and plain block rows.
TEST_F(PackWorld, DecorationRows) {
  const auto& decos = api.mapgen().decorations();
  ASSERT_EQ(decos.size(), 33u);
  const struct {
    size_t row;  // from 1
    const char* first_ground;
    double fill;
    const char* first_biome;
    const char* places;  // schematic name or first block
    // Compared for block rows only; the 0 in a schematic row is never read.
    int height_max;
  } rows[] = {
      {1, "ornasse:red", 0.01, "mesa", "redwood", 0},
      {8, "solvenna:jungle_dirt", 0.3, "junglee", "jungletree", 0},
      {12, "solvenna:green_dirt", 0.005, "grassytwo", "tree", 0},
      {15, "solvenna:green_dirt", 0.010, "grassytwo", "bigtree", 0},
      {16, "solvenna:dry_dirt", 0.006, "plains", "solvenna:scorched_tree", 6},
      {17, "solvenna:bamboo_dirt", 0.055, "bamboo", "solvenna:bamboo", 5},
      {20, "solvenna:green_dirt", 0.030, "grassy", "flowers:dandelion_white", 0},
      {25, "default:sandstone", 0.010, "desertstone", "default:cactus", 3},
      {29, "solvenna:green_dirt_top", 0.40, "grassy", "default:grass_2", 0},
      {31, "solvenna:cold_dirt", 0.80, "snowy", "default:snow", 0},
      {33, "solvenna:green_dirt", 0.1, "grassy", "default:papyrus", 4},
  };
  for (const auto& r : rows) {
    // The table counts from 1 and the vector from 0, so row 33 reads decos[32], the last one.
    const DecorationDef& d = decos[r.row - 1];
    EXPECT_EQ(d.sidelen, 80) << r.row;
    EXPECT_FALSE(d.noise_params) << r.row;
    EXPECT_EQ(d.place_on.front(), r.first_ground) << r.row;
    EXPECT_DOUBLE_EQ(d.fill_ratio, r.fill) << r.row;
    EXPECT_EQ(d.biomes.front(), r.first_biome) << r.row;
    // The two kinds fill different fields: a schematic row is checked by its file name ("redwood"
    // must come from redwood.mts), a block row by its first block and its heights.
    if (d.type == DecorationDef::Type::schematic) {
      EXPECT_TRUE(d.schematic) << r.row;
      EXPECT_EQ(std::filesystem::path(d.schematic_path).filename(), std::string(r.places) + ".mts");
      // Centring in x and z but not in y puts the middle of the file over the chosen column while
      // its lowest layer stays at the placing height.
      EXPECT_TRUE(d.place_center_x && d.place_center_z && !d.place_center_y && !d.force_placement) << r.row;
      EXPECT_EQ(d.rotation, "0");
    } else {
      EXPECT_EQ(d.decoration.front(), r.places) << r.row;
      EXPECT_EQ(d.height_max, r.height_max) << r.row;
      EXPECT_EQ(d.height, 1) << r.row;
    }
  }
  // From here the indexes count from 0: 32 is row 33 (the papyrus), 19 is row 20 and 18 is row 19.
  EXPECT_EQ(decos[32].spawn_by, std::vector<std::string>{"default:water_source"});
  EXPECT_EQ(decos[32].num_spawn_by, 1);
  EXPECT_EQ(decos[19].decoration.size(), 7u);
  EXPECT_EQ(decos[18].biomes.size(), 5u);
  int schematics = 0;
  for (const auto& d : decos) schematics += d.type == DecorationDef::Type::schematic;
  EXPECT_EQ(schematics, 15);
  // The same file is read once and shared.
  EXPECT_EQ(decos[10].schematic, decos[11].schematic);
}

TEST(PackGeneration, DrellonAddsThreeCropRows) {
  testing_world::TestWorld w(pack_test::kPackages, {{"farming_edition", "drellon"}}, "v7");
  // The 33 rows of the default setting plus three, so index 35 is the last of the added ones.
  ASSERT_EQ(w->mapgen().decorations().size(), 36u);
  EXPECT_EQ(w->mapgen().decorations()[35].decoration, (std::vector<std::string>{"farming:melon_8", "farming:pumpkin_8"}));
  EXPECT_EQ(w->mapgen().decorations()[35].num_spawn_by, 1);
}

// ---- the palm handler ----

class Palms : public PackWorld {
 protected:
  // The offset every cell of a chunk draws.
  static std::pair<int, int> offset(uint64_t seed) {
    // The prediction holds only while the palm handler seeds its generator with seed + 1 and draws
    // x before z; change both together.
    PcgRandom rng(seed + 1);
    int dx = (int)rng.next(0, 8);
    int dz = (int)rng.next(0, 8);
    return {dx, dz};
  }
  // The handler is called directly on a hand-built map, so the blocks around the origin have to
  // exist before set() can write sand and water into them.
  void SetUp() override {
    PackWorld::SetUp();
    for (int bx = -3; bx <= 3; ++bx)
      for (int by = -1; by <= 1; ++by)
        for (int bz = -3; bz <= 3; ++bz) map.create_block({bx, by, bz});
  }
};

// The sand stays at height 1 in every case. Only the water and the height range given to the
// handler change, which separates the water rule from the chunk rule.
TEST_F(Palms, SandAtOneBesideWaterInTreatedChunksOnly) {
  const uint64_t seed = 77;
  auto [dx, dz] = offset(seed);
  const Pos minp{-32, -32, -32};
  // Cells are 8 wide, so cell (2, 3) starts at x = -32 + 16 = -16 and z = -32 + 24 = -8, and the
  // drawn offset is added to that.
  const int x = minp.x + 8 * 2 + dx, z = minp.z + 8 * 3 + dz;  // cell (2, 3)
  const struct {
    int miny;
    std::vector<Pos> water;  // relative to the sand
    bool palm;
  } cases[] = {
      {-32, {{1, -1, 1}}, true},   // only diagonally one below
      {-32, {{0, -1, 0}}, true},   // one below
      {-32, {{2, 0, 0}}, false},   // two away
      {48, {{1, 0, 0}}, false},    // a chunk from 48 up
      {-112, {{1, 0, 0}}, false},  // one from -112 to -33
  };
  // Each case clears its surroundings first, because a palm from an earlier case is still
  // standing. Five columns each way cover the palm, whose trunk is 4 in from its corner.
  for (const auto& c : cases) {
    for (int y = 0; y <= 12; ++y)
      for (int xx = x - 5; xx <= x + 5; ++xx)
        for (int zz = z - 5; zz <= z + 5; ++zz) set({xx, y, zz}, "air");
    set({x, 1, z}, "default:sand");
    for (Pos w : c.water) set(Pos{x, 1, z} + w, "default:water_source");
    // Only the heights come from the case. With miny 48 the chunk spans 48 to 127 and with -112 it
    // spans -112 to -33, so the sand at height 1 lies outside both.
    solvenna::palms(api, {minp.x, c.miny, minp.z}, {minp.x + 79, c.miny + 79, minp.z + 79}, seed);
    EXPECT_EQ(at({x, 2, z}), c.palm ? "solvenna:palm_trunk" : "air") << c.miny << " " << c.water[0].x;
    if (c.palm) {
      // The file's trunk stands at (4, 0, 4): the corner is at (x - 4, 2, z - 4).
      auto s = load_schematic(QUARNISH_SOURCE_DIR "/mods/solvenna/schematics/palmtree.mts");
      ASSERT_TRUE(s);
      for (int yy = 0; yy < s->size.y; ++yy)
        for (int zz = 0; zz < s->size.z; ++zz)
          for (int xx = 0; xx < s->size.x; ++xx) {
            const SchematicCell& cell = s->at(xx, yy, zz);
            // A cell with probability 0 is not written by the schematic, so the map may hold
            // anything there and the cell is skipped.
            if (cell.prob) {
              ASSERT_EQ(at({x - 4 + xx, 2 + yy, z - 4 + zz}), s->names[cell.name]);
            }
          }
    }
  }
}

// Sand in a block that only holds what a neighbour spilled into it (not generated) is not read.
TEST_F(Palms, EveryPalmOfAChunkStandsAtTheSameOffset) {
  // Every try stands on a column whose x + z has the parity of dx + dz, since the chunk corner and
  // the cell width are even. Sand lies only where x + z is even, so a new seed must give an even
  // dx + dz or no palm grows.
  const uint64_t seed = 1234;
  auto [dx, dz] = offset(seed);
  const Pos minp{-32, -32, -32};
  // Sand and water at height 1 over the whole chunk, in a checker so that most cells qualify.
  for (int x = minp.x; x <= minp.x + 80; ++x)
    for (int z = minp.z; z <= minp.z + 80; ++z) set({x, 1, z}, (x + z) % 2 ? "default:water_source" : "default:sand");
  // The checker above gives every sand block water on its sides. An odd negative sum such as -3
  // leaves -1, which still counts as true, so the pattern runs unbroken through negative
  // coordinates.
  solvenna::palms(api, minp, minp + Pos{79, 79, 79}, seed);
  int palms = 0;
  // The scan runs one column past the chunk: the last cell starts at minp + 72, and an offset of 8
  // reaches minp + 80.
  for (int x = minp.x; x <= minp.x + 80; ++x)
    for (int z = minp.z; z <= minp.z + 80; ++z)
      if (at({x, 2, z}) == "solvenna:palm_trunk") {
        ++palms;
        // The draw may be 8, which is the first column of the next cell, so both sides are taken
        // modulo 8.
        EXPECT_EQ(floor_mod(x - minp.x, 8), dx % 8) << x;
        EXPECT_EQ(floor_mod(z - minp.z, 8), dz % 8) << z;
      }
  // Without this the loop above would pass on a chunk that grew nothing.
  EXPECT_GT(palms, 0);
}

// ---- cave mushrooms ----

TEST_F(PackWorld, CaveMushroomsByTheHeightOfTheAirAbove) {
  // What decides is the height of the cell above the coal, one more than coal_y: coal at -32 has
  // its air at -31 and gets a mushroom, coal at -31 has its air at -30 and gets none. The water
  // row shows that only air is replaced.
  const struct {
    int coal_y;
    const char* above;  // what stands above before
    const char* want;
  } cases[] = {
      {-1501, "air", "solvenna:illumishroom2"}, {-1001, "air", "air"},
      {-32, "air", "solvenna:illumishroom"},    {-31, "air", "air"},
      {-2501, "air", "solvenna:illumishroom3"}, {-1501, "default:water_source", "default:water_source"},
      {-2001, "air", "air"},
  };
  for (const auto& c : cases) {
    const Pos coal{5, c.coal_y, 5};
    // The fixture loads the area at the origin only, and these depths lie far below it.
    testing_world::load_area(api, coal);
    set(coal, "default:stone_with_coal");
    set(coal + Pos{0, 1, 0}, c.above);
    // The box reaches 10 blocks each way, so the coal and the cell above it are both well inside
    // the range handed to the handler.
    solvenna::cave_mushrooms(api, coal - Pos{10, 10, 10}, coal + Pos{10, 10, 10});
    EXPECT_EQ(at(coal + Pos{0, 1, 0}), c.want) << c.coal_y;
  }
}

// ---- schematic files ----

TEST(PackSchematics, TheWriterRewritesTheCommittedFilesByteForByte) {
  // The writer works in a temporary directory, so the committed files are only read and a failing
  // run cannot alter them.
  const std::string dir = testing_world::temp_dir("schematics-out");
  std::filesystem::create_directories(dir);
  std::string err;
  ASSERT_TRUE(solvenna::write_schematics(dir, &err)) << err;
  const std::string committed = QUARNISH_SOURCE_DIR "/mods/solvenna/schematics";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    ++files;
    EXPECT_EQ(testing_world::read_file(e.path().string()),
              testing_world::read_file(committed + "/" + e.path().filename().string()))
        << e.path().filename();
  }
  EXPECT_EQ(files, 16);
  // The loop above starts from the written files and would miss a committed one that the writer no
  // longer makes. Counting the other side closes that gap.
  int committed_files = 0;
  for (const auto& e : std::filesystem::directory_iterator(committed)) committed_files += e.path().extension() == ".mts";
  EXPECT_EQ(committed_files, 16);
}

TEST_F(PackWorld, EveryFileLoadsWithItsSaplingsCellAndRegisteredNames) {
  const std::string dir = QUARNISH_SOURCE_DIR "/mods/solvenna/schematics";
  // Keyed by schematic name: if two saplings name the same file, the offset of the later one is
  // kept.
  std::map<std::string, int> offsets;
  for (const auto& r : solvenna::kSaplings) offsets[r.schematic] = r.offset;
  for (const char* f : {"redwood", "bananatree", "yellowtree", "frosttrees", "mushroomone", "volcanom", "volcanol",
                        "jungletree", "willow", "pinetree", "tree", "orangetree", "acaciatree", "bigtree", "palmtree",
                        "graytrees"}) {
    std::string err;
    auto s = load_schematic(dir + "/" + f + ".mts", &err);
    ASSERT_TRUE(s) << f << ": " << err;
    // The file stores node names as text, so renaming a node in the pack shows up here and not as
    // a hole in a tree.
    for (const auto& n : s->names) EXPECT_TRUE(api.registry().content_id(n)) << f << ": " << n;
    static const std::map<std::string, std::string> fruit = {
        {"bananatree", "solvenna:banana"}, {"orangetree", "solvenna:orange"}, {"yellowtree", "solvenna:golden_apple"},
        {"palmtree", "solvenna:coconut"},  {"tree", "default:apple"},         {"bigtree", "default:apple"}};
    if (auto fr = fruit.find(f); fr != fruit.end()) {
      EXPECT_NE(std::find(s->names.begin(), s->names.end(), fr->second), s->names.end()) << f;
    }
    auto it = offsets.find(f);
    if (it == offsets.end()) continue;  // the craters
    const int off = it->second;
    // With offset 4 the file must be 9 wide: 4 cells, the trunk, and 4 cells. Any other size would
    // put the trunk beside the spot where the sapling stood.
    EXPECT_EQ(s->size.x, 2 * off + 1) << f;
    EXPECT_EQ(s->size.z, 2 * off + 1) << f;
    // The middle cell of the lowest layer takes the sapling's place, so it must be one that is
    // placed and must hold a trunk.
    const SchematicCell& c = s->at(off, 0, off);
    ASSERT_NE(c.prob, 0) << f;
    EXPECT_EQ(api.registry().get_group(s->names[c.name], "tree"), 1) << f;
  }
}

// ---- in a generated world of the pack ----

TEST(PackGeneration, DeepChunkHoldsOnlyGreenMushroomsAndRow29StandsOnGreenDirt) {
  testing_world::TestWorld w(pack_test::kPackages, {}, "v7", 3);
  auto count = [&](Pos lo, Pos hi) {
    std::map<std::string, int> n;
    for (int z = lo.z; z <= hi.z; ++z)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) ++n[testing_world::name_at(*w, {x, y, z})];
    return n;
  };
  // 19 chunks of 80 below the central one: -32 - 1520 = -1552, so the chunk spans -1552 to -1473.
  const Pos deep{-32, -1552, -32};
  w->mapgen().ensure_generated(deep, deep + Pos{79, 79, 79});
  auto n = count(deep, deep + Pos{79, 79, 79});
  EXPECT_GT(n["solvenna:illumishroom2"], 0);
  // Indexing a std::map with a missing name adds it with 0, so absent mushrooms simply count as
  // none.
  EXPECT_EQ(n["solvenna:illumishroom"] + n["solvenna:illumishroom3"], 0);

  // Grass on the pack's grounds only, and every papyrus column beside water, in the surface chunks
  // with the most green dirt.
  const auto& biomes = w->mapgen().biomes();
  // The biome is worked out from the noise functions without generating anything, which keeps a
  // search over 128 by 128 columns cheap. Steps of 10 give at most 64 samples for each chunk
  // column.
  std::map<Pos, int> green;  // chunk -> sampled columns of a green-topped biome
  for (int x = -640; x < 640; x += 10)
    for (int z = -640; z < 640; z += 10) {
      // The 3 is the seed given to the world above. If the two differ, the search describes
      // another world.
      const int s = LandShape::surface_at(3, x, z);
      const int b = choose_biome(biomes, s, biome_heat(3, x, z), biome_humidity(3, x, z));
      if (b >= 0 && biomes[(size_t)b].node_top == "solvenna:green_dirt") ++green[Mapgen::chunk_of({x, s, z})];
    }
  // Stays at the central chunk when no sample is green.
  Pos lo{-32, -32, -32};
  int best = 0;
  for (const auto& [c, n] : green)
    if (n > best) best = n, lo = Mapgen::chunk_min(c);
  const Pos hi = lo + Pos{79, 79, 79};
  w->mapgen().ensure_generated(lo, hi);
  int grass = 0;
  const std::set<std::string> grounds = {"solvenna:green_dirt", "solvenna:jungle_dirt", "solvenna:prairie_dirt",
                                         "solvenna:grove_dirt", "solvenna:bamboo_dirt"};
  for (int z = lo.z; z <= hi.z; ++z)
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = 2; y <= hi.y; ++y) {
        const std::string name = testing_world::name_at(*w, {x, y, z});
        const std::string below = testing_world::name_at(*w, {x, y - 1, z});
        // rfind with position 0 tests for a prefix, so grass of every height counts.
        if (name.rfind("default:grass_", 0) == 0) {
          ++grass;
          EXPECT_TRUE(grounds.count(below)) << below;
        }
        // Only the foot of a column is tested, as the upper papyrus blocks need no water next to
        // them. The search covers 18 cells: 3 by 3 at the foot's own height and at the ground
        // below it.
        if (name == "default:papyrus" && below != "default:papyrus") {
          int water = 0;
          for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
              for (int dy = -1; dy <= 0; ++dy)
                water += testing_world::name_at(*w, {x + dx, y + dy, z + dz}) == "default:water_source";
          EXPECT_GT(water, 0) << x << "," << y << "," << z;
        }
      }
  EXPECT_GT(grass, 0) << pos_to_string(lo) << " " << best;
}

// A tree that reaches into a chunk not generated yet survives that chunk's generation.
// Palms beside a chunk border: the same whichever of the two chunks is generated first (a try
// reaching past its chunk once read the neighbour's sand when that was there already).
TEST(PackGeneration, PalmsAtAChunkBorderAreTheSameInEitherOrder) {
  // The chunks meet between z = -673 and z = -672, since the second starts at -32 - 640.
  const Pos first{9, 0, -9}, second{9, 0, -8};
  std::vector<std::string> got[2];
  for (int k = 0; k < 2; ++k) {
    // A fresh world for each order with the same seed, so the order of generation is the only
    // difference.
    testing_world::TestWorld w(pack_test::kPackages, {}, "v7", 12345);
    for (Pos c : k ? std::vector<Pos>{second, first} : std::vector<Pos>{first, second}) {
      const Pos minp = w->mapgen().chunk_min_of(c);
      // One corner node is enough to ask for: the whole chunk that holds it is generated.
      w->mapgen().ensure_generated(minp, minp);
    }
    // A strip about 8 deep on both sides of the border. The loop order is fixed, so equal
    // positions in the two lists mean equal places.
    for (int z = -680; z <= -664; ++z)
      for (int y = 2; y <= 4; ++y)
        for (int x = 710; x <= 726; ++x) got[k].push_back(testing_world::name_at(*w, {x, y, z}));
  }
  EXPECT_EQ(got[0], got[1]);
}

TEST(PackGeneration, TreesReachingIntoUngeneratedChunksSurvive) {
  testing_world::TestWorld w(pack_test::kPackages, {}, "v7", 3);
  const Pos minp{-32, -32, -32};
  w->mapgen().ensure_generated(minp, minp + Pos{79, 79, 79});
  ASSERT_FALSE(w->mapgen().is_generated({0, 1, 0}));
  auto palm = load_schematic(QUARNISH_SOURCE_DIR "/mods/solvenna/schematics/palmtree.mts");
  ASSERT_TRUE(palm);
  // Its crown at 47 + 1 and above lies in the chunk above, not generated yet.
  const Pos corner{0, 40, 0};
  // With the corner at height 40, layer 8 of the palm lands at 48, the lowest layer of the chunk
  // above.
  place_schematic_on_map(w->map(), w->registry(), *palm, corner, {});
  const std::string top = testing_world::name_at(*w, corner + Pos{4, 8, 4});
  // Checked before generating, so that the same leaf found later proves it survived.
  ASSERT_EQ(top, "solvenna:palmleaves");
  w->mapgen().ensure_generated({0, 48, 0}, {0, 48, 0});

  // Rules out that the leaves are still there only because nothing was generated.
  EXPECT_TRUE(w->mapgen().is_generated({0, 1, 0}));
  EXPECT_EQ(testing_world::name_at(*w, corner + Pos{4, 8, 4}), "solvenna:palmleaves");
  EXPECT_EQ(testing_world::name_at(*w, corner + Pos{4, 8, 2}), "solvenna:palmleaves");
}

}  // namespace

namespace {

// Corrupt or missing files: each reported once, their decorations kept and placing nothing, no
// palm, the sapling left standing.
TEST_F(Palms, BadSchematicFilesAreReportedOnceAndPlaceNothing) {
  auto* s = api.tables().find<solvenna::Solvenna>("solvenna");
  const std::string dir = testing_world::temp_dir("bad-schematics");
  std::filesystem::create_directories(dir);
  // Only this file exists, and it is corrupt; every other schematic is missing. One load therefore
  // covers both kinds of failure.
  testing_world::write_file(dir + "/palmtree.mts", "QSCM\x01\x00garbage");
  s->schematic_dir = dir;
  // A new cache, because the fixture's cache may still hold the good files it loaded earlier.
  s->schematics = std::make_shared<SchematicCache>();
  LogCapture log(LogLevel::error);
  // The fixture has already loaded these rows once. The count staying at 33 shows that a second
  // load replaces them instead of adding to them.
  solvenna::load_mapgen_v7n(api, *s);
  ASSERT_EQ(api.mapgen().decorations().size(), 33u);
  for (const auto& d : api.mapgen().decorations())
    if (d.type == DecorationDef::Type::schematic) {
      EXPECT_FALSE(d.schematic);
      EXPECT_EQ(d.schematic_path.rfind(dir + "/", 0), 0u) << "the file it wanted: " << d.schematic_path;
    }
  const Pos minp{-32, -32, -32};
  for (int x = minp.x; x <= minp.x + 80; ++x)
    for (int z = minp.z; z <= minp.z + 80; ++z) set({x, 1, z}, (x + z) % 2 ? "default:water_source" : "default:sand");
  solvenna::palms(api, minp, minp + Pos{79, 79, 79}, 5);
  set({0, 6, 0}, "solvenna:palm_sapling");
  // The second use of the bad palm file after the handler's; the error count below must still be
  // one.
  s->place_tree({0, 6, 0}, 4, 4, "palmtree");
  EXPECT_EQ(at({0, 6, 0}), "solvenna:palm_sapling");
  int palm_errors = 0, tree_errors = 0;
  for (const auto& line : log.at(LogLevel::error)) {
    palm_errors += line.find("palmtree.mts") != std::string::npos;
    // The slash keeps jungletree.mts, bigtree.mts and the other names ending in "tree" out of the
    // count.
    tree_errors += line.find("/tree.mts") != std::string::npos;
  }
  EXPECT_EQ(palm_errors, 1);
  EXPECT_EQ(tree_errors, 1);  // rows 11 and 12 share it
  for (int x = minp.x; x <= minp.x + 80; ++x)
    for (int z = minp.z; z <= minp.z + 80; ++z) ASSERT_EQ(at({x, 2, z}), "air");
}

}  // namespace
