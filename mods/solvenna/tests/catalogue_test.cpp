// The pack's catalogue: counts, rows of the block tables, drops, recipes and the biome table.
#include <algorithm>

#include "engine/content/craft.h"
#include "engine/mapgen/biomes.h"
#include "engine/mapgen/mapgen.h"
#include "mods/solvenna/tests/pack_world.h"

namespace {

using namespace engine;
using pack_test::PackWorld;

// Starts a separate world with just these packages, counts its recipes and drops the world on
// return. Subtracting this from the full world's count leaves what the remaining package added.
size_t recipes_in(const std::vector<std::string>& packages) {
  testing_world::TestWorld w(packages, {}, "singlenode");
  return w->craft().all().size();
}

TEST_F(PackWorld, CountsOfItemsAliasesAndRecipes) {
  int nodes = 0, crafts = 0, tools = 0;
  for (const std::string& name : api.registry().items_in_order()) {
    // rfind with position 0 can match only at the start of the name, so this is a prefix test: the
    // pack's own items are counted, and blocks it registers under default: or stairs: are not.
    if (name.rfind("solvenna:", 0) != 0) continue;
    switch (api.registry().find_item(name)->kind) {
      case ItemKind::node: ++nodes; break;
      case ItemKind::craft: ++crafts; break;
      case ItemKind::tool: ++tools; break;
      default: break;
    }
  }
  EXPECT_EQ(nodes, 90 + 51);
  EXPECT_EQ(crafts, 18 + 5);
  EXPECT_EQ(tools, 6);
  int aliases = 0;
  // The comparison yields 0 or 1 and is added as a number. The prefix is tested on the alias, not
  // on the name it points to.
  for (const auto& [a, t] : api.registry().aliases()) aliases += a.rfind("solvenna:", 0) == 0;
  EXPECT_EQ(aliases, 23);
  EXPECT_EQ(api.registry().resolve("solvenna:obsidian_brick"), "default:obsidianbrick");
  // 87 of the pack's own and three per registrar call (two stairs, one slab; 2 fallback clays).
  std::vector<std::string> without(pack_test::kPackages.begin(), pack_test::kPackages.end() - 1);
  // Relies on the pack being the last entry of kPackages, which is the one left out of `without`.
  // The expected difference is 87 + 45 = 132. Both sides are unsigned, hence the u suffixes.
  EXPECT_EQ(api.craft().all().size() - recipes_in(without), 87u + 15u * 3u);
  EXPECT_TRUE(api.registry().find_node("stairs:slab_ornasse_orange"));
}

// Each row checks a description, one chosen group with its level, and the light. A level may be
// negative, as for mushroom_pore, and a light of 0 states that the block does not glow. The
// default: and stairs: rows cover blocks outside the pack's own prefix.
TEST_F(PackWorld, BlockRows) {
  const struct {
    const char* name;
    const char* description;
    const char* group;
    int level;
    int light;
  } rows[] = {
      {"solvenna:crystal_spike", "Crystal Spike", "falling_node", 1, 7},
      {"solvenna:crystal_block", "Crystal Block", "level", 2, 9},
      {"solvenna:glostone", "Glo Stone", "cracky", 3, 13},
      {"solvenna:candle", "Candle", "attached_node", 1, 11},
      {"solvenna:yellowleaves", "Healing Tree Leaves", "leaves", 1, 9},
      {"solvenna:frost_leaves", "Frost Leaves", "puts_out_fire", 1, 9},
      {"solvenna:illumishroom2", "Green Illumishroom", "attached_node", 1, 5},
      {"default:leaves", "Leaves", "leafdecay", 3, 0},
      {"solvenna:frost_tree", "Frost Tree", "put_out_fire", 1, 0},
      {"solvenna:scorched_tree", "Scorched Tree", "flammable", 1, 0},
      {"solvenna:yellow_wood", "Healing Tree Wood", "put_out_fire", 1, 0},
      {"solvenna:mushroom_pore", "Mushroom Pore", "fall_damage_add_percent", -100, 0},
      {"solvenna:quicksand2", "Quicksand", "disable_jump", 1, 0},
      {"solvenna:fence_pine", "Pine Wood Fence", "snappy", 2, 0},
      {"solvenna:woodgate_closed", "Wood Gate", "snappy", 1, 0},
      {"solvenna:palmgate_open", "", "not_in_inventory", 1, 0},
      {"solvenna:gray_moss", "Gray Moss", "crumbly", 3, 0},
      {"stairs:stair_redwood_wood", "Redwood stair", "not_in_craft_guide", 1, 0},
      {"stairs:slab_snowbrick", "Snow Brick Slab", "melts", 1, 0},
  };
  // The block's name is added to each check, since a failure inside the loop would not tell which
  // row it came from.
  for (const auto& r : rows) {
    const NodeDef& d = def(r.name);
    EXPECT_EQ(d.description, r.description) << r.name;
    EXPECT_EQ(get_group(d.groups, r.group), r.level) << r.name;
    EXPECT_EQ(d.light_source, r.light) << r.name;
  }
  EXPECT_FALSE(api.registry().find_node("solvenna:fence_wood"));
  EXPECT_FALSE(def("default:leaves").after_place_node);
  EXPECT_DOUBLE_EQ(def("default:jungleleaves").visual_scale, 1.2);
  EXPECT_FALSE(def("default:leaves").is_ground_content_set);
  EXPECT_EQ(def("solvenna:willow_twig").drawtype, DrawType::plantlike);
  EXPECT_EQ(def("solvenna:pineleaves").drawtype, DrawType::allfaces_optional);
  // Quicksand names itself as its flowing form and has range 0, so it does not spread, and it is
  // not renewable.
  const NodeDef& q = def("solvenna:quicksand");
  EXPECT_EQ(q.liquid_alternative_flowing, "solvenna:quicksand");
  EXPECT_EQ(q.range(), 0);
  EXPECT_FALSE(q.renewable());
  EXPECT_EQ(def("solvenna:woodgate_closed").node_box.fixed.size(), 7u);
  EXPECT_EQ(def("solvenna:woodgate_open").node_box.fixed.size(), 14u);
  EXPECT_EQ(api.registry().find_item("solvenna:shovel_crystal")->wield_image, "crystal_shovel.png^[transformR90");
  // Both dereferences expect the item and its tool capabilities to exist.
  const ToolCaps& pick = *api.registry().find_item("solvenna:pick_crystal")->tool_capabilities;
  EXPECT_EQ(pick.max_drop_level, 3);
  // at() throws when the group is missing, so a pick without "cracky" fails here and is not
  // compared with a default entry.
  EXPECT_EQ(pick.groupcaps.at("cracky").uses, 40);
}

// One item per dig, with the shared random source scripted: the entries' draws come in order.
TEST_F(PackWorld, DropTables) {
  // `draws` lists the random results in the order the drop entries ask for them, and a 1 makes an
  // entry hit. For pineleaves, {1} gives the sapling at once, {2, 1} misses it and hits the nuts,
  // and {2, 2} misses both and falls through to the leaves. An empty list is for drops that need
  // no chance.
  const struct {
    const char* node;
    std::vector<double> draws;
    const char* want;
  } cases[] = {
      {"default:leaves", {1}, "solvenna:tree_sapling"},
      {"default:leaves", {2}, "default:leaves"},
      {"default:jungleleaves", {1}, "solvenna:jungle_tree_sapling"},
      {"solvenna:pineleaves", {1}, "solvenna:pine_tree_sapling"},
      {"solvenna:pineleaves", {2, 1}, "solvenna:pine_nuts"},
      {"solvenna:pineleaves", {2, 2}, "solvenna:pineleaves"},
      {"solvenna:fern", {1}, "solvenna:fern_tubers"},
      {"solvenna:fern", {2}, "solvenna:fern"},
      {"solvenna:mushroom", {1}, "solvenna:mushroom_sapling"},
      {"solvenna:coconut", {}, "solvenna:coconut_slice 4"},
      {"solvenna:palmgate_open", {}, "solvenna:palmgate_closed"},
      {"solvenna:quicksand", {}, "default:sand"},
  };
  for (const auto& c : cases) {
    // Has to come before node_drops(), which uses up the scripted draws; each case sets its own.
    script(c.draws);
    auto drops = api.world().node_drops(c.node, "");
    // An ASSERT and not an EXPECT, because the next line reads drops[0], which an empty result
    // does not have.
    ASSERT_EQ(drops.size(), 1u) << c.node;
    EXPECT_EQ(drops[0].to_string(), c.want) << c.node;
  }
}

// Takes the grid row by row, `width` cells to a row, with "" for an empty cell. When no recipe
// matches it returns an empty stack, so the caller's comparison with the wanted text fails and
// nothing has to be dereferenced.
ItemStack craft(Api& api, std::vector<std::string> cells, int width = 3) {
  CraftInput in;
  in.width = width;
  for (const auto& c : cells) in.items.push_back(c.empty() ? ItemStack() : ItemStack(c));
  auto out = api.craft().get_craft_result(in);
  return out ? out->item : ItemStack();
}

// The grids have nine cells, and recipes smaller than the grid are tried away from its corner too.
// Glostone is laid in the top row and again in the middle row, and the crystal axe leaves the left
// column empty; all of these must still match. The number in a wanted text is part of the check:
// "default:ladder 2" fails if the recipe yields another amount.
TEST_F(PackWorld, RecipesWithEmptyRowsAndColumnsAndTheLaterLadderAndSign) {
  const std::string S = "default:stick", W = "default:wood", I = "solvenna:crystal_ingot";
  const struct {
    std::vector<std::string> grid;
    const char* want;
  } cases[] = {
      {{S, "", S, S, S, S, S, "", S}, "default:ladder 2"},
      {{W, W, W, W, W, W, "", S, ""}, "default:sign_wall 4"},
      {{"default:torch", "default:stone", "dye:yellow", "", "", "", "", "", ""}, "solvenna:glostone"},
      {{"", "", "", "default:torch", "default:stone", "dye:yellow", "", "", ""}, "solvenna:glostone"},
      {{"", "farming:cotton", "", "", "solvenna:palm_wax", "", "", "solvenna:palm_wax", ""}, "solvenna:candle 6"},
      {{"default:mese_crystal", "solvenna:crystal_spike", "", "solvenna:crystal_spike", "default:mese_crystal", "", "",
        "", ""},
       "solvenna:crystal_ingot"},
      {{"", I, I, "", I, "default:steel_ingot", "", "", "default:steel_ingot"}, "solvenna:axe_crystal"},
      {{"solvenna:acacia_trunk", "", "", "", "", "", "", "", ""}, "solvenna:acacia_wood 4"},
      {{"solvenna:palm_wood", S, "solvenna:palm_wood", "solvenna:palm_wood", S, "solvenna:palm_wood", "", "", ""},
       "solvenna:fence_palm 4"},
      {{S, "default:pinewood", S, S, "default:pinewood", S, "", "", ""}, "solvenna:pinegate_closed"},
  };
  for (const auto& c : cases) EXPECT_EQ(craft(api, c.grid).to_string(), c.want) << c.want;
  // Cooking does not go through craft(), which leaves the method at its default; it takes a single
  // item in a grid of width 1.
  CraftInput cook;
  cook.method = CraftMethod::cooking;
  cook.width = 1;
  cook.items = {ItemStack("default:tree")};
  auto out = api.craft().get_craft_result(cook);
  // Stops the test when nothing matched, since the lines below dereference the result.
  ASSERT_TRUE(out);
  EXPECT_EQ(out->item.to_string(), "solvenna:charcoal_lump 4");
  // `time` is the cooking time of the recipe; the two checks after it are about burning, which
  // fuel_time() answers for an item without any recipe grid.
  EXPECT_DOUBLE_EQ(out->time, 4);
  EXPECT_DOUBLE_EQ(api.craft().fuel_time(ItemStack("solvenna:mushroom")), 10);
  EXPECT_DOUBLE_EQ(api.craft().fuel_time(ItemStack("solvenna:charcoal_lump")), 10);
}

TEST_F(PackWorld, BiomeTableInOrderAndNoneOfTheBase) {
  const auto& biomes = api.mapgen().biomes();
  // Exactly 22 means that all the switches were at 1 and that no biome of the base game is left.
  // It is an ASSERT because the places 7 and 18 are read below.
  ASSERT_EQ(biomes.size(), 22u);
  EXPECT_EQ(biomes.front().name, "bamboo");
  EXPECT_EQ(biomes[7].name, "caves");
  EXPECT_EQ(biomes[7].node_filler, "air");
  EXPECT_EQ(biomes[18].name, "lake");
  EXPECT_EQ(biomes[18].node_water, "default:water_source");
  EXPECT_EQ(biomes[18].node_dust, "default:water_source");
  EXPECT_EQ(biomes.back().name, "sandclay");
  // Through the engine's choice: the sea floor is lake, 92 to 140 is healing, whatever the climate.
  for (double heat : {0.0, 30.0, 50.0, 80.0, 100.0})
    for (double hum : {0.0, 40.0, 100.0}) {
      // Lake reaches up to 3, but other biomes begin at 1, so 0 is the highest level where it has
      // no rival and the climate cannot matter.
      for (int y : {-500, -1, 0}) EXPECT_EQ(biomes[(size_t)choose_biome(biomes, y, heat, hum)].name, "lake");
      // 92 is the first level above the two grassy biomes, which end at 91; 140 is healing's own
      // upper limit.
      for (int y : {92, 120, 140}) EXPECT_EQ(biomes[(size_t)choose_biome(biomes, y, heat, hum)].name, "healing");
      // One node higher no biome's range applies, and the choice reports that with -1.
      EXPECT_EQ(choose_biome(biomes, 141, heat, hum), -1);
    }
}

// Start-up has already run the generation script once in this world; the test runs it a second
// time, with one biome registered before and one after, to see what the clearing takes away.
TEST(PackBiomes, SwitchAtZeroDropsThatBiomeAndLaterRegistrationsStay) {
  testing_world::TestWorld w(pack_test::kPackages, {}, "v7");
  // A reference to the table the pack itself uses, so the switch changed below is the one the
  // script reads.
  auto& s = *w->tables().find<solvenna::Solvenna>("solvenna");
  BiomeDef before;
  before.name = "before";
  w->mapgen().register_biome(before);
  // set_biome_switch() returns false for an unknown name, so a misspelt switch stops the test
  // here.
  ASSERT_TRUE(s.set_biome_switch("quicksand", 0));
  solvenna::load_mapgen_v7n(*w, s);
  BiomeDef after;
  after.name = "after";
  w->mapgen().register_biome(after);
  std::vector<std::string> names;
  for (const auto& b : w->mapgen().biomes()) names.push_back(b.name);
  // 22 rows less quicksand make 21, and "after" brings it back to 22. The full table has the same
  // size, so this count proves little without the checks by name that follow.
  EXPECT_EQ(names.size(), 22u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "quicksand"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "before"), 0);
  // Being last shows that a biome registered after the script is appended behind the pack's own.
  EXPECT_EQ(names.back(), "after");
}

}  // namespace
