// The living world: one pass of each action with its chance forced, on small map fixtures.
#include <filesystem>

#include "app/catalogue.h"
#include "engine/api/loader.h"
#include "engine/mapgen/light.h"
#include "engine/mapgen/schematic.h"
#include "mods/solvenna/saplings.h"
#include "mods/solvenna/tests/pack_world.h"

namespace {

using namespace engine;
using pack_test::PackWorld;

// Calls the registered world actions directly, one at a time, on small hand-placed maps, and
// compares the node names found afterwards. A typical test places nodes, then sets light or
// scripts the random draws where the action depends on them, and then calls run, which finds the
// action by label and hands it the node now at that position. Tables of cases reuse the same
// positions, so each pass first puts back what the previous one changed. Saplings builds on this
// fixture with schematic files of its own, while two tests stand outside it because they need a
// world loaded with other settings or packages.
class Living : public PackWorld {
 protected:
  // One pass of the labelled action at p, its chance and neighbour test already passed.
  void run(const std::string& label, Pos p) {
    // The first action with a matching package and label runs and ends the search. The node is
    // read from the map at that moment, so a test must place it before calling run.
    for (const AbmDef& d : api.world().abms())
      if (d.package == "solvenna" && d.label == label) return d.action(p, map.get_node(p), 0, 0);
    // Reached only when nothing matched. Without this failure a misspelt label would do nothing,
    // and the cases that expect an unchanged node would still pass.
    ADD_FAILURE() << "no action " << label;
  }
  // Sets the light of the node at p in both banks (noon shows the day bank as it is).
  void light(Pos p, int level) {
    // Only param1 is replaced in a copy of the node already there, so light comes after the nodes
    // of a case are placed.
    Node n = map.get_node(p);
    n.param1 = light_pack(level, level);
    map.set_node_raw(p, n);
  }
  void SetUp() override {
    PackWorld::SetUp();
    api.world().set_time_of_day(0.5);
  }
};

// Neighbours are given as offsets from the acting grass. In the second case cold dirt reaches two
// while z is still 0, yet the three jungle dirts win: the order decides only between equal counts.
// With no coloured neighbour the result is green dirt.
TEST_F(Living, GrassColourTakesTheMostFrequentFirstReached) {
  const struct {
    std::vector<std::pair<Pos, const char*>> around;
    const char* want;
  } cases[] = {
      {{}, "solvenna:green_dirt"},
      {{{{1, 0, 0}, "solvenna:cold_dirt"},
        {{2, 0, 0}, "solvenna:cold_dirt"},
        {{0, 1, 1}, "solvenna:jungle_dirt"},
        {{1, 1, 1}, "solvenna:jungle_dirt"},
        {{2, 2, 2}, "solvenna:jungle_dirt"}},
       "solvenna:jungle_dirt"},
      // Two and two: the area order (x, then y, then z) reaches two cold first, at z = -2.
      {{{{0, 0, 2}, "solvenna:jungle_dirt"},
        {{1, 0, 2}, "solvenna:jungle_dirt"},
        {{0, 0, -2}, "solvenna:cold_dirt"},
        {{0, 2, -2}, "solvenna:cold_dirt"}},
       "solvenna:cold_dirt"},
      // Out of the 5x5x5 box: not counted.
      {{{{3, 0, 0}, "solvenna:gray_dirt"}}, "solvenna:green_dirt"},
  };
  // The box around p spans 2 to 6 on each axis. The offset of 3 in the last case lands on x = 7,
  // outside the box but still inside the cube cleared below.
  const Pos p{4, 4, 4};
  for (const auto& c : cases) {
    // Clearing the whole cube keeps the coloured dirt of one case from being counted in the next.
    for (int x = 0; x <= 8; ++x)
      for (int y = 0; y <= 8; ++y)
        for (int z = 0; z <= 8; ++z) set({x, y, z}, "air");
    set(p, "default:dirt_with_grass");
    for (const auto& [d, name] : c.around) set(p + d, name);
    run("grass colour", p);
    EXPECT_EQ(at(p), c.want);
  }
}

TEST_F(Living, CoveredGrassBecomesDirtUnderWhatStopsLight) {
  // Gets an id for a stored name that has no definition here, to stand for a node whose package is
  // gone. Such a node above the grass must not count as cover.
  api.registry().id_for_stored_name("gone:block");
  const struct {
    const char* above;
    bool dirt;
  } cases[] = {
      {"default:stone", true},     {"default:water_flowing", true}, {"default:lava_source", true},
      {"air", false},              {"default:torch", false},        {"solvenna:fern", false},
      {"default:glass", false},    {"gone:block", false},
  };
  // The grass is placed again in each pass, because a case that turns it to dirt would leave the
  // next one nothing to act on.
  for (const auto& c : cases) {
    set({0, 0, 0}, "solvenna:jungle_dirt");
    // The undefined node goes in by id through set_node_raw, while the other covers are placed by
    // name.
    if (std::string(c.above) == "gone:block") map.set_node_raw({0, 1, 0}, Node(api.registry().id_for_stored_name(c.above)));
    else set({0, 1, 0}, c.above);
    run("covered grass", {0, 0, 0});
    EXPECT_EQ(at({0, 0, 0}), c.dirt ? "default:dirt" : "solvenna:jungle_dirt") << c.above;
  }
  // Under a block that is not loaded.
  set({0, 31, 0}, "solvenna:gray_dirt");
  // The node above would be at y = 32, outside the loaded area. Unknown cover must leave the grass
  // as it is rather than turn it to dirt.
  run("covered grass", {0, 31, 0});
  EXPECT_EQ(at({0, 31, 0}), "solvenna:gray_dirt");
}

// The first two cases mark the crowding limit: two others and the rose itself make three and it
// spreads, three others make four and it does not. The next two show that 12 is too dark at either
// end, at the rose or at the target.
TEST_F(Living, FloraSpreadsOnlyUncrowdedInBrightLightOntoSoil) {
  const struct {
    int others;  // flora in the box besides the acting one
    int light_here, light_target;
    const char* ground;
    bool spreads;
  } cases[] = {
      {2, 13, 13, "default:dirt", true},   {3, 13, 13, "default:dirt", false},
      {0, 12, 13, "default:dirt", false},  {0, 13, 12, "default:dirt", false},
      {0, 13, 13, "solvenna:dry_dirt", false},
  };
  for (const auto& c : cases) {
    // A stone floor leaves the rose's own dirt and the node at (3,0,3) as the only candidates for
    // soil.
    for (int x = -5; x <= 5; ++x)
      for (int z = -5; z <= 5; ++z) {
        set({x, 0, z}, "default:stone");
        // Clearing the air layers removes the tulips and any rose that spread in the previous
        // case.
        for (int y = 1; y <= 3; ++y) set({x, y, z}, "air");
      }
    set({0, 0, 0}, "default:dirt");
    set({0, 1, 0}, "flowers:rose");
    for (int i = 0; i < c.others; ++i) set({-3 + i, 1, -3}, "flowers:tulip");
    set({3, 0, 3}, c.ground);
    // The whole layer is lit first and the two special positions after it; in the other order this
    // loop would overwrite their levels.
    for (int x = -5; x <= 5; ++x)
      for (int z = -5; z <= 5; ++z) light({x, 1, z}, 13);
    light({0, 1, 0}, c.light_here);
    light({3, 1, 3}, c.light_target);
    // Soil in the box: the rose's own dirt first, then (3,0,3) when it is soil: pick the last.
    script({1});
    run("flora spreading", {0, 1, 0});
    EXPECT_EQ(at({3, 1, 3}), c.spreads ? "flowers:rose" : "air") << c.others << " " << c.ground;
  }
}

// Seven crystal grasses are enough and six are not, with the acting one at x = 0 included: seven
// fill x = -3 to 3, six fill -3 to 2. A spike already near stops the growth even when the count is
// met.
TEST_F(Living, CrowdedCrystalGrassGrowsOneSpikeOnCrystalDirt) {
  const struct {
    int grass;
    bool spike_present;
    bool grows;
  } cases[] = {{7, false, true}, {6, false, false}, {7, true, false}};
  for (const auto& c : cases) {
    // Both rows are laid anew, so a spike grown in the first case cannot block a later one.
    for (int x = -5; x <= 5; ++x) {
      set({x, 0, 0}, "solvenna:crystal_dirt");
      set({x, 1, 0}, "air");
    }
    for (int i = 0; i < c.grass; ++i) set({-3 + i, 1, 0}, "solvenna:crystalgrass");
    // The existing spike stands at x = 4, just past the row of grass, so it takes no grass
    // position and leaves the count at seven.
    if (c.spike_present) set({4, 1, 0}, "solvenna:crystal_spike");
    light({0, 1, 0}, 14);
    script({0});  // the first crystal grass listed
    run("flora spreading", {0, 1, 0});
    int spikes = 0;
    // Counting stops at x = 3 to leave out the spike placed at 4; the third case therefore expects
    // 0 and not 1.
    for (int x = -5; x <= 3; ++x) spikes += at({x, 1, 0}) == "solvenna:crystal_spike";
    EXPECT_EQ(spikes, c.grows ? 1 : 0) << c.grass;
    // Draw 0 picks the grass with the lowest x, so the spike replaces the one at -3 and not the
    // acting grass at 0.
    if (c.grows) {
      EXPECT_EQ(at({-3, 1, 0}), "solvenna:crystal_spike");
    }
  }
}

TEST_F(Living, FreezingTakesTheFirstWaterAndMeltingFollowsItsTable) {
  set({0, 0, 0}, "solvenna:snowbrick");
  // One pass freezes a single water node. The three positions tell scan orders apart: an order led
  // by y would have taken (0,-1,1) first.
  for (Pos w : {Pos{1, 1, 1}, Pos{-1, 0, 0}, Pos{0, -1, 1}}) set(w, "default:water_source");
  run("freezing", {0, 0, 0});
  EXPECT_EQ(at({-1, 0, 0}), "default:ice");  // z = 0 before z = 1; within it y, then x
  EXPECT_EQ(at({1, 1, 1}), "default:water_source");
  EXPECT_EQ(at({0, -1, 1}), "default:water_source");

  const struct {
    const char* from;
    const char* to;
  } melts[] = {{"default:ice", "default:water_source"},        {"default:snowblock", "default:water_source"},
               {"solvenna:icebrick", "default:water_source"},  {"solvenna:snowbrick", "default:water_source"},
               {"default:snow", "default:water_flowing"},      {"default:dirt_with_snow", "default:dirt_with_grass"}};
  for (const auto& m : melts) {
    set({5, 5, 5}, m.from);
    run("melting", {5, 5, 5});
    EXPECT_EQ(at({5, 5, 5}), m.to) << m.from;
  }
  set({5, 5, 5}, "default:cobble");
  // No water is placed beside the cobble: run skips the neighbour test, so only the node written
  // by the action is checked here.
  run("moss", {5, 5, 5});
  EXPECT_EQ(at({5, 5, 5}), "default:mossycobble");
  set({5, 5, 5}, "solvenna:dry_dirt");
  run("wetting", {5, 5, 5});
  EXPECT_EQ(at({5, 5, 5}), "default:dirt");
  // A snow brick set on base grass turns it snowy.
  set({7, 0, 7}, "default:dirt_with_grass");
  set({7, 1, 7}, "solvenna:snowbrick");
  EXPECT_EQ(at({7, 0, 7}), "default:dirt_with_snow");
}

// Onion and strawberry grow at light 13, and onion fails at 12; mushroom grows at 5 and fails at
// 4. The final stages, onion 5, mushroom 4 and strawberry 8, stay as they are even in good light
// on wet soil.
TEST_F(Living, CropsGrowFromTheirGroupLevelOnWetSoilInLight) {
  const struct {
    const char* action;
    const char* plant;
    const char* below;
    int level;
    const char* want;
  } cases[] = {
      {"onion growth", "solvenna:onion_2", "farming:soil_wet", 13, "solvenna:onion_3"},
      {"onion growth", "solvenna:onion_2", "farming:soil_wet", 12, "solvenna:onion_2"},
      {"onion growth", "solvenna:onion_2", "default:dirt", 14, "solvenna:onion_2"},
      {"onion growth", "solvenna:onion_5", "farming:soil_wet", 14, "solvenna:onion_5"},
      {"mushroom growth", "solvenna:mushroom_1", "farming:soil_wet", 5, "solvenna:mushroom_2"},
      {"mushroom growth", "solvenna:mushroom_3", "farming:soil_wet", 4, "solvenna:mushroom_3"},
      {"mushroom growth", "solvenna:mushroom_4", "farming:soil_wet", 14, "solvenna:mushroom_4"},
      {"strawberry growth", "solvenna:strawberry_7", "farming:soil_wet", 13, "solvenna:strawberry_8"},
      {"strawberry growth", "solvenna:strawberry_8", "farming:soil_wet", 14, "solvenna:strawberry_8"},
  };
  for (const auto& c : cases) {
    set({0, 0, 0}, c.below);
    set({0, 1, 0}, c.plant);
    light({0, 1, 0}, c.level);
    run(c.action, {0, 1, 0});
    EXPECT_EQ(at({0, 1, 0}), c.want) << c.plant << " on " << c.below << " at " << c.level;
  }
}

// The setting is read while the packages load, so this test builds its own world instead of using
// the fixture's.
TEST(LivingDrellon, NoCropGrowsWithTheDrellonEdition) {
  testing_world::TestWorld w(pack_test::kPackages, {{"farming_edition", "drellon"}}, "singlenode");
  int pack = 0;
  for (const AbmDef& d : w->world().abms()) {
    pack += d.package == "solvenna";
    // The check covers the actions of each loaded package, not just this one, and exempts the two
    // labels that contain "growth" without being crops.
    EXPECT_EQ(d.label.find("growth") != std::string::npos && d.label != "column growth" && d.label != "sapling growth",
              false)
        << d.label;
  }
  // Shows that only the crop actions dropped out: the labels run in the other tests number
  // thirteen, and three of them are crops. Without this count, a world with no actions would pass
  // the loop above.
  EXPECT_EQ(pack, 10);
  EXPECT_TRUE(w->registry().find_node("farming:melon_8"));
}

// Papyrus stops at 4 and bamboo at 5. Water three nodes from the ground block still counts and
// four does not. Sand and stone do not feed papyrus, and the node above the column must be free,
// so even bamboo on top blocks it.
TEST_F(Living, ColumnsGrowBesideWaterToTheirHeight) {
  const struct {
    const char* kind;
    int have;
    const char* ground;
    int water_dx;
    const char* above;
    int want;
  } cases[] = {
      {"default:papyrus", 3, "default:dirt", 3, "air", 4},     {"default:papyrus", 4, "default:dirt", 3, "air", 4},
      {"solvenna:bamboo", 4, "default:dirt", 2, "air", 5},     {"solvenna:bamboo", 5, "default:dirt", 2, "air", 5},
      {"default:papyrus", 2, "default:sand", 1, "air", 2},     {"default:papyrus", 2, "default:stone", 1, "air", 2},
      {"default:papyrus", 2, "default:dirt", 4, "air", 2},     {"default:papyrus", 2, "default:dirt", 1, "default:stone", 2},
      {"default:papyrus", 2, "default:dirt", 1, "solvenna:bamboo", 2},
  };
  for (const auto& c : cases) {
    // The cleared region reaches above the tallest column and past the farthest water, so neither
    // an old column nor old water affects the next case.
    for (int y = 0; y <= 8; ++y)
      for (int x = 0; x <= 5; ++x) set({x, y, 0}, "air");
    set({0, 0, 0}, c.ground);
    set({c.water_dx, 0, 0}, "default:water_source");
    for (int i = 1; i <= c.have; ++i) set({0, i, 0}, c.kind);
    set({0, c.have + 1, 0}, c.above);
    // The action starts at the lowest column node, so it has to find the top by itself. For
    // papyrus of height 3, the new node goes to y = 4.
    run("column growth", {0, 1, 0});
    int n = 0;
    while (at({0, n + 1, 0}) == c.kind) ++n;
    EXPECT_EQ(n, c.want) << c.kind << " " << c.have << " on " << c.ground << ", water " << c.water_dx;
  }
}

// Sandy blocks and seaweed count together towards a limit of 14: 1 + 12 and 3 + 10 still grow, 1 +
// 13 and 3 + 11 do not. Growth also has to stay below height 0: three seaweeds on a base at -4
// fill -3 to -1, leaving only the cell at 0.
TEST_F(Living, SeaLifeGrowsSeaweedColumnsAndCorals) {
  // The columns lie below y = 0, so the area beneath is loaded before any node is placed there.
  testing_world::load_area(api, {0, -32, 0});
  const struct {
    int base_y;       // the sandy block
    int sandy;        // stacked sandy blocks
    int seaweed;      // seaweed above them
    double k;         // the draw
    const char* top;  // the node above sandy + seaweed afterwards
  } cases[] = {
      {-30, 1, 12, 1, "solvenna:seaweed"},  // 12 grow to 13
      {-30, 1, 13, 1, "default:water_source"},
      {-4, 1, 3, 1, "default:water_source"},  // the next cell is at height 0
      {-5, 1, 3, 1, "solvenna:seaweed"},      // at -1 it grows
      {-30, 3, 10, 1, "solvenna:seaweed"},     // 13 counted: grows to the 14th
      {-30, 3, 11, 1, "default:water_source"},
      {-30, 1, 0, 3, "solvenna:coral3"},
      {-30, 1, 1, 2, "default:water_source"},  // seaweed on top: no coral
  };
  for (const auto& c : cases) {
    for (int y = -31; y <= 0; ++y) set({0, y, 0}, "default:water_source");
    // y moves up with each placed node and ends on the first cell above the stack, the one where
    // growth would appear.
    int y = c.base_y;
    for (int i = 0; i < c.sandy; ++i) set({0, y++, 0}, "solvenna:sandy");
    for (int i = 0; i < c.seaweed; ++i) set({0, y++, 0}, "solvenna:seaweed");
    script({c.k});
    // The acting node is the lowest sandy block, even when three are stacked, so the action must
    // climb through the sand before it reaches the seaweed.
    run("sea life", {0, c.base_y, 0});
    EXPECT_EQ(at({0, y, 0}), c.top) << c.sandy << "+" << c.seaweed << " at " << c.base_y;
  }
}

// A draw of 1 lets a chance entry through and a 2 does not. Certain entries use no draw:
// mushroom_plant gives its item with nothing scripted. For strawberry_6 the draws 2 and 1 miss one
// entry and hit the next, which leaves a single stack of 2.
TEST_F(Living, StageDropsGiveEveryEntryThatComesUp) {
  const struct {
    const char* node;
    std::vector<double> draws;
    std::vector<std::string> want;
  } cases[] = {
      {"solvenna:mushroom_4", {1}, {"solvenna:mushroom_craftingitem", "solvenna:mushroom_plant 3", "solvenna:mushroom_plant 3"}},
      {"solvenna:mushroom_1", {2}, {"solvenna:mushroom_craftingitem"}},
      {"solvenna:onion_5", {1}, {"solvenna:wild_onion_plant 2", "solvenna:wild_onion_plant 3"}},
      {"solvenna:strawberry_3", {}, {}},
      {"solvenna:strawberry_6", {2, 1}, {"solvenna:strawberry 2"}},
      {"solvenna:mushroom_plant", {}, {"solvenna:mushroom_craftingitem"}},
  };
  for (const auto& c : cases) {
    script(c.draws);
    std::vector<std::string> got;
    // Stacks are compared in order and unmerged, so two equal entries of mushroom_4 must appear as
    // two stacks of 3 and not as one of 6.
    for (const ItemStack& s : api.world().node_drops(c.node, "")) got.push_back(s.to_string());
    EXPECT_EQ(got, c.want) << c.node;
  }
}

// Every name an action writes is a registered node (growth writes aliases of the stages).
TEST_F(Living, EveryNameAnActionWritesIsRegistered) {
  std::vector<std::string> names = {"solvenna:green_dirt", "default:dirt",        "solvenna:crystal_spike",
                                    "default:mossycobble", "default:ice",         "default:water_source",
                                    "default:water_flowing", "default:dirt_with_grass", "solvenna:seaweed"};
  // Counting starts at 2 because growth moves a plant on from an earlier stage and so does not
  // write stage 1. The lookup goes through content_id, which has to resolve aliases as well as
  // node names.
  for (int n = 2; n <= 4; ++n) names.push_back("solvenna:mushroom_garden_" + std::to_string(n));
  for (int n = 2; n <= 5; ++n) names.push_back("solvenna:wild_onion_" + std::to_string(n));
  for (int n = 2; n <= 8; ++n) names.push_back("solvenna:strawberry_" + std::to_string(n));
  for (int n = 2; n <= 5; ++n) names.push_back("solvenna:coral" + std::to_string(n));
  for (const auto& n : names) EXPECT_TRUE(api.registry().content_id(n)) << n;
}

// ---- saplings and place_tree, with fixture schematics ----

class Saplings : public Living {
 protected:
  // The base set-up comes first, since the pack's table entry is looked up in the api it prepares.
  // The folder and the cache are then replaced together, so trees come from the small schematics
  // saved here and not from ones read earlier.
  void SetUp() override {
    Living::SetUp();
    dir = testing_world::temp_dir("schematics");
    s = api.tables().find<solvenna::Solvenna>("solvenna");
    s->schematic_dir = dir;
    s->schematics = std::make_shared<SchematicCache>();
    // A 9 x 3 x 9 palm: trunk in the middle column, leaves on top; only those cells are written.
    Schematic palm = Schematic::empty({9, 3, 9}, {"solvenna:palm_trunk", "solvenna:palmleaves"});
    // The first number in a cell is an index into the name list above: 0 is the trunk, 1 the
    // leaves.
    for (int y = 0; y < 2; ++y) palm.at(4, y, 4) = {0, 255, 0};
    for (int x = 0; x < 9; ++x) palm.at(x, 2, 4) = {1, 255, 0};
    ASSERT_TRUE(save_schematic(dir + "/palmtree.mts", palm));
    Schematic red = Schematic::empty({19, 1, 19}, {"solvenna:redwood_trunk"});
    // Index 9 is the middle of 19, so the trunk stands in the centre cell.
    red.at(9, 0, 9) = {0, 255, 0};
    ASSERT_TRUE(save_schematic(dir + "/redwood.mts", red));
  }
  std::string dir;
  // Points into the api's tables and is not owned here.
  solvenna::Solvenna* s = nullptr;
};

// The corner goes to 10 - 4 = 6 in x and z, at the sapling's own height. The trunk cell (4,0,4)
// thus replaces the sapling, and the leaves, two layers up, run from x = 6 to 14 at y = 3.
TEST_F(Saplings, PalmGrowsOnSandWithItsCornerAtMinusFour) {
  set({10, 0, 10}, "default:sand");
  set({10, 1, 10}, "solvenna:palm_sapling");
  set({6, 3, 10}, "default:stone");  // a solid block in the crown's way stays
  run("sapling growth", {10, 1, 10});
  EXPECT_EQ(at({10, 1, 10}), "solvenna:palm_trunk");
  EXPECT_EQ(at({10, 2, 10}), "solvenna:palm_trunk");
  EXPECT_EQ(at({14, 3, 10}), "solvenna:palmleaves");
  EXPECT_EQ(at({6, 3, 10}), "default:stone");
  EXPECT_EQ(at({7, 3, 10}), "solvenna:palmleaves");
  // One step off the leaf row in z, the schematic has no cell to write and the air stays.
  EXPECT_EQ(at({10, 3, 11}), "air");

  set({0, 0, 0}, "default:desert_sand");
  set({0, 1, 0}, "solvenna:palm_sapling");
  // Desert sand does not count as sand for the palm, so the sapling waits.
  run("sapling growth", {0, 1, 0});
  EXPECT_EQ(at({0, 1, 0}), "solvenna:palm_sapling");
}

TEST_F(Saplings, RedwoodOnTheFallbackClayAndAMissingFileLeavesTheSapling) {
  set({0, 0, 0}, "ornasse:red");
  set({0, 1, 0}, "solvenna:redwood_sapling");
  run("sapling growth", {0, 1, 0});
  // The trunk lands on the sapling only if the corner is moved by -9, half the redwood's width,
  // and not by the palm's -4.
  EXPECT_EQ(at({0, 1, 0}), "solvenna:redwood_trunk");

  std::filesystem::remove(dir + "/palmtree.mts");
  // A new cache is needed as well as the deletion, so that no palm held in memory can stand in for
  // the missing file.
  s->schematics = std::make_shared<SchematicCache>();
  set({3, 0, 3}, "default:sand");
  set({3, 1, 3}, "solvenna:palm_sapling");
  run("sapling growth", {3, 1, 3});
  // The second pass checks that a failed load gives the same result when the file is asked for
  // again.
  run("sapling growth", {3, 1, 3});
  EXPECT_EQ(at({3, 1, 3}), "solvenna:palm_sapling");
  // Names that would leave the folder are refused.
  s->place_tree({3, 1, 3}, 0, 0, "../palmtree");
  EXPECT_EQ(at({3, 1, 3}), "solvenna:palm_sapling");
}

TEST_F(Saplings, ASecondRegistrationChangesNothing) {
  // The new description and picture differ from the first ones, so an overwrite would show in the
  // description checked below.
  s->register_sapling("solvenna:palm_sapling", "Other", "other.png");
  EXPECT_EQ(def("solvenna:palm_sapling").description, "Palm Sapling");
  EXPECT_EQ(def("solvenna:acacia_sapling").tiles[0].name, "quindle_acacia_sapling.png");
  EXPECT_EQ(get_group(def("solvenna:acacia_sapling").groups, "solvenna_sapling"), 1);
}

// With a package `ornasse` enabled its clays stand, and the redwood grows on them.
TEST(SaplingsOrnasse, RedwoodGrowsOnTheOrnassePackagesClay) {
  std::vector<CatalogueEntry> cat = app::catalogue();
  // The extra entry supplies a function that registers the two clays at load. One NodeDef serves
  // for both names, so they share a description.
  cat.push_back({"ornasse", "mods/solvenna/tests/fixtures/ornasse", [](Api& api) {
                   NodeDef d;
                   d.description = "Fixture Red";
                   api.register_node("ornasse:red", d);
                   api.register_node("ornasse:orange", d);
                 }});
  std::vector<std::string> packages = pack_test::kPackages;
  // The catalogue only makes the package available; it must also be listed here to be enabled.
  packages.push_back("ornasse");
  WorldFolder folder;
  folder.path = testing_world::temp_dir("ornasse");
  folder.mg_name = "singlenode";
  folder.packages = packages;
  auto plan = prepare_load(cat, packages, project_root());
  // Stops the test before an Api is built from a plan that could not be resolved.
  ASSERT_TRUE(plan.error.empty()) << plan.error;
  Api api(std::move(folder), Settings());
  ASSERT_TRUE(load_packages(api, plan, cat).ok);
  // The description tells the two sources apart: the fallback clay must not replace the node the
  // package registered.
  EXPECT_EQ(api.registry().find_node("ornasse:red")->description, "Fixture Red");
  // With the package present, the stair of the red clay is not registered either.
  EXPECT_FALSE(api.registry().find_node("stairs:stair_ornasse_red"));
  auto* s = api.tables().find<solvenna::Solvenna>("solvenna");
  std::string dir = testing_world::temp_dir("schematics");
  s->schematic_dir = dir;
  Schematic red = Schematic::empty({19, 1, 19}, {"solvenna:redwood_trunk"});
  red.at(9, 0, 9) = {0, 255, 0};
  ASSERT_TRUE(save_schematic(dir + "/redwood.mts", red));
  // Loaded after the packages and before the first set_node, so that the nodes below have a map
  // area to go into.
  testing_world::load_area(api);
  api.map().set_node({0, 0, 0}, "ornasse:red");
  api.map().set_node({0, 1, 0}, "solvenna:redwood_sapling");
  // The fixture's run is not available in a plain TEST, so the action is looked up here by its
  // label alone.
  for (const AbmDef& d : api.world().abms())
    if (d.label == "sapling growth") d.action({0, 1, 0}, api.map().get_node({0, 1, 0}), 0, 0);
  EXPECT_EQ(testing_world::name_at(api, {0, 1, 0}), "solvenna:redwood_trunk");
}

}  // namespace
