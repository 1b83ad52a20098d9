/*
 * Checks the base package's part in terrain generation: what it registers under each generator
 * kind, the rainbow cat structures, and the scripted ore scatter. Each test builds its own
 * TestWorld, reaches the package's Default object through base(), calls into it and reads the
 * outcome back from the registry, the generator or the map. The structure tests compare the map
 * with expected_cats(), which repeats the random draws from the same seed, so its draws must keep
 * the handler's number, order and ranges. Most map tests load their blocks by hand first, because
 * a tail or ore is written only where a block is loaded.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"
#include "games/quarnish/mods/default/default.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

using engine::Node;
using engine::Pos;
using testing_world::TestWorld;

namespace {

// The lookup is dereferenced unchecked, so the world passed in must have loaded "default".
default_::Default& base(TestWorld& w) { return *w->tables().find<default_::Default>("default"); }

// The first block of each decoration, in registration order. at(0) throws on an empty list instead
// of reading past it.
std::vector<std::string> decoration_blocks(TestWorld& w) {
  std::vector<std::string> out;
  for (const auto& d : w->mapgen().decorations()) out.push_back(d.decoration.at(0));
  return out;
}

TEST(BaseTerrain, RegistersByTheGeneratorKindReadAtLoad) {
  const std::vector<std::string> flowers = {"flowers:rose",     "flowers:tulip", "flowers:dandelion_yellow",
                                            "flowers:geranium", "flowers:viola", "flowers:dandelion_white"};
  struct Case {
    const char* mg;
    size_t ores, biomes, decorations;
  } cases[] = {{"v6", 19, 0, 14}, {"v7", 19, 2, 11}, {"v5", 19, 2, 11}, {"singlenode", 0, 0, 0}};
  // A new world for each case, because the generator kind is given at construction and the package
  // reads it while loading.
  for (const auto& k : cases) {
    TestWorld w({"default", "flowers"}, {}, k.mg);
    const auto& mg = w->mapgen();
    EXPECT_EQ(mg.ores().size(), k.ores) << k.mg;
    EXPECT_EQ(mg.biomes().size(), k.biomes) << k.mg;
    EXPECT_EQ(mg.decorations().size(), k.decorations) << k.mg;
    std::vector<std::pair<std::string, std::string>> aliases;
    // rfind with start 0 can match only at position 0, so this is a "starts with" test. Aliases
    // without the prefix are left out of the count.
    for (const auto& a : w->registry().aliases())
      if (a.first.rfind("mapgen_", 0) == 0) aliases.push_back(a);
    // An ASSERT, since index 23 and the calls to front() and back() below need the full list.
    ASSERT_EQ(aliases.size(), 25u) << k.mg;
    EXPECT_EQ(aliases.front(), std::make_pair(std::string("mapgen_stone"), std::string("default:stone")));
    EXPECT_EQ(aliases[23], std::make_pair(std::string("mapgen_stair_cobble"), std::string("stairs:stair_cobble")));
    EXPECT_EQ(aliases.back().first, "mapgen_mossycobble");
    auto blocks = decoration_blocks(w);
    if (std::string(k.mg) == "v6") {
      // The base package's eight, then the flower package's six.
      EXPECT_EQ(blocks[0], "default:papyrus");
      EXPECT_EQ(blocks[7], "default:dry_shrub");
      EXPECT_EQ(std::vector<std::string>(blocks.begin() + 8, blocks.end()), flowers);
      const auto& papyrus = mg.decorations()[0];
      EXPECT_EQ(papyrus.y_min, 1);
      EXPECT_EQ(papyrus.y_max, 1);
      EXPECT_EQ(papyrus.height, 2);
      EXPECT_EQ(papyrus.height_max, 4);
      EXPECT_EQ(papyrus.spawn_by, std::vector<std::string>{"default:water_source"});
      EXPECT_EQ(papyrus.num_spawn_by, 1);
      for (const auto& d : mg.decorations()) EXPECT_TRUE(d.biomes.empty());
    } else if (k.decorations == 11) {
      // Here the flowers come first and five more follow, 6 + 5 = 11, whereas v6 has them after
      // the base package's eight. "singlenode" registers no decorations and enters neither branch.
      EXPECT_EQ(std::vector<std::string>(blocks.begin(), blocks.begin() + 6), flowers);
      EXPECT_EQ(mg.decorations()[1].y_min, 33);  // the tulip
      EXPECT_EQ(mg.decorations()[0].y_min, -31000);
      EXPECT_EQ(mg.decorations()[10].noise_params->scale, 0.12);
      // Under v5 and v7 each decoration is tied to the grassland. Under v6, where no biome is
      // registered, the lists above must be empty.
      for (const auto& d : mg.decorations()) EXPECT_EQ(d.biomes, std::vector<std::string>{"default:grassland"});
      EXPECT_EQ(mg.biomes()[0].name, "default:grassland");
      EXPECT_EQ(mg.biomes()[1].name, "default:grassland_ocean");
    }
  }
}

// Contrasts the two calls when repeated: register_ores() appends, so 19 records become 38, while
// register_biomes() replaces what was there.
TEST(BaseTerrain, OreRecordsAndRepeatedCalls) {
  TestWorld w({"default", "flowers"}, {}, "v7");
  auto& mg = w->mapgen();
  const auto& first = mg.ores();
  EXPECT_EQ(first[0].type, engine::OreDef::Type::blob);
  EXPECT_EQ(first[0].ore, "default:clay");
  EXPECT_EQ(first[0].wherein, std::vector<std::string>{"default:sand"});
  EXPECT_EQ(first[0].clust_scarcity, 24 * 24 * 24);
  EXPECT_EQ(first[0].noise_params->seed, -316);
  EXPECT_EQ(first[0].noise_params->offset, 0.35);
  EXPECT_EQ(first[3].ore, "default:gravel");
  EXPECT_EQ(first[4].type, engine::OreDef::Type::scatter);
  // Scatter ores carry no noise parameters; the blob ore at index 0 does.
  EXPECT_FALSE(first[4].noise_params);
  EXPECT_EQ(first[4].clust_num_ores, 8);
  EXPECT_EQ(first[12].ore, "default:mese");  // the block itself
  EXPECT_EQ(first[12].y_max, -1024);
  EXPECT_EQ(first[18].ore, "default:stone_with_copper");

  base(w).register_ores();  // no guard: the same 19 again, in the same order
  ASSERT_EQ(mg.ores().size(), 38u);
  for (size_t i = 0; i < 19; ++i) {
    EXPECT_EQ(mg.ores()[i + 19].ore, mg.ores()[i].ore);
    EXPECT_EQ(mg.ores()[i + 19].y_min, mg.ores()[i].y_min);
  }

  // A third biome under another package's name. Finding two afterwards shows that the clearing is
  // not limited to the base package's own biomes.
  engine::BiomeDef other;
  other.name = "elsewhere:desert";
  mg.register_biome(other);
  base(w).register_biomes();  // clears every earlier biome first
  ASSERT_EQ(mg.biomes().size(), 2u);
  EXPECT_EQ(mg.biomes()[0].name, "default:grassland");
}

// Blocks of the scripted ore scatter's tests.
void add_test_blocks(TestWorld& w) {
  for (const char* n : {"test:host", "test:ore"}) w->register_node(n, engine::NodeDef{});
}

// Creates each 16-node block touched by the box, both corners included. floor_div rounds down,
// which negative positions need: -17 belongs to block -2, while plain division would give -1. For
// x from -32 to 47 this makes blocks -2 to 2.
void load_blocks(TestWorld& w, Pos lo, Pos hi) {
  for (int z = engine::floor_div(lo.z, 16); z <= engine::floor_div(hi.z, 16); ++z)
    for (int y = engine::floor_div(lo.y, 16); y <= engine::floor_div(hi.y, 16); ++y)
      for (int x = engine::floor_div(lo.x, 16); x <= engine::floor_div(hi.x, 16); ++x) w->map().create_block({x, y, z});
}

// One structure: facedir, 0 to 3, indexes kTailDir, and length counts the trail nodes without the
// head.
struct Cat {
  Pos head;
  int facedir, length;
};
// The structures a chunk gets, drawn as the handler draws them.
std::vector<Cat> expected_cats(Pos minp, Pos maxp, int64_t seed) {
  std::vector<Cat> out;
  if (minp.y > -32) return out;
  // Heads lie between y = -31000 and y = -32, so only the chunk's share of that band counts below.
  int y_lo = std::max(minp.y, -31000), y_hi = std::min(maxp.y, -32);
  // One try per 4096 nodes of the band, rounded down. A chunk 80 wide whose lowest layer is -32
  // has 80 * 1 * 80 / 4096 = 1 try; one wholly below the top has 80 * 80 * 80 / 4096 = 125. The
  // cast comes first so the product is taken in 64 bits.
  int64_t tries = (int64_t)(maxp.x - minp.x + 1) * (y_hi - y_lo + 1) * (maxp.z - minp.z + 1) / 4096;
  // Added as unsigned, so a seed near INT64_MAX wraps; the signed sum would overflow.
  engine::PcgRandom rng((uint64_t)seed + 9324342u);
  for (int64_t k = 0; k < tries; ++k) {
    // The range includes both ends, so one try in 1001 succeeds on average. A failed try uses one
    // draw and a successful one six, so a draw added or moved changes every later structure.
    if (rng.next(0, 1000) != 0) continue;
    Cat c;
    c.head.x = (int)rng.next(minp.x, maxp.x);
    c.head.y = (int)rng.next(y_lo, y_hi);
    c.head.z = (int)rng.next(minp.z, maxp.z);
    c.facedir = (int)rng.next(0, 3);
    c.length = (int)rng.next(3, 15);
    out.push_back(c);
  }
  return out;
}

// A seed whose first try comes up, and one whose first try fails but a later one of 125 succeeds.
int64_t seed_where(bool first_try) {
  // Searches upward from seed 0 with no limit. The first draw does not depend on the chunk, so the
  // seed found for false also fails in a chunk that has a single try.
  for (int64_t s = 0;; ++s) {
    engine::PcgRandom rng((uint64_t)s + 9324342u);
    bool first = rng.next(0, 1000) == 0;
    if (first_try == first && (first || !expected_cats({-32, -112, -32}, {47, -33, 47}, s).empty())) return s;
  }
}

// The step from head to tail for each facing: 0 is +z, 1 is +x, 2 is -z and 3 is -x.
const Pos kTailDir[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};

TEST(RainbowCats, TriesFollowTheBandAndTheSeed) {
  TestWorld w({"default", "flowers"});
  auto& reg = w->registry();
  const auto head = *reg.content_id("default:rainbowcat"), trail = *reg.content_id("default:rainbowcat_trail");
  auto cats_in = [&](Pos lo, Pos hi) { return w->map().find_nodes_in_area(lo, hi, {head}).size(); };

  // The layer at -32 is the whole band of a chunk from -32 to 47: one try.
  const int64_t lucky = seed_where(true), later = seed_where(false);
  // These two calls load y from -32 to -1. The rest of the chunk can stay unloaded, since a head
  // here can only land at y = -32 and its tail is level.
  load_blocks(w, {-32, -32, -32}, {47, -17, 47});
  load_blocks(w, {-32, -16, -32}, {47, -1, 47});
  size_t blocks = w->map().loaded_block_count();
  // The lucky seed is used on purpose: with its first draw a success, only the height can keep the
  // chunk empty.
  base(w).generate_rainbowcats({-32, -31, -32}, {47, 48, 47}, lucky);  // wholly above the band
  EXPECT_EQ(cats_in({-32, -32, -32}, {47, -1, 47}), 0u);
  base(w).generate_rainbowcats({-32, -32, -32}, {47, 47, 47}, later);  // its one try fails
  EXPECT_EQ(cats_in({-32, -32, -32}, {47, -1, 47}), 0u);
  base(w).generate_rainbowcats({-32, -32, -32}, {47, 47, 47}, lucky);
  auto found = w->map().find_nodes_in_area({-32, -32, -32}, {47, -1, 47}, {head});
  ASSERT_EQ(found.size(), 1u);
  Cat c = expected_cats({-32, -32, -32}, {47, 47, 47}, lucky).at(0);
  EXPECT_EQ(found[0], c.head);
  EXPECT_EQ(c.head.y, -32);
  EXPECT_EQ(w->map().get_node(c.head).param2, c.facedir);
  for (int i = 1; i <= c.length; ++i) {
    Pos p = c.head + kTailDir[c.facedir] * i;
    // A head at x = 40 facing 1 with length 15 would end at x = 55, so its nodes from 48 on are
    // skipped.
    if (p.x < -32 || p.x > 47 || p.z < -32 || p.z > 47) continue;  // past the chunk: nothing loaded there
    EXPECT_EQ(w->map().get_node(p), Node(trail, 0, (uint8_t)c.facedir)) << i;
  }
  // The box reaches 16 nodes past the chunk, more than the longest tail of 15. The counts differ
  // by one, so the single head is the only one in the wider area too.
  EXPECT_EQ(w->map().find_nodes_in_area({-48, -32, -48}, {63, -32, 63}, {trail}).size() + 1,
            w->map().find_nodes_in_area({-48, -32, -48}, {63, -32, 63}, {head, trail}).size());
  EXPECT_EQ(w->map().loaded_block_count(), blocks);  // the tail made no blocks outside

  // 125 tries below the band's top; the same corners and seed give the same structures.
  auto deep = expected_cats({-32, -112, -32}, {47, -33, 47}, later);
  ASSERT_FALSE(deep.empty());
  // 15 nodes each way in x and z cover the longest tail in whichever direction it faces.
  for (const Cat& k : deep) load_blocks(w, k.head - Pos{15, 0, 15}, k.head + Pos{15, 0, 15});
  // The second run writes over the first; an equal number of heads shows that none landed
  // elsewhere.
  for (int run = 0; run < 2; ++run) {
    base(w).generate_rainbowcats({-32, -112, -32}, {47, -33, 47}, later);
    auto heads = w->map().find_nodes_in_area({-48, -112, -48}, {63, -33, 63}, {head});
    ASSERT_EQ(heads.size(), deep.size());
    for (const Cat& k : deep) {
      EXPECT_EQ(w->map().get_node(k.head), Node(head, 0, (uint8_t)k.facedir));
      EXPECT_EQ(w->map().get_node(k.head + kTailDir[k.facedir] * k.length).content, trail);
      EXPECT_NE(w->map().get_node(k.head + kTailDir[k.facedir] * (k.length + 1)).content, trail);
    }
  }
  // Seeds at the ends of the range wrap instead of overflowing.
  base(w).generate_rainbowcats({-32, -112, -32}, {47, -33, 47}, INT64_MAX);
  base(w).generate_rainbowcats({-32, -112, -32}, {47, -33, 47}, INT64_MIN);
}

TEST(RainbowCats, MakeRainbowcatFixesBadFacingsAndShortTails) {
  TestWorld w({"default", "flowers"});
  auto& reg = w->registry();
  const auto head = *reg.content_id("default:rainbowcat"), trail = *reg.content_id("default:rainbowcat_trail");
  // This block spans y from -48 to -33 and x and z from 0 to 15. The three structures stand at
  // different heights so that they cannot touch.
  w->map().create_block({0, -3, 0});
  auto& map = w->map();
  // Facing 7 is outside 0 to 3 and becomes 0, and length 0 leaves a head with no tail.
  base(w).make_rainbowcat({4, -40, 4}, 7, 0);
  EXPECT_EQ(map.get_node({4, -40, 4}), Node(head, 0, 0));
  EXPECT_EQ(map.get_node({4, -40, 5}).content, engine::CONTENT_AIR);
  base(w).make_rainbowcat({8, -42, 4}, 7, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(map.get_node({8, -42, 4 + i}), Node(trail, 0, 0));
  EXPECT_EQ(map.get_node({8, -42, 8}).content, engine::CONTENT_AIR);
  // A tail running out of the loaded block stops there and creates nothing.
  size_t blocks = map.loaded_block_count();
  // Facing 1 runs towards +x: 15 is the block's last column, and 16 would lie in a block that is
  // not loaded.
  base(w).make_rainbowcat({14, -44, 4}, 1, 15);
  EXPECT_EQ(map.get_node({15, -44, 4}).content, trail);
  EXPECT_EQ(map.loaded_block_count(), blocks);
  EXPECT_FALSE(map.get_node_or_nothing({16, -44, 4}));
}

// A tail made while a chunk is generated runs on through the stone of the chunk beside it, whole,
// whichever of the two is generated first.
TEST(RainbowCats, ATailIntoTheNextChunkIsWholeInEitherOrder) {
  // The tail covers x = 41 to 55: seven nodes in the west chunk and eight in the east one.
  const Pos cat{40, -60, 0}, west{0, -1, 0}, east{1, -1, 0};  // the tail runs east over x = 47
  for (bool west_first : {true, false}) {
    TestWorld w({"default", "flowers"}, {}, "v7", 7);
    // Only the west chunk's generation places the structure. With west first, the east chunk must
    // keep the eight nodes already there; with east first, they replace finished stone.
    w->mapgen().register_on_generated([&w, cat](Pos minp, Pos, uint64_t) {
      if (minp == Pos(-32, -112, -32)) base(w).make_rainbowcat(cat, 1, 15);
    });
    for (Pos c : west_first ? std::vector<Pos>{west, east} : std::vector<Pos>{east, west}) {
      const Pos minp = w->mapgen().chunk_min_of(c);
      w->mapgen().ensure_generated(minp, minp);
    }
    EXPECT_EQ(testing_world::name_at(*w, cat), "default:rainbowcat");
    for (int i = 1; i <= 15; ++i)
      EXPECT_EQ(testing_world::name_at(*w, cat + Pos{i, 0, 0}), "default:rainbowcat_trail") << i << " " << west_first;
  }
}

// Starts each test with one loaded block whose 16 * 16 * 16 = 4096 nodes are all host, so every
// ore found was placed by the test's own calls.
class GenerateOre : public ::testing::Test {
 protected:
  TestWorld w{{"default", "flowers"}};
  engine::content_t host = 0, ore = 0;
  void SetUp() override {
    // The names must be registered before content_id can resolve them below.
    add_test_blocks(w);
    host = *w->registry().content_id("test:host");
    ore = *w->registry().content_id("test:ore");
    w->map().create_block({0, 0, 0});
    for (int i = 0; i < 4096; ++i) w->map().set_node_raw(engine::block_rel(i), Node(host));
  }
  size_t ores() { return w->map().find_nodes_in_area({0, 0, 0}, {15, 15, 15}, {ore}).size(); }
  // The default band of -100 to 100 contains the whole block, and the fixed seed makes runs
  // repeatable.
  void run(double per_volume, int size, int per_cube, int hmin = -100, int hmax = 100, int64_t seed = 5) {
    base(w).generate_ore("test:ore", "test:host", {0, 0, 0}, {15, 15, 15}, seed, per_volume, size, per_cube, hmin, hmax);
  }
};

TEST_F(GenerateOre, ScattersCubesOfOreIntoTheHostAndWarnsEveryCall) {
  engine::LogCapture log(engine::LogLevel::action);
  run(0.005, 3, 5);
  size_t placed = ores();
  EXPECT_GT(placed, 0u);
  EXPECT_LT(placed, 4096u / 4);
  EXPECT_EQ(log.at(engine::LogLevel::action), std::vector<std::string>{"WARNING: default.generate_ore is deprecated"});
  // The same seed over another copy of the chunk gives the same cells.
  auto first = w->map().find_nodes_in_area({0, 0, 0}, {15, 15, 15}, {ore});
  // Puts the host back first, because ore only replaces host; the second run then starts from the
  // same block as the first.
  for (Pos p : first) w->map().set_node_raw(p, Node(host));
  run(0.005, 3, 5);
  EXPECT_EQ(w->map().find_nodes_in_area({0, 0, 0}, {15, 15, 15}, {ore}), first);
  // Without any host block nothing changes.
  for (int i = 0; i < 4096; ++i) w->map().set_node_raw(engine::block_rel(i), Node(engine::CONTENT_AIR));
  run(0.005, 3, 5);
  EXPECT_EQ(ores(), 0u);
}

// The limits are tight: a band from 4 to 6 is three layers for a cube of 3, 28 ores exceed the 3 *
// 3 * 3 = 27 cells, and 17 exceeds the chunk's 16.
TEST_F(GenerateOre, EmptyOrInvertedRangesPlaceNothing) {
  engine::LogCapture log(engine::LogLevel::action);
  struct Case {
    const char* what;
    double per_volume;
    int size, per_cube, hmin, hmax;
  } cases[] = {
      {"band exactly one cube tall", 0.05, 3, 5, 4, 6},
      {"band outside the chunk", 0.05, 3, 5, 20, 40},
      {"cube of no size", 0.05, 0, 5, -100, 100},
      {"negative cube", 0.05, -2, 5, -100, 100},
      {"no ore per cube", 0.05, 3, 0, -100, 100},
      {"more ore than cells", 0.05, 3, 28, -100, 100},
      {"cube wider than the chunk", 0.05, 17, 5, -100, 100},
      {"no cubes", 0.0, 3, 5, -100, 100},
  };
  // The cases share one block, which stays all host as long as each places nothing.
  for (const auto& k : cases) {
    run(k.per_volume, k.size, k.per_cube, k.hmin, k.hmax);
    EXPECT_EQ(ores(), 0u) << k.what;
  }
  // One message for each case: the warning is logged even when the arguments leave nothing to
  // place.
  EXPECT_EQ(log.at(engine::LogLevel::action).size(), std::size(cases));
}

}  // namespace
