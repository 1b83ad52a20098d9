/*
 * Grows trees through the sapling growers and checks the nodes they leave in the map. Most tests
 * share one pattern: the fixture opens a world, a sapling is set on the floor, the random source
 * is replaced by fixed or scripted draws, a grower is called and the map is read back. The draws
 * settle height and radius, so exact trunk counts can be expected. The last two tests call no
 * grower themselves: they step the world until the saplings' own actions run, one in the fixture's
 * world and one through console commands.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/mapgen/liquids.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/tolvane_mapgen/tests/trees_util.h"
#include "mods/tolvane_mapgen/tests/util.h"
#include "mods/tolvane_mapgen/trees.h"
#include "tests/node_helpers.h"
#include "tests/scenario.h"

using namespace valley_test;
using engine::content_t;
using engine::Node;
using engine::Pos;

namespace {

// Owns the test world and keeps raw pointers into it. They belong to the current w, so a pointer
// copied from api, d or t before a call of open() must not be used after it.
struct Growers : ::testing::Test {
  std::unique_ptr<testing_world::TestWorld> w;
  engine::Api* api = nullptr;
  default_::Default* d = nullptr;
  tlm::Tlm* t = nullptr;

  // Replaces the world with one made from conf and fetches all three pointers again. SetUp has
  // already opened a default world, so a test that needs other settings simply calls this once
  // more and starts from an untouched map.
  void open(const std::string& conf = "") {
    w = world(conf);
    api = w->api.get();
    d = api->tables().find<default_::Default>("default");
    t = tlm::find(*api);
    load_floor(*api);
  }
  void SetUp() override { open(); }

  // The name must be registered, because the optional is dereferenced without a check.
  content_t id(const std::string& name) const { return *api->registry().content_id(name); }
  std::string at(Pos p) const { return testing_world::name_at(*api, p); }
  // Sets the content only; a test that needs a second parameter calls set_node_raw itself.
  void set(Pos p, const std::string& name) { api->map().set_node_raw(p, Node(id(name))); }
  // Names of the nodes in the box, counted.
  std::map<std::string, int> census(Pos lo, Pos hi) const {
    // Both corners are inclusive. The map is returned by value and not const, so callers can use
    // names["..."] and read 0 for a node that does not occur.
    std::map<std::string, int> out;
    for (int z = lo.z; z <= hi.z; ++z)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) ++out[at({x, y, z})];
    return out;
  }
};

const Pos kBase{0, 1, 0};
// Inclusive corners of the loaded map, 64 x 48 x 64 nodes. A sapling in the row y = -16 therefore
// has no loaded node beneath it.
const Pos kLo{-32, -16, -32}, kHi{31, 31, 31};

}  // namespace

TEST_F(Growers, GrowTreeOfTheBaseTableGrowsAValleyTree) {
  set(kBase, "default:sapling");
  // u = 0.99: height floor(4 + 2.475) = 6, more than a base tree reaches; then the leaves' draw.
  {
    engine::ScopedRandom rnd(std::make_unique<engine::ScriptedRandom>(std::vector<double>{0.99, 3}));
    // The growers take a Pos by non-const reference, so the constant has to be copied first.
    Pos p = kBase;
    d->grow_tree(p, false);
  }
  for (int y = 0; y < 6; ++y) EXPECT_EQ(at(kBase + Pos{0, y, 0}), "default:tree") << y;
  auto names = census(kLo, kHi);
  EXPECT_EQ(names["default:tree"], 6);
  // The second scripted draw, 3, selects leaves3, which is why no base leaves may appear.
  EXPECT_GT(names["tolvane_mapgen:leaves3"], 20);
  EXPECT_EQ(names["default:leaves"], 0);
  EXPECT_EQ(names["default:apple"], 0);

  // With the apple flag every leaf draw below 0.06 hangs an apple.
  set({10, 1, 10}, "default:sapling");
  auto apples = std::make_unique<engine::ScriptedRandom>(std::vector<double>{0, 1, 5});
  // Even entries give 0.03, an apple, and odd ones 0.5, a leaf, so both kinds must turn up in
  // number.
  for (int i = 0; i < 200; ++i) apples->push(i % 2 ? 0.5 : 0.03);
  {
    engine::ScopedRandom rnd(std::move(apples));
    Pos p{10, 1, 10};
    d->grow_tree(p, true);
  }
  // The box surrounds only the second tree and leaves out the first trunk at x = z = 0. With u = 0
  // the height is floor(4 + 0) = 4.
  names = census({4, 1, 4}, {16, 12, 16});
  EXPECT_EQ(names["default:tree"], 4);
  EXPECT_GT(names["default:apple"], 10);
  EXPECT_GT(names["default:leaves"], 10);
}

TEST_F(Growers, WithoutLeafColoursTheBaseTreeKeepsTheBaseLeaves) {
  open("leaves_colors = false\n");
  // Draws 2 to 5 are the ones that would pick a coloured leaf. The trees stand 12 nodes apart, at
  // x = -24, -12, 0 and 12, and the four together must give the leaf count below.
  for (int k = 2; k <= 5; ++k) {
    Pos p{-24 + 12 * (k - 2), 1, 0};
    set(p, "default:sapling");
    engine::ScopedRandom rnd(std::make_unique<engine::ScriptedRandom>(std::vector<double>{0.5, (double)k}));
    d->grow_tree(p, false);
  }
  auto names = census(kLo, kHi);
  EXPECT_GT(names["default:leaves"], 80);
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(names["tolvane_mapgen:leaves" + std::to_string(i)], 0);
}

TEST_F(Growers, NewAppleTreeCallsTheBaseTableGrowerOfTheMoment) {
  std::vector<bool> flags;
  // The recorder replaces the grower after the mod has been set up. The flags fill only if
  // grow_new_apple_tree looks up grow_tree when called instead of keeping an earlier copy.
  d->grow_tree = [&](Pos&, bool is_apple) { flags.push_back(is_apple); };
  // One draw is used per call: 1 asks for an apple tree, 2 and 4 for a plain one.
  engine::ScopedRandom rnd(std::make_unique<engine::ScriptedRandom>(std::vector<double>{1, 2, 4, 1}));
  Pos p = kBase;
  for (int i = 0; i < 4; ++i) d->growers.at("grow_new_apple_tree")(p);
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false, true}));
  // The other entry points are the jungle and pine growers themselves.
  EXPECT_TRUE(d->growers.at("grow_new_jungle_tree"));
  EXPECT_TRUE(d->growers.at("grow_new_pine_tree"));
}

TEST_F(Growers, EachGrowerWritesItsWholeTreeAndNothingElse) {
  // With the largest draw (u = 0.999) each grower's tree, roots included, equals the same
  // builder's tree in a buffer of the whole loaded map: the box it reads holds all of it. The
  // base lies 2 nodes into a map block, so that a box cut at the mangrove's (-2 .. 3) would miss
  // part of its crown even after the engine widens it to whole blocks.
  const Pos base{2, 1, 2};
  using K = tlm::TreeKind;
  // Height is floor(h0 + hu * u) and radius r0 + ru * u. A null extra is passed to the builder as
  // CONTENT_IGNORE. The lambdas read d and t when they are called, so they follow the world that
  // open() replaces for each case.
  struct Case {
    const char* name;
    std::function<void(Pos&)> grow;
    K kind;
    double h0, hu, r0, ru;
    const char *trunk, *leaves, *extra;
  } cases[] = {
      {"grow_tree", [&](Pos& p) { d->grow_tree(p, false); }, K::tree, 4, 2.5, 3, 1, "default:tree", "default:leaves",
       nullptr},
      {"apple", [&](Pos& p) { d->grow_tree(p, true); }, K::apple, 4, 2.5, 3, 1, "default:tree", "default:leaves",
       "default:apple"},
      {"grow_jungle_tree", [&](Pos& p) { d->grow_jungle_tree(p); }, K::jungle, 8, 4, 5, 3, "default:jungletree",
       "default:jungleleaves", nullptr},
      {"grow_new_jungle_tree", [&](Pos& p) { d->growers.at("grow_new_jungle_tree")(p); }, K::jungle, 8, 4, 5, 3,
       "default:jungletree", "default:jungleleaves", nullptr},
      {"grow_pine_tree", [&](Pos& p) { d->grow_pine_tree(p); }, K::pine, 9, 6, 4, 2, "default:pinetree",
       "default:pine_needles", nullptr},
      {"grow_new_pine_tree", [&](Pos& p) { d->growers.at("grow_new_pine_tree")(p); }, K::pine, 9, 6, 4, 2,
       "default:pinetree", "default:pine_needles", nullptr},
      {"grow_mangrove_tree", [&](Pos& p) { d->growers.at("grow_mangrove_tree")(p); }, K::mangrove, 3, 2, 3, 2,
       "tolvane_mapgen:mangrove_tree", "tolvane_mapgen:mangrove_leaves", "tolvane_mapgen:mangrove_roots"},
      {"grow_banana_tree", [&](Pos& p) { t->grow_banana_tree(p); }, K::banana, 4, 2.5, 3, 1,
       "tolvane_mapgen:banana_tree", "tolvane_mapgen:banana_leaves", "tolvane_mapgen:banana"},
      {"grow_birch", [&](Pos& p) { t->grow_birch(p); }, K::birch, 6, 2.5, 2, 1, "tolvane_mapgen:birch_tree",
       "tolvane_mapgen:birch_leaves", nullptr},
      {"grow_cherry_blossom_tree", [&](Pos& p) { t->grow_cherry_blossom_tree(p); }, K::cherry_blossom, 4, 2.5, 3, 1,
       "tolvane_mapgen:cherry_blossom_tree", "tolvane_mapgen:cherry_blossom_leaves", nullptr},
      {"grow_willow_tree", [&](Pos& p) { t->grow_willow_tree(p); }, K::willow, 5, 2.5, 5, 1,
       "tolvane_mapgen:willow_tree", "tolvane_mapgen:willow_leaves", nullptr},
      {"grow_fir_tree", [&](Pos& p) { t->grow_fir_tree(p); }, K::fir, 9, 6, 4, 2, "tolvane_mapgen:fir_tree",
       "tolvane_mapgen:fir_needles", nullptr},
  };
  const double u = 0.999;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    set(base, "default:sapling");
    // Copied after the sapling is set and before the grower runs, so both trees start from the
    // same nodes.
    engine::VoxelBuffer want;
    want.read_from_map(api->map(), kLo, kHi);
    {
      auto draws = std::make_unique<FixedDraws>(u);
      engine::ScopedRandom rnd(std::move(draws));
      Pos p = base;
      c.grow(p);
    }
    {
      auto draws = std::make_unique<FixedDraws>(u);
      // The reference is taken before ownership moves into rnd, so the test can still draw from
      // the same source.
      FixedDraws& r = *draws;
      engine::ScopedRandom rnd(std::move(draws));
      r.real();  // the grower's u
      // For the jungle tree this is floor(8 + 4 * 0.999) = floor(11.996) = 11, with a radius of 5
      // + 3 * 0.999 = 7.997.
      int h = (int)std::floor(c.h0 + c.hu * u);
      double radius = c.r0 + c.ru * u;
      // Writes into the buffer and leaves the map as the grower made it.
      tlm::build_tree(*t, c.kind, base, {want.data, want.area()},
                      {h, radius, id(c.trunk), id(c.leaves), c.extra ? id(c.extra) : engine::CONTENT_IGNORE});
      t->execute_after_mapgen();
    }
    // Differences are counted over all 196608 nodes, so a mismatch gives one failure instead of
    // thousands.
    int differ = 0;
    for (int z = kLo.z; z <= kHi.z; ++z)
      for (int y = kLo.y; y <= kHi.y; ++y)
        for (int x = kLo.x; x <= kHi.x; ++x)
          if (api->map().get_node({x, y, z}).content != want.get_node({x, y, z}).content) ++differ;
    EXPECT_EQ(differ, 0);
    // Without this check, a grower and a builder that both wrote nothing would also agree.
    EXPECT_EQ(at(base), c.trunk);
    if (c.kind == K::jungle || c.kind == K::mangrove) {
      EXPECT_EQ(at(base + Pos{1, -1, 1}), c.extra ? c.extra : c.trunk);  // a root in the ground beside the trunk
    }
  }
}

TEST_F(Growers, ASaplingUnderALowRoofGrowsThroughItAndLeavesTheRestStanding) {
  for (int z = -6; z <= 6; ++z)
    for (int x = -6; x <= 6; ++x) set({x, 3, z}, "default:stone");
  set({1, 2, 0}, "default:glass");
  set(kBase, "tolvane_mapgen:fir_sapling");
  engine::ScopedRandom rnd(std::make_unique<FixedDraws>(0.5));
  Pos p = kBase;
  // u = 0.5 gives height floor(9 + 3) = 12, so the trunk fills y = 1 to 12 and crosses the roof at
  // y = 3.
  t->grow_fir_tree(p);
  EXPECT_EQ(at({0, 3, 0}), "tolvane_mapgen:fir_tree");
  auto roof = census({-6, 3, -6}, {6, 3, 6});
  // The roof has 13 x 13 = 169 stones, and the trunk may replace just one. Needles must not take
  // any other.
  EXPECT_EQ(roof["default:stone"], 13 * 13 - 1);
  EXPECT_EQ(at({1, 2, 0}), "default:glass");
  EXPECT_GT(census({-6, 4, -6}, {6, 16, 6})["tolvane_mapgen:fir_needles"], 20);
}

TEST_F(Growers, GrowthBringsLightAndLiquidsUpToDate) {
  // Under the crown the light falls; water whose source the trunk took dries up; the trunk
  // keeps nothing of the sapling's second parameter.
  api->map().set_node_raw(kBase, Node(id("default:sapling"), 0, 5));
  set(kBase + Pos{0, 1, 0}, "default:water_source");
  // Flows beside the source at (0,2,0), which lies in the path of the trunk: u = 0.5 gives height
  // floor(4 + 1.25) = 5, from y = 1 to 5.
  api->map().set_node_raw({-1, 2, 0}, Node(id("default:water_flowing"), 0, 7));
  // Full light is required first; otherwise the later check for less than 15 could pass without
  // any shade from the crown.
  ASSERT_EQ(*api->world().get_node_light({1, 1, 0}, 0.5), 15);
  {
    engine::ScopedRandom rnd(std::make_unique<FixedDraws>(0.5));
    Pos p = kBase;
    d->grow_tree(p, false);
  }
  EXPECT_EQ(at(kBase + Pos{0, 1, 0}), "default:tree");
  EXPECT_EQ(api->map().get_node(kBase).param2, 0);
  EXPECT_LT(*api->world().get_node_light({1, 1, 0}, 0.5), 15);
  // The liquid is given several world steps to react to the lost source.
  for (int i = 0; i < 20; ++i) api->world().step();
  EXPECT_NE(at({-1, 2, 0}), "default:water_flowing");
}

TEST_F(Growers, SaplingsGrowOnSoilWhenTheirActionRuns) {
  // The log line is written out in full because it cannot be built from the sapling's name:
  // cherry_blossom is logged with a space. The positions are at least 16 nodes apart to keep the
  // crowns from meeting.
  struct Case {
    const char* sapling;
    Pos pos;
    const char* trunk;
    const char* line;
  } cases[] = {
      {"fir", {-22, 1, -22}, "tolvane_mapgen:fir_tree", "A fir sapling grows into a tree at (-22,1,-22)"},
      {"banana", {-6, 1, -22}, "tolvane_mapgen:banana_tree", "A banana sapling grows into a tree at (-6,1,-22)"},
      {"birch", {10, 1, -22}, "tolvane_mapgen:birch_tree", "A birch sapling grows into a tree at (10,1,-22)"},
      {"cherry_blossom", {-22, 1, 6}, "tolvane_mapgen:cherry_blossom_tree",
       "A cherry blossom sapling grows into a tree at (-22,1,6)"},
      {"mangrove", {-6, 1, 6}, "tolvane_mapgen:mangrove_tree", "A mangrove sapling grows into a tree at (-6,1,6)"},
      {"willow", {10, 1, 6}, "tolvane_mapgen:willow_tree", "A willow sapling grows into a tree at (10,1,6)"},
  };
  for (const Case& c : cases) set(c.pos, std::string("tolvane_mapgen:") + c.sapling + "_sapling");
  // Not on soil, and above a block that is not loaded: these stay saplings.
  set({26, 0, 26}, "default:stone");
  set({26, 1, 26}, "tolvane_mapgen:fir_sapling");
  set({26, -16, -26}, "tolvane_mapgen:fir_sapling");

  engine::LogCapture log(engine::LogLevel::action);
  engine::ScopedRandom rnd(std::make_unique<FixedDraws>(0.5));
  // 9 s: no interval has passed yet; by 20 s every one has, once.
  for (int i = 0; i < 90; ++i) api->world().step(0.1);
  EXPECT_EQ(at(cases[1].pos), "tolvane_mapgen:banana_sapling");
  api->world().step(11);
  std::vector<std::string> lines = log.at(engine::LogLevel::action);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sapling);
    EXPECT_EQ(at(c.pos), c.trunk);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(c.line)), 1);
  }
  EXPECT_EQ(at({26, 1, 26}), "tolvane_mapgen:fir_sapling");
  EXPECT_EQ(at({26, -16, -26}), "tolvane_mapgen:fir_sapling");
  // Six lines for six trees: the two saplings that stay must not log a growth either.
  EXPECT_EQ(lines.size(), 6u);
}

TEST(ValleySaplingConsole, APlacedSaplingGrowsIntoAFir) {
  scenario::Scenario s({"default", "tolvane_mapgen"});
  // Every chance comes up: the fir's action (every 14 s, 1 in 50) runs at its first interval.
  engine::ScopedRandom rnd(std::make_unique<FixedDraws>(0.5));
  s.ok({"join ann", "set 5,300,5 default:dirt", "give ann tolvane_mapgen:fir_sapling", "place ann 5,300,5 5,301,5"});
  EXPECT_EQ(s.run("node 5,301,5")["name"], "tolvane_mapgen:fir_sapling");
  s.ok({"step 13"});
  EXPECT_EQ(s.run("node 5,301,5")["name"], "tolvane_mapgen:fir_sapling");
  // This brings the total to 14.5 s, just past the 14 s interval that 13 s had not reached.
  s.ok({"step 1.5"});
  // u = 0.5: height floor(9 + 3) = 12.
  EXPECT_EQ(s.run("node 5,301,5")["name"], "tolvane_mapgen:fir_tree");
  // The trunk runs from y = 301 to 301 + 12 - 1 = 312, and the needles go on above it.
  EXPECT_EQ(s.run("node 5,312,5")["name"], "tolvane_mapgen:fir_tree");
  EXPECT_EQ(s.run("node 5,313,5")["name"], "tolvane_mapgen:fir_needles");
  auto lines = s.run("log")["lines"];
  EXPECT_NE(std::find(lines.begin(), lines.end(), "A fir sapling grows into a tree at (5,301,5)"), lines.end());
}
