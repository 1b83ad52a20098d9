/*
 * Checks the functions and blocks of the base package on a live map: its forms, tools, furnace,
 * player models, tree growers, column digging and sapling growth. The cases share the BaseWorld
 * fixture, which supplies the map, the registry and the package's table of functions. Where chance
 * decides, a ScopedRandom feeds scripted draws so that heights and growth are known beforehand.
 * Tests that grow trees must create the surrounding map blocks first, since growers write only
 * where the map is loaded.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/map/voxel.h"
#include "engine/mapgen/light.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/tests/base_world.h"

using namespace engine;

// The form is compared by its beginning and end only, so its middle may change freely. The
// background must sit at 0,4.25, the same place as the first row of the main list, or the slots
// and their images come apart.
TEST_F(BaseWorld, HotbarBackgroundsAndSurvivalForm) {
  std::string expected;
  for (const char* x : {"0.5", "1.5", "2.5", "3.5", "4.5", "5.5", "6.5", "7.5"})
    expected += std::string("image[") + x + ",2.85;1,1;gui_hb_bg.png]";
  // Eight images one unit apart, starting at the given x: 0.5 leads to 7.5.
  EXPECT_EQ(table.get_hotbar_bg(0.5, 2.85), expected);

  const std::string& f = table.gui_survival_form;
  EXPECT_TRUE(f.starts_with("size[8,8.5]bgcolor[#080808BB;true]background[5,5;1,1;gui_formbg.png;true]"
                            "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]list[current_player;main;0,4.25;8,1;]"));
  EXPECT_TRUE(f.ends_with("image[4.75,1.5;1,1;gui_furnace_arrow_bg.png^[transformR270]" + table.get_hotbar_bg(0, 4.25)));
}

// Recipes and drops refer to these items by name, so a missing one would show up only when a
// player crafts or digs. Four kinds in six materials make 24 tools, each of which must be able to
// dig something.
TEST_F(BaseWorld, ItemsTheRecipesAndBlocksName) {
  for (const char* kind : {"pick", "shovel", "axe", "sword"})
    for (const char* material : {"wood", "stone", "steel", "bronze", "mese", "diamond"}) {
      std::string name = std::string("default:") + kind + "_" + material;
      const ItemDef* tool = api.registry().find_item(name);
      ASSERT_NE(tool, nullptr) << name;
      EXPECT_EQ(tool->kind, ItemKind::tool);
      EXPECT_TRUE(tool->tool_capabilities && !tool->tool_capabilities->groupcaps.empty()) << name;
    }
  // Harder materials reach harder blocks.
  auto maxlevel = [&](const char* n) { return api.registry().find_item(n)->tool_capabilities->groupcaps.at("cracky").maxlevel; };
  EXPECT_LT(maxlevel("default:pick_stone"), maxlevel("default:pick_steel"));
  EXPECT_LE(3, maxlevel("default:pick_diamond"));  // digs the diamond block (level 3)

  for (const char* item : {"stick", "paper", "book", "coal_lump", "iron_lump", "copper_lump", "gold_lump", "clay_lump",
                           "mese_crystal", "mese_crystal_fragment", "diamond", "obsidian_shard", "steel_ingot",
                           "copper_ingot", "bronze_ingot", "gold_ingot", "clay_brick"})
    EXPECT_TRUE(api.registry().registered(std::string("default:") + item)) << item;
  EXPECT_EQ(api.registry().get_group("default:stick", "stick"), 1);
  EXPECT_EQ(api.registry().get_group("default:book", "book"), 1);
  EXPECT_TRUE(api.registry().find_node("default:furnace"));
  EXPECT_EQ(api.registry().resolve("stone"), "default:stone");
}

// Setting the block must run its construction, which is what writes the form and the sizes of the
// three lists.
TEST_F(BaseWorld, FurnaceKeepsItsListsAndTheTablesForm) {
  set({0, 1, 0}, "default:furnace");
  NodeMeta& m = meta({0, 1, 0});
  EXPECT_EQ(m.get_string("formspec"), table.furnace_inactive_formspec);
  EXPECT_EQ(m.inventory().get_size("fuel"), 1);
  EXPECT_EQ(m.inventory().get_size("src"), 1);
  EXPECT_EQ(m.inventory().get_size("dst"), 4);
  // The digger may be null here, as the answer depends on the contents alone.
  EXPECT_TRUE(def("default:furnace").can_dig({0, 1, 0}, nullptr));
  // Slot 3 is the last of the four output slots, so the check must look through the whole list and
  // not just at the first slot.
  m.inventory().set_stack("dst", 3, ItemStack("default:glass"));
  EXPECT_FALSE(def("default:furnace").can_dig({0, 1, 0}, nullptr));
  // A percentage above the range is cut to 100: 150 is shown as a full flame.
  EXPECT_NE(table.get_furnace_active_formspec({0, 1, 0}, 150).find("[lowpart:100:"), std::string::npos);
  // The burning form must never reach an inventory, so digging it yields the plain furnace.
  EXPECT_EQ(def("default:furnace_active").drop.item, "default:furnace");
}

TEST_F(BaseWorld, PlayerModelFunctions) {
  auto p = player("alice");
  table.player_set_model(p, "character.b3d");
  EXPECT_EQ(p->appearance.mesh, "character.b3d");
  EXPECT_EQ(p->appearance.textures, std::vector<std::string>{"character.png"});
  // An unknown model name also replaces the textures of the model before it, so nothing of the
  // character's skin is left on the sprite.
  table.player_set_model(p, "odd.b3d");  // not registered: the flat sprite
  EXPECT_EQ(p->appearance.visual, "upright_sprite");
  EXPECT_EQ(p->appearance.textures, (std::vector<std::string>{"player.png", "player_back.png"}));
  table.player_set_textures(p, {"skin.png"});
  EXPECT_EQ(p->appearance.textures, std::vector<std::string>{"skin.png"});
  table.player_set_model(nullptr, "character.b3d");  // no player: nothing happens
}

// Every grower is run with one scripted draw, its trunk height. The trunk then fills exactly that
// many cells from the sapling's own cell upwards: with 4 and a base at y = 20 it stands at 20 to
// 23, and y = 24 is something else.
TEST_F(BaseWorld, TreeGrowersWriteATreeWhereTheMapIsLoaded) {
  struct Case {
    const char* name;
    std::function<void(Pos&)> grow;
    const char* trunk;
    const char* leaves;
    int height;  // the first draw
  } cases[] = {
      {"plain", [&](Pos& p) { table.grow_tree(p, false); }, "default:tree", "default:leaves", 4},
      {"apple", [&](Pos& p) { table.grow_tree(p, true); }, "default:tree", "default:leaves", 5},
      {"jungle", [&](Pos& p) { table.grow_jungle_tree(p); }, "default:jungletree", "default:jungleleaves", 8},
      {"pine", [&](Pos& p) { table.grow_pine_tree(p); }, "default:pinetree", "default:pine_needles", 9},
  };
  for (int i = 0; i < 4; ++i) map.create_block({0, 1 + i, 0});  // room up to y = 79
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pos base{8, 20, 8};
    // Clears the space of the tree before, as all cases grow on the same spot and old leaves would
    // satisfy the search for new ones.
    for (int y = 0; y < 30; ++y)
      for (int z = 3; z < 14; ++z)
        for (int x = 3; x < 14; ++x) map.set_node_raw({x, base.y + y, z}, Node(CONTENT_AIR));
    set(base, "default:sapling");
    ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{(double)c.height}));
    // The growers take the position by reference, so each gets a copy and the checks go on using
    // the untouched base.
    Pos p = base;
    c.grow(p);
    for (int y = 0; y < c.height; ++y) EXPECT_EQ(name_at(base + Pos{0, y, 0}), c.trunk) << y;
    EXPECT_NE(name_at(base + Pos{0, c.height, 0}), c.trunk);
    EXPECT_FALSE(map.find_nodes_in_area(base - Pos{3, 0, 3}, base + Pos{3, c.height + 2, 3},
                                        {*api.registry().content_id(c.leaves)})
                     .empty());
  }

  // Near the top of what is loaded: nothing is written into the unloaded block above.
  map.create_block({5, 0, 5});
  Pos top{88, 13, 88};
  set(top, "default:sapling");
  table.grow_tree(top, true);
  EXPECT_EQ(name_at(top), "default:tree");
  EXPECT_EQ(map.get_block_in_memory({5, 1, 5}), nullptr);
}

// Needs the runtime's dig (drops, may-be-dug, after-dig callbacks).
TEST_F(BaseWorld, DiggingAColumnDigsUpTheSameBlocksAbove) {
  auto alice = api.players().join("alice");
  ASSERT_TRUE(alice);
  for (int y = 1; y <= 3; ++y) set({0, y, 0}, "default:papyrus");
  set({0, 4, 0}, "default:cactus");
  ASSERT_TRUE(api.world().node_dig({0, 1, 0}, map.get_node({0, 1, 0}), alice));
  for (int y = 1; y <= 3; ++y) EXPECT_EQ(name_at({0, y, 0}), "air") << y;
  EXPECT_EQ(name_at({0, 4, 0}), "default:cactus");
  EXPECT_TRUE(alice->inventory.contains_item("main", ItemStack("default:papyrus", 3)));
}

TEST_F(BaseWorld, BaseSaplingsGrowOnSoilThroughTheTablesGrowers) {
  set({0, 0, 0}, "default:dirt");
  set({0, 1, 0}, "default:sapling");
  set({4, 0, 0}, "default:stone");
  set({4, 1, 0}, "default:sapling");  // not on soil: waits
  std::vector<Pos> grown;
  // A grower assigned after loading is the one used: the actions look it up when they run.
  table.grow_tree = [&](Pos& p, bool) { grown.push_back(p); };
  LogCapture log(LogLevel::action);
  // Interval 10 s, chance 1 in 50: the scripted draws make the one soil sapling's run succeed.
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{1, 1, 2}));
  // 100 steps of 0.1 s make up the 10 s of one interval.
  for (int i = 0; i < 100; ++i) api.world().step(0.1);
  EXPECT_EQ(grown, (std::vector<Pos>{{0, 1, 0}}));
  // The grower was replaced and logs nothing, so this line comes from the action that calls it.
  EXPECT_TRUE(log.contains("A sapling grows into a tree at (0,1,0)"));
  EXPECT_FALSE(log.contains("(4,1,0)"));
}

// A tree grown on the live map is relit: its leaves take light, and the air under the crown
// loses the full sun it had.
TEST_F(BaseWorld, AGrownTreeIsRelit) {
  // 27 blocks around the tree, covering x and z from -16 to 31 and y from 0 to 47. The wide margin
  // keeps the unloaded edge away from the crown.
  for (int by = 0; by < 3; ++by)
    for (int bz = -1; bz <= 1; ++bz)
      for (int bx = -1; bx <= 1; ++bx) map.create_block({bx, by, bz});
  for (int z = -16; z < 32; ++z)
    for (int x = -16; x < 32; ++x) map.set_node_raw({x, 0, z}, Node(*api.registry().content_id("default:dirt")));
  VoxelBuffer lit;
  lit.read_from_map(map, {-16, 0, -16}, {31, 47, 31});
  // The light is cleared before it is computed, so no old values mix into the result. Blocks set
  // raw, like the dirt floor, have not been lit until this point.
  set_lighting(lit, 0, 0);
  calc_lighting(lit, api.registry());
  lit.write_to_map(map);
  const Pos base{8, 1, 8};
  set(base, "default:sapling");
  // Without full sun here beforehand, the loss of it under the crown would prove nothing.
  ASSERT_EQ(light_day(map.get_node(base + Pos{1, 1, 0}).param1), LIGHT_SUN);

  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{4}));
  Pos p = base;
  table.grow_tree(p, false);
  const content_t leaves = *api.registry().content_id("default:leaves");
  int crown_columns = 0;
  for (int z = base.z - 3; z <= base.z + 3; ++z)
    for (int x = base.x - 3; x <= base.x + 3; ++x) {
      // 0 means no leaves in this column. It cannot be confused with a real height, because the
      // search stops above base.y = 1.
      int lowest = 0;
      for (int y = base.y + 12; y > base.y; --y)
        if (map.get_node({x, y, z}).content == leaves) {
          // The scan goes downwards, so the last value kept is the lowest leaf.
          lowest = y;
          EXPECT_GT(light_day(map.get_node({x, y, z}).param1), 0) << x << "," << y << "," << z;
        }
      // Columns without leaves, or with something other than air right under the lowest leaf, have
      // no shaded air to measure.
      if (!lowest || map.get_node({x, lowest - 1, z}).content != CONTENT_AIR) continue;
      ++crown_columns;
      EXPECT_LT(light_day(map.get_node({x, lowest - 1, z}).param1), LIGHT_SUN) << x << "," << z;
    }
  // Guards against a pass in which every column was skipped and no shade was checked.
  EXPECT_GT(crown_columns, 0);
}
