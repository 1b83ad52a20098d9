/*
 * Pins the built-in plant table: what is registered and in which order, where the checks change
 * their answer, and what the records write into a voxel buffer. The tests build their own worlds,
 * find records by the key of their first block name, and call a record's check or grow directly or
 * go through the chooser. Random numbers are scripted, so heights, leaves and fruit are exact.
 * Tests that place blocks first register the flower blocks and sort the table, because placing
 * works on block ids instead of names.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "mods/tolvane_mapgen/tests/trees_util.h"
#include "mods/tolvane_mapgen/tests/util.h"
#include "tests/node_helpers.h"

using namespace valley_test;
using engine::Pos;
using tlm::Conditions;
using tlm::PlantDef;
using tlm::PlantNodes;

namespace {

// A record by its first name, or by its trunk.
std::string key(const PlantDef& d) {
  // Roles are an ordered list with the trunk first, so entry 0 gives the species. For the other
  // kinds the first listed name serves, which is why the five grasses are found as
  // default:grass_1.
  return d.nodes.kind == PlantNodes::Kind::roles ? d.nodes.roles.at(0).second.at(0) : d.nodes.names.at(0);
}

// The reference points into registered_plants, so take it after sort_plants, which reorders that
// container. A missing key throws, which fails the test instead of handing back a wrong record.
const PlantDef& record(const tlm::Tlm& t, const std::string& k) {
  for (const PlantDef& d : t.registered_plants)
    if (key(d) == k) return d;
  throw std::runtime_error("no record " + k);
}

// The flowers package's blocks, which the table names and these worlds do not load.
void ensure_flowers(engine::Api& api) {
  // Has to run before sort_plants: a record with a name that has no block is dropped at that
  // stage, and the flower records would vanish from the table.
  for (const char* n : {"rose", "geranium", "viola", "tulip", "dandelion_white", "dandelion_yellow",
                        "mushroom_fertile_red", "mushroom_fertile_brown"})
    testing_world::ensure_node(api, std::string("flowers:") + n);
}

}  // namespace

TEST(ValleyPlantTable, RecordsInRegistrationOrder) {
  auto w = world();
  tlm::Tlm& t = table(*w);
  using K = PlantNodes::Kind;
  // The expected values are the raw ones from the table; the fraction that registration adds to
  // the priority is worked out in the loop below.
  struct Want {
    const char* key;
    K kind;
    // Counts nodes.names only, so it is 0 for trees, whose names sit in their roles.
    size_t entries;
    // How many blocks high a placed plant stands; papyrus and cactus use 4.
    int n;
    double cover, density, priority;
  } want[] = {
      {"default:papyrus", K::list, 1, 4, 0.030, 0.014, 75},
      {"tolvane_mapgen:arrow_arum", K::name, 1, 1, 0.40, 0.32, 68},
      {"tolvane_mapgen:hibiscus", K::name, 1, 1, 0.012, 0.007, 65},
      {"tolvane_mapgen:calla_lily", K::name, 1, 1, 0.32, 0.06, 63},
      {"default:grass_1", K::list, 5, 1, 0.60, 0.24, 59},
      {"default:junglegrass", K::list, 1, 1, 0.65, 0.40, 60},
      {"tolvane_mapgen:bird_of_paradise", K::list, 1, 1, 0.001, 0.0003, 52},
      {"tolvane_mapgen:mangrove_fern", K::list, 1, 1, 0.1, 0.05, 50},
      {"tolvane_mapgen:orchid", K::list, 1, 1, 0.02, 0.005, 45},
      {"default:cactus", K::list, 1, 4, 0.3, 0.008, 10},
      {"default:dry_shrub", K::list, 1, 1, 0.064, 0.064, 54},
      {"flowers:rose", K::list, 1, 1, 0.015, 0.012, 47},
      {"tolvane_mapgen:gerbera", K::list, 1, 1, 0.010, 0.008, 44},
      {"flowers:geranium", K::list, 1, 1, 0.040, 0.015, 48},
      {"flowers:viola", K::list, 1, 1, 0.015, 0.012, 29},
      {"flowers:tulip", K::list, 1, 1, 0.020, 0.003, 50},
      {"flowers:dandelion_white", K::list, 2, 1, 0.010, 0.006, 43},
      {"flowers:mushroom_fertile_red", K::list, 2, 1, 0.006, 0.006, 61},
      {"default:pinetree", K::roles, 0, 1, 0.4, 0.015, 80},
      {"default:jungletree", K::roles, 0, 1, 0.5, 0.06, 73},
      {"tolvane_mapgen:mangrove_tree", K::roles, 0, 1, 0.3, 0.2, 72},
      {"default:tree", K::roles, 0, 1, 0.3, 0.05, 66},
      {"tolvane_mapgen:banana_tree", K::roles, 0, 1, 0.18, 0.005, 70},
      {"tolvane_mapgen:fir_tree", K::roles, 0, 1, 0.7, 0.045, 71},
      {"tolvane_mapgen:cherry_blossom_tree", K::roles, 0, 1, 0.13, 0.005, 38},
      {"tolvane_mapgen:birch_tree", K::roles, 0, 1, 0.07, 0.05, 69},
      {"tolvane_mapgen:willow_tree", K::roles, 0, 1, 0.05, 0.02, 70},
  };
  // Must be an ASSERT, since the loop indexes registered_plants by the size of the expected list.
  ASSERT_EQ(t.registered_plants.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const PlantDef& d = t.registered_plants[i];
    const Want& e = want[i];
    SCOPED_TRACE(e.key);
    EXPECT_EQ(key(d), e.key);
    EXPECT_EQ(d.nodes.kind, e.kind);
    EXPECT_EQ(d.nodes.names.size(), e.entries);
    EXPECT_EQ(d.nodes.n, e.n);
    EXPECT_EQ(d.cover, e.cover);
    EXPECT_EQ(d.density, e.density);
    // Registration adds 1/position to break ties in favour of the earlier record. The fern (8th)
    // gets 50.125 and the tulip (16th) 50.0625, so the fern sorts first although both ask for 50.
    EXPECT_DOUBLE_EQ(d.priority, e.priority + 1.0 / (double)(i + 1));
    // Only trees carry a grow function; the other kinds are placed by the chooser itself.
    EXPECT_EQ((bool)d.grow, e.kind == K::roles);
  }
  // The roles of the trees: the apple's five leaves and its fruit, the mangrove's roots.
  auto roles = [](const PlantDef& d) {
    // Writes each role as name=count in stored order, so one comparison covers the order of the
    // roles and the number of blocks in each.
    std::vector<std::string> out;
    for (const auto& [name, names] : d.nodes.roles) out.push_back(name + "=" + std::to_string(names.size()));
    return out;
  };
  EXPECT_EQ(roles(record(t, "default:tree")),
            (std::vector<std::string>{"trunk=1", "leaves=5", "fruit=1", "air=1", "ignore=1"}));
  EXPECT_EQ(roles(record(t, "tolvane_mapgen:mangrove_tree")),
            (std::vector<std::string>{"trunk=1", "leaves=1", "roots=1", "air=1", "ignore=1"}));
  EXPECT_EQ(roles(record(t, "default:pinetree")), (std::vector<std::string>{"trunk=1", "leaves=1", "air=1", "ignore=1"}));

  // Sorted at the first chunk: by whole priority, ties in registration order.
  ensure_flowers(**w);
  // Sorting is by falling priority. The pine, registered 19th with 80, moves ahead of papyrus,
  // which holds 76 after its fraction of 1.
  t.sort_plants();
  std::vector<std::string> order;
  for (const PlantDef& d : t.registered_plants) order.push_back(key(d));
  EXPECT_EQ(order, (std::vector<std::string>{
                       "default:pinetree", "default:papyrus", "default:jungletree", "tolvane_mapgen:mangrove_tree",
                       "tolvane_mapgen:fir_tree", "tolvane_mapgen:banana_tree", "tolvane_mapgen:willow_tree",
                       "tolvane_mapgen:birch_tree", "tolvane_mapgen:arrow_arum", "default:tree",
                       "tolvane_mapgen:hibiscus", "tolvane_mapgen:calla_lily", "flowers:mushroom_fertile_red",
                       "default:junglegrass", "default:grass_1", "default:dry_shrub",
                       "tolvane_mapgen:bird_of_paradise", "tolvane_mapgen:mangrove_fern", "flowers:tulip",
                       "flowers:geranium", "flowers:rose", "tolvane_mapgen:orchid", "tolvane_mapgen:gerbera",
                       "flowers:dandelion_white", "tolvane_mapgen:cherry_blossom_tree", "flowers:viola",
                       "default:cactus"}));
}

TEST(ValleyPlantTable, SwitchesLeaveOutTheirGroup) {
  // Builds a new world per call because the settings must be in place when the table is
  // registered. The two counts, 9 trees and 18 other plants, add up to the full 27 records.
  auto count = [](const std::string& conf) {
    auto w = world(conf);
    return table(*w).registered_plants.size();
  };
  EXPECT_EQ(count("plants = false\n"), 9u);
  EXPECT_EQ(count("trees = false\n"), 18u);
  EXPECT_EQ(count("plants = false\ntrees = false\n"), 0u);
}

TEST(ValleyPlantTable, ChecksAtTheirEdges) {
  auto w = world();
  tlm::Tlm& t = table(*w);
  // Sets just the inputs the checks below vary. The parameters v2 and v13 to v16 are noise
  // numbers, stored under their named slots; the thickness defaults to 1.
  auto cond = [](double temp, double humidity, double v2, double v13, double v14, double v15, double v16 = 0,
                 double water = 0, double thickness = 1) {
    Conditions c;
    c.temp = temp;
    c.humidity = humidity;
    c[tlm::Noise::rivers] = v2;
    c[tlm::Noise::clay] = v13;
    c[tlm::Noise::silt] = v14;
    c[tlm::Noise::sand] = v15;
    c[tlm::Noise::beaches] = v16;
    c.water = water;
    c.thickness = thickness;
    return c;
  };
  struct Case {
    const char* key;
    Conditions c;
    // The two heights are neighbours, so each case pins a limit to the exact node. Hibiscus is
    // listed twice because it has both limits: 4 to 59 pass, 3 and 60 do not.
    int y_ok, y_bad;  // the height of the node above the soil
  } cases[] = {
      {"tolvane_mapgen:arrow_arum", cond(1, 2, 0, 0.5, 0, 0), 4, 3},
      {"tolvane_mapgen:hibiscus", cond(1.3, 1, 0, 0, 0, 0), 4, 3},
      {"tolvane_mapgen:hibiscus", cond(1.3, 1, 0, 0, 0, 0), 59, 60},
      {"tolvane_mapgen:calla_lily", cond(1.3, 1, 0, 0, 0, 0), 4, 3},
      {"tolvane_mapgen:willow_tree", cond(1, 1.5, 0, 0, 0, 0), 4, 3},
      {"tolvane_mapgen:mangrove_tree", cond(1.8, 2, 0, 0, 0, 0), 4, 5},
      {"tolvane_mapgen:mangrove_fern", cond(1.8, 2, 0, 0, 0, 0), 5, 6},
      {"tolvane_mapgen:cherry_blossom_tree", cond(0.8, 1, 0, 0, 0, 0.3), 31, 30},
      {"tolvane_mapgen:birch_tree", cond(0.8, 1, 0, 0, 0, 0), 11, 10},
      {"default:tree", cond(1, 1, 0, 0, 0, 0), 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const PlantDef& d = record(t, c.key);
    // Both calls get the same conditions, so the height alone turns the answer.
    EXPECT_TRUE(d.check(c.c, {0, c.y_ok, 0}));
    EXPECT_FALSE(d.check(c.c, {0, c.y_bad, 0}));
  }
  // Ends that are included, and values that are not numbers.
  const PlantDef& grass = record(t, "default:grass_1");
  // The lower temperature limit belongs to the range and the upper one does not: 0.65 passes, 1.5
  // fails.
  EXPECT_TRUE(grass.check(cond(0.65, 1, 0, 0, 0, 0), {0, 10, 0}));
  EXPECT_FALSE(grass.check(cond(1.5, 1, 0, 0, 0, 0), {0, 10, 0}));
  const PlantDef& geranium = record(t, "flowers:geranium");
  // Here the upper limit is included: a thickness of 1.3 passes and 1.31 fails.
  EXPECT_TRUE(geranium.check(cond(1.2, 1, 0, 0, 0, -0.6, 0, 0, 1.3), {0, 10, 0}));
  EXPECT_FALSE(geranium.check(cond(1.2, 1, 0, 0, 0, -0.6, 0, 0, 1.31), {0, 10, 0}));
  EXPECT_FALSE(geranium.check(cond(1.2, 1, 0, 0.82, 0, 0), {0, 10, 0}));  // v13 < 0.82, shared by the flowers
  const PlantDef& pine = record(t, "default:pinetree");
  EXPECT_TRUE(pine.check(cond(0.9, 0.5, 0, 0.19, -0.1, 0), {0, 10, 0}));
  EXPECT_FALSE(pine.check(cond(0.9, 0.5, 0, -0.2, -0.1, 0), {0, 10, 0}));  // |v13| < 0.2
  // Ordered comparisons with NaN are false, so a check has to demand that a value lies inside its
  // range. Rewritten to reject values outside it, the check would let NaN through.
  EXPECT_FALSE(pine.check(cond(0.9, std::nan(""), 0, 0, -0.1, 0), {0, 10, 0}));
}

TEST(ValleyPlantTable, WhatTheRecordsPlace) {
  auto w = world();
  tlm::Tlm& t = table(*w);
  ensure_flowers(**w);
  t.sort_plants();
  engine::Api& api = **w;
  auto id = [&](const char* n) { return *api.registry().content_id(n); };
  // Large enough for the tallest trunk expected here, 14 blocks, with room around it for the
  // crown.
  const engine::IndexArea area({-12, -4, -12}, {12, 24, 12});
  // Counts a block over the full height at x = z = 0, so blocks outside the expected stretch also
  // show up in the total.
  auto column = [&](const engine::VoxelBuffer& vm, engine::content_t c) {
    int n = 0;
    for (int y = -4; y <= 24; ++y) n += vm.get_node({0, y, 0}).content == c;
    return n;
  };

  // Papyrus (second in the registry, where the pine refuses) and cactus (reached after the dry
  // shrub let r = 0.0687 pass, rescaled to 0.005) stand four high, over what was there.
  Conditions wet, dry;
  wet.temp = 1.5;
  wet.water = 0.8;
  wet.humidity = 4;
  dry.temp = 1.7;
  dry.humidity = 0.3;
  dry[tlm::Noise::sand] = 0.7;
  dry[tlm::Noise::beaches] = 1;
  struct Stack {
    const char* block;
    Conditions c;
    // The draw for the chooser. For the cactus, 0.06868 is above the dry shrub's cover of 0.064,
    // so it goes on as (0.06868 - 0.064) / 0.936 = 0.005, below the cactus's density of 0.008.
    // Other records must refuse these conditions, or they would rescale the draw again or claim
    // the node.
    double r;
  } stacks[] = {{"default:papyrus", wet, 0.001}, {"default:cactus", dry, 0.064 + 0.005 * 0.936}};
  for (const Stack& s : stacks) {
    SCOPED_TRACE(s.block);
    engine::VoxelBuffer vm(area, engine::CONTENT_AIR);
    vm.set_node({0, 1, 0}, engine::Node(id("default:snow")));
    // The second number picks the entry of the list, counted from 1. The scripted source replaces
    // the random numbers for as long as rnd lives, so it must be in scope during the call.
    engine::ScopedRandom rnd(std::make_unique<engine::ScriptedRandom>(std::vector<double>{s.r, 1}));
    t.choose_generate_plant(s.c, {0, 1, 0}, vm.data, vm.area(), vm.area().index(0, 1, 0));
    // The total of 4 together with the loop means exactly y = 1 to 4, the lowest of which held
    // snow.
    EXPECT_EQ(column(vm, id(s.block)), 4);
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(vm.get_node({0, y, 0}).content, id(s.block));
  }

  // Trees: height from the first draw, the trunk of their species, roots for the mangrove.
  struct Tree {
    const char* trunk;
    int low, high;  // heights at u = 0 and u = 0.999
    bool roots;
  } trees[] = {{"default:pinetree", 9, 14, false},
               {"default:jungletree", 8, 11, true},
               {"tolvane_mapgen:mangrove_tree", 3, 4, true},
               {"tolvane_mapgen:banana_tree", 4, 6, false},
               {"tolvane_mapgen:fir_tree", 9, 14, false},
               {"tolvane_mapgen:cherry_blossom_tree", 4, 6, false},
               {"tolvane_mapgen:birch_tree", 6, 8, false},
               {"tolvane_mapgen:willow_tree", 5, 7, false},
               {"default:tree", 4, 6, false}};
  for (const Tree& tr : trees)
    for (double u : {0.0, 0.999}) {
      SCOPED_TRACE(std::string(tr.trunk) + " " + std::to_string(u));
      engine::VoxelBuffer vm(area, engine::CONTENT_AIR);
      engine::ScopedRandom rnd(std::make_unique<FixedDraws>(u, 0.5));
      const PlantDef& d = record(t, tr.trunk);
      // Calling grow directly skips check, cover and density, so default conditions are enough for
      // any species.
      d.grow(d.nodes, {0, 0, 0}, vm.data, vm.area(), vm.area().index(0, 0, 0), Conditions{});
      EXPECT_EQ(column(vm, id(tr.trunk)), u == 0 ? tr.low : tr.high);
      // Species with roots leave one entry in this list; the others leave it empty.
      EXPECT_EQ(t.after_mapgen.local().size(), tr.roots ? 1u : 0u);
      // The table is shared by all the rounds. Without this, the jungle tree's second round would
      // find 2 entries instead of 1.
      t.after_mapgen.local().clear();
    }

  // The apple record: one of the five leaves, and apples one time in four.
  struct Apple {
    std::vector<double> draws;  // u, leaves 1..5, apples 1..4, the blob's seed
    const char* leaves;
    bool apples;
  } apples[] = {{{0, 3, 1, 0}, "tolvane_mapgen:leaves3", true},
                {{0, 5, 2, 0}, "tolvane_mapgen:leaves5", false},
                {{0, 1, 4, 0}, "default:leaves", false}};
  for (const Apple& a : apples) {
    SCOPED_TRACE(a.leaves);
    engine::VoxelBuffer vm(area, engine::CONTENT_AIR);
    auto script = std::make_unique<engine::ScriptedRandom>(a.draws);
    // Queued behind the four scripted draws. At 0.03 a leaf turns into fruit when the tree bears
    // apples; a tree without apples must stay free of them despite these low numbers.
    for (int i = 0; i < 200; ++i) script->push(0.03);  // every leaf could be fruit
    engine::ScopedRandom rnd(std::move(script));
    const PlantDef& d = record(t, "default:tree");
    d.grow(d.nodes, {0, 0, 0}, vm.data, vm.area(), 0, Conditions{});
    int leaves = (int)std::count(vm.data.begin(), vm.data.end(), id(a.leaves));
    int fruit = (int)std::count(vm.data.begin(), vm.data.end(), id("default:apple"));
    EXPECT_EQ(fruit > 0, a.apples);
    // With apples the whole crown becomes fruit, so the leaf count must then be 0. Without them
    // the leaves drawn must appear.
    EXPECT_EQ(leaves > 0, !a.apples);
  }
}

// With the setting off, the record must not consume a draw for the leaves. If it did, the 3 would
// choose a leaf colour and the later draws would shift by one.
TEST(ValleyPlantTable, WithoutLeafColoursTheAppleRecordKeepsTheBaseLeaves) {
  auto w = world("leaves_colors = false\n");
  tlm::Tlm& t = table(*w);
  ensure_flowers(**w);
  t.sort_plants();
  engine::VoxelBuffer vm(engine::IndexArea({-12, -4, -12}, {12, 24, 12}), engine::CONTENT_AIR);
  // No leaves draw: the second number is the apple draw (3: no apples).
  engine::ScopedRandom rnd(std::make_unique<engine::ScriptedRandom>(std::vector<double>{0.5, 3, 0}));
  const PlantDef& d = record(t, "default:tree");
  d.grow(d.nodes, {0, 0, 0}, vm.data, vm.area(), 0, Conditions{});
  auto id = [&](const char* n) { return *w->api->registry().content_id(n); };
  // The exact crown size is left open; more than 20 leaves shows that a real crown was built.
  EXPECT_GT(std::count(vm.data.begin(), vm.data.end(), id("default:leaves")), 20);
  EXPECT_EQ(std::count(vm.data.begin(), vm.data.end(), id("default:apple")), 0);
}
