/*
 * Checks the nodes, items, recipes and soil behaviour that the mapgen mod registers, by loading
 * worlds and reading the result back through the engine's registry, crafting and map. The tests
 * build their own worlds, so settings and map changes do not pass from one to another. Small
 * helpers look up a definition, roll drops and craft from a list of cells. Chance is made
 * repeatable by a scripted random source that lasts as long as the scope holding it. The soil
 * tests go furthest: they place one or two nodes, step the world once and read which soil is left.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/mapgen/light.h"
#include "engine/world/world.h"
#include "mods/tolvane_mapgen/tests/util.h"
#include "tests/node_helpers.h"

using namespace valley_test;
using engine::Pos;

namespace {

std::unique_ptr<testing_world::TestWorld> with_stairs() {
  return std::make_unique<testing_world::TestWorld>(
      std::vector<std::string>{"default", "stairs", "flowers", "vessels", "tolvane_mapgen"});
}

// A missing name records a failure but does not stop the test. The shared empty definition gives
// callers something valid to refer to, so the checks after it still run and report.
const engine::NodeDef& node(engine::Api& api, const std::string& name) {
  static const engine::NodeDef none;
  const engine::NodeDef* d = api.registry().find_node(name);
  EXPECT_TRUE(d) << name;
  return d ? *d : none;
}

// The scripted draws decide chance-based drops and are in force until the function returns. The
// result keeps the order in which the world lists the drops, so comparisons with it are sensitive
// to order.
std::vector<std::string> drops(engine::Api& api, const std::string& name, std::vector<double> draws) {
  engine::ScopedRandom r(std::make_unique<engine::ScriptedRandom>(std::move(draws)));
  std::vector<std::string> out;
  for (const auto& s : api.world().node_drops(name, "")) out.push_back(s.to_string());
  return out;
}

// Cells are read row by row, and an empty string stands for an empty slot. No matching recipe
// gives nullopt, in which case `time` is left untouched.
std::optional<std::string> craft(engine::Api& api, engine::CraftMethod m, std::vector<std::string> cells,
                                 double* time = nullptr) {
  engine::CraftInput in;
  in.method = m;
  in.width = m == engine::CraftMethod::normal ? 3 : 1;
  for (const auto& c : cells) in.items.push_back(c.empty() ? engine::ItemStack() : engine::ItemStack(c));
  auto r = api.craft().get_craft_result(in);
  if (!r) return std::nullopt;
  if (time) *time = r->time;
  return r->item.to_string();
}

}  // namespace

TEST(ValleyBlocks, RegisteredNames) {
  auto w = with_stairs();
  engine::Api& api = **w;
  tlm::Tlm& t = table(*w);
  // This list is in registration order, because it is compared as a whole with the registry's own
  // order below: a missing, additional or moved name fails the test. The loops add 3 soils times 4
  // forms, so 12 names, after the first two.
  std::vector<std::string> want = {"silt", "red_clay"};
  for (const char* f : {"clayey", "silty", "sandy"})
    for (const char* form : {"", "_with_grass", "_with_dry_grass", "_with_snow"})
      want.push_back(std::string("dirt_") + f + form);
  ASSERT_EQ(t.treelist.size(), 6u);
  // The order within a tree counts too: trunk, planks, sapling, leaves, then the fruit if the tree
  // has one.
  for (const auto& s : t.treelist) {
    for (const char* part : {"_tree", "_wood", "_sapling"}) want.push_back(s.name + part);
    want.push_back(s.name + "_" + s.leaf);
    if (!s.fruit.empty()) want.push_back(s.fruit);
  }
  ASSERT_EQ(t.plantlist.size(), 7u);
  for (const auto& p : t.plantlist) want.push_back(p.name);
  for (const char* n : {"mangrove_roots", "huge_mushroom_cap", "giant_mushroom_cap", "giant_mushroom_stem",
                        "mushroom_steak", "glowing_fungal_stone", "glowing_fungus", "moon_juice", "moon_glass",
                        "stalactite", "stalagmite", "leaves2", "leaves3", "leaves4", "leaves5"})
    want.push_back(n);
  std::vector<std::string> got;
  // The prefix "tolvane_mapgen:" is 15 characters long, so substr(15) leaves the bare name. Names
  // from other mods are passed over.
  for (const auto& name : api.registry().items_in_order())
    if (name.rfind("tolvane_mapgen:", 0) == 0) got.push_back(name.substr(15));
  EXPECT_EQ(got, want);

  int stairs = 0;
  for (const auto& name : api.registry().items_in_order())
    if (name.find("_tlm_") != std::string::npos) ++stairs;
  EXPECT_EQ(stairs, 24);
  EXPECT_EQ(node(api, "stairs:slab_tlm_fir_wood").description, "Fir Planks Slab");
  EXPECT_EQ(node(api, "stairs:stair_tlm_banana_tree").description, "Banana Tree Stair");

  // Without the stairs package none are made, and nothing is said.
  auto plain = world();
  for (const auto& name : (*plain)->registry().items_in_order()) EXPECT_EQ(name.find("_tlm_"), std::string::npos);
}

TEST(ValleyBlocks, Definitions) {
  auto w = with_stairs();
  engine::Api& api = **w;
  struct Desc {
    const char* name;
    const char* description;
  } descs[] = {
      {"tolvane_mapgen:fir_needles", "Fir Needles"}, {"tolvane_mapgen:banana_tree", "Banana Tree"},
      {"tolvane_mapgen:cherry_blossom_wood", "Cherry Blossom Planks"},
      {"tolvane_mapgen:dirt_silty_with_dry_grass", "Silty Dirt with Dry Grass"},
      {"tolvane_mapgen:leaves3", "Leaves"}, {"default:clay", "White Clay"}, {"tolvane_mapgen:red_clay", "Red Clay"},
  };
  for (const auto& d : descs) EXPECT_EQ(node(api, d.name).description, d.description) << d.name;

  // Trunk shapes: thinner boxes where the diameter is below 1.
  for (auto [name, half] : {std::pair{"banana", 0.375}, {"birch", 0.25}, {"mangrove", 0.25}}) {
    const auto& d = node(api, std::string("tolvane_mapgen:") + name + "_tree");
    ASSERT_EQ(d.node_box.fixed.size(), 1u) << name;
    // The box keeps the node's full height and is centred on its column; `half` is half the
    // trunk's width, so 0.375 means a banana trunk 0.75 wide.
    EXPECT_EQ(d.node_box.fixed[0], (engine::Box{-half, -0.5, -half, half, 0.5, half})) << name;
    EXPECT_EQ(d.drawtype, engine::DrawType::nodebox);
  }
  EXPECT_EQ(node(api, "tolvane_mapgen:fir_tree").drawtype, engine::DrawType::normal);

  // Leaf decay: the valley's leaves 7, the base leaves raised, the tinted copies with them.
  const engine::Registry& reg = api.registry();
  EXPECT_EQ(reg.get_group("tolvane_mapgen:willow_leaves", "leafdecay"), 7);
  EXPECT_EQ(reg.get_group("default:leaves", "leafdecay"), 5);
  EXPECT_EQ(reg.get_group("default:jungleleaves", "leafdecay"), 8);
  EXPECT_EQ(reg.get_group("default:pine_needles", "leafdecay"), 7);
  EXPECT_EQ(reg.get_group("tolvane_mapgen:leaves5", "leafdecay"), 5);
  EXPECT_EQ(node(api, "tolvane_mapgen:leaves2").tiles.at(0).name, "default_leaves.png^[colorize:#FF0000:20");

  // Drops.
  EXPECT_EQ(drops(api, "tolvane_mapgen:glowing_fungal_stone", {}),
            (std::vector<std::string>{"default:cobble", "tolvane_mapgen:glowing_fungus"}));
  // The single scripted draw picks the outcome: 1 yields the sapling, 7 the leaves themselves.
  EXPECT_EQ(drops(api, "tolvane_mapgen:birch_leaves", {1}), std::vector<std::string>{"tolvane_mapgen:birch_sapling"});
  EXPECT_EQ(drops(api, "tolvane_mapgen:birch_leaves", {7}), std::vector<std::string>{"tolvane_mapgen:birch_leaves"});
  // A tinted copy yields the base sapling or the base leaves under the same two draws, not the
  // tinted node.
  EXPECT_EQ(drops(api, "tolvane_mapgen:leaves4", {1}), std::vector<std::string>{"default:sapling"});
  EXPECT_EQ(drops(api, "tolvane_mapgen:leaves4", {7}), std::vector<std::string>{"default:leaves"});
  EXPECT_EQ(drops(api, "tolvane_mapgen:dirt_sandy_with_snow", {}), std::vector<std::string>{"tolvane_mapgen:dirt_sandy"});

  // River water flows three nodes from its source.
  EXPECT_EQ(node(api, "default:river_water_source").range(), 3);
  EXPECT_EQ(node(api, "default:river_water_flowing").range(), 3);

  // A banana a player placed carries the mark; one placed otherwise does not.
  testing_world::load_area(api);
  const Pos p{0, 1, 0};
  const auto& banana = node(api, "tolvane_mapgen:banana");
  ASSERT_TRUE(banana.after_place_node);
  for (bool by_player : {false, true}) {
    // The node is set anew in both rounds, so the mark from one round cannot be mistaken for the
    // result of the next.
    api.map().set_node(p, "tolvane_mapgen:banana");
    // A null placer stands for a banana that no player placed; the callback must accept it and
    // leave param2 at 0.
    auto who = by_player ? testing_world::make_player(api, "ann") : nullptr;
    banana.after_place_node(p, who, engine::ItemStack("tolvane_mapgen:banana"), {});
    EXPECT_EQ(api.map().get_node(p).param2, by_player ? 1 : 0);
  }
}

TEST(ValleyBlocks, Recipes) {
  auto w = with_stairs();
  engine::Api& api = **w;
  using M = engine::CraftMethod;
  const std::string f = "tolvane_mapgen:glowing_fungus", j = "tolvane_mapgen:moon_juice";
  for (const auto& s : table(*w).treelist)
    EXPECT_EQ(craft(api, M::normal, {"tolvane_mapgen:" + s.name + "_tree"}), "tolvane_mapgen:" + s.name + "_wood 5");
  EXPECT_EQ(craft(api, M::normal, {"tolvane_mapgen:giant_mushroom_stem"}), "default:wood");
  double time = 0;
  EXPECT_EQ(craft(api, M::cooking, {"tolvane_mapgen:huge_mushroom_cap"}, &time), "tolvane_mapgen:mushroom_steak");
  EXPECT_EQ(time, 2);
  EXPECT_EQ(craft(api, M::cooking, {"tolvane_mapgen:giant_mushroom_cap"}), "tolvane_mapgen:mushroom_steak 2");
  // The bottle is at index 7, the middle of the bottom row, with fungus in the other eight cells.
  EXPECT_EQ(craft(api, M::normal, {f, f, f, f, f, f, f, "vessels:glass_bottle", f}), j);
  // Indices 1, 4 and 7 form the middle column: two juices above one glass.
  EXPECT_EQ(craft(api, M::normal, {"", j, "", "", j, "", "", "default:glass", ""}), "tolvane_mapgen:moon_glass");
  // Nine fungi without the bottle match no recipe.
  EXPECT_EQ(craft(api, M::normal, {f, f, f, f, f, f, f, f, f}), std::nullopt);
}

TEST(ValleyBlocks, WaterflowSetting) {
  struct Case {
    const char* text;
    int range;
  } cases[] = {{"1", 1}, {"0", 0}, {"12", 8}, {"abc", 2}};
  for (const auto& c : cases) {
    // The capture has to exist before the world is built, since the warning is raised while the
    // setting is applied during loading.
    engine::LogCapture log(engine::LogLevel::warning);
    auto w = world(std::string("waterflow = ") + c.text + "\n");
    EXPECT_EQ(node(**w, "default:river_water_source").range(), c.range) << c.text;
    EXPECT_EQ(node(**w, "default:river_water_flowing").range(), c.range) << c.text;
    // The setting keeps its text as written even where the node's range differs: "12" stays "12"
    // while the range is held to 8.
    EXPECT_EQ(table(*w).settings.get("waterflow"), c.text);
    // Only "abc" expects a range of 2, the base value, so this comparison also requires the
    // numeric cases to log no such warning. A new case with the text "2" would need a different
    // condition.
    EXPECT_EQ(log.contains("is not a number; river water keeps its base flowing range"), c.range == 2) << c.text;
  }
}

namespace {

// One soil block at `at` under a block of the given name and light, at a time of day, in a
// world of the given tlm.conf; returns the soil after one run of its actions.
struct Soil {
  std::string conf;
  // An empty `above` leaves the position over the soil unwritten.
  std::string soil, above;
  int light_day = 15, light_night = 0;
  double time_of_day = 0.5;
  // The loaded area ends at y = 31, so soil placed there has no loaded node over it.
  int y = 0;
};

std::string after_actions(const Soil& s) {
  auto w = world(s.conf);
  engine::Api& api = **w;
  testing_world::load_area(api);  // y from -16 to 31
  const Pos p{0, s.y, 0};
  // Raw writes put the ids and the packed light into the map as given, so the light over the soil
  // is the case's own choice.
  api.map().set_node_raw(p, engine::Node(*api.registry().content_id(s.soil)));
  if (!s.above.empty())
    api.map().set_node_raw(p + Pos{0, 1, 0}, engine::Node(*api.registry().content_id(s.above),
                                                          engine::light_pack(s.light_day, s.light_night)));
  api.world().set_time_of_day(s.time_of_day);
  // Every chance draw comes out as 1: each action fires.
  engine::ScopedRandom r(std::make_unique<engine::ScriptedRandom>(std::vector<double>(8, 1)));
  // The nodes, the time of day and the scripted draws must be in place before this step, because
  // the soil actions run within it.
  api.world().step(2.0);
  return testing_world::name_at(api, p);
}

}  // namespace

TEST(ValleyBlocks, SoilCoverAndUncover) {
  // Constant noises: warm and humid at y = 0 and 1.
  const std::string mild = constant_noises({{7, 4}, {17, 2}});
  const std::string cold = mild + "average_snow_level = 0.5\n";  // the threshold rises above 1.98
  // Differs from `mild` only in the entry for noise 18, which is enough to turn the expected cover
  // from grass to dry grass.
  const std::string dry = constant_noises({{7, 4}, {17, 2}, {18, -3}});
  const std::string D = "tolvane_mapgen:dirt_clayey", G = D + "_with_grass", Y = D + "_with_dry_grass",
                    S = D + "_with_snow";
  // The initialisers follow Soil's field order: conf, soil, above, day light, night light, time,
  // y. So {mild, D, "default:torch", 13, 13, 0.0} is bare dirt under a torch with light 13 by day
  // and by night, at time 0.0.
  struct Case {
    Soil s;
    std::string want;
  } cases[] = {
      // Bare dirt in daylight takes its cover by climate; at night it stays bare.
      {{mild, D, "air"}, G},
      {{dry, D, "air"}, Y},
      {{cold, D, "air"}, S},
      {{mild, D, "default:snow"}, S},
      {{mild, D, "air", 15, 0, 0.0}, D},
      // Glass and torches let light through; a torch's own 13 is enough at night.
      {{mild, D, "default:glass"}, G},
      {{mild, D, "default:torch", 13, 13, 0.0}, G},
      {{mild, D, "default:water_source"}, D},
      {{mild, D, "default:stone"}, D},
      {{mild, D, "", 15, 0, 0.5, 31}, D},  // nothing loaded above
      // Cover goes under what shuts light out, and under liquids.
      {{mild, G, "default:stone"}, D},
      {{mild, Y, "default:water_source"}, D},
      {{mild, G, "default:lava_source"}, D},
      {{mild, G, "air"}, G},
      {{mild, G, "default:glass"}, G},
      {{mild, S, "default:stone"}, S},  // no action acts on the snow form
      {{mild, G, "", 15, 0, 0.5, 31}, G},
  };
  for (const auto& c : cases)
    EXPECT_EQ(after_actions(c.s), c.want) << c.s.soil << " under " << c.s.above << " at " << c.s.time_of_day;
}
