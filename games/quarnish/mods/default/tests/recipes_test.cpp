/*
 * Checks the base package's craft recipes in two ways: as a table, by count, kind and position,
 * and as lookups with actual items. The fixture loads the package and fills in missing items, so
 * that groups such as stone, sand and wood have members to match. Grid lookups go through make(),
 * which turns a list of cells into the result's text; repair, cooking and fuel are asked of the
 * craft registry directly.
 */
#include <gtest/gtest.h>

#include "tests/fixture.h"

using namespace engine;

namespace {

using Cells = std::vector<std::string>;

// The base package loaded; the few items the lookups need are added where the world lacks them.
struct BaseRecipes : ::testing::Test {
  // Must stay the first member: the two references below are taken from it, and members are
  // initialised in the order of declaration.
  testing_world::TestWorld world{{"default"}};
  Registry& reg = world->registry();
  CraftRegistry& craft = world->craft();

  void SetUp() override {
    const std::vector<std::pair<std::string, Groups>> items = {
        {"default:stone", {{"stone", 1}}},       {"default:cobble", {{"stone", 1}}},
        {"default:mossycobble", {{"stone", 1}}}, {"default:sand", {{"sand", 1}}},
        {"default:desert_sand", {{"sand", 1}}},  {"default:wood", {{"wood", 1}}},
        {"default:pinewood", {{"wood", 1}}},     {"default:stick", {{"stick", 1}}},
        {"default:steel_ingot", {}},             {"default:copper_ingot", {}},
        {"default:coalblock", {}},               {"default:pinetree", {{"tree", 1}}},
    };
    // Items the package registered itself are left as they are, so their real groups decide the
    // match and the groups above count only for the missing ones.
    for (const auto& [name, groups] : items)
      if (!reg.registered(name)) {
        ItemDef d;
        d.groups = groups;
        reg.register_craftitem(name, d);
      }
    if (!reg.registered("default:axe_steel")) reg.register_tool("default:axe_steel", ItemDef());
  }
  // Cells are given row by row with "" for an empty one. The result carries its count when above
  // one, as in "default:rail 15", and is "" when no recipe matches.
  std::string make(Cells cells) {
    CraftInput in;
    for (auto& c : cells) in.items.push_back(ItemStack::from_string(c));
    auto r = craft.get_craft_result(in);
    return r ? r->item.to_string() : "";
  }
};

// The kinds add up to 108 and stand in runs: index 41 is the one shapeless recipe among the shaped
// ones up to 74, 75 is the repair, 76 to 84 are the nine cooking recipes and 85 to 107 the 23
// fuels. A new recipe therefore moves every landmark after it.
TEST_F(BaseRecipes, TableHasEveryRecipeInOrder) {
  const auto& all = craft.all();
  ASSERT_EQ(all.size(), 108u);
  std::map<CraftType, int> kinds;
  for (const auto& d : all) ++kinds[d.type];
  EXPECT_EQ(kinds[CraftType::shaped], 74);
  EXPECT_EQ(kinds[CraftType::shapeless], 1);
  EXPECT_EQ(kinds[CraftType::toolrepair], 1);
  EXPECT_EQ(kinds[CraftType::cooking], 9);
  EXPECT_EQ(kinds[CraftType::fuel], 23);
  // Landmarks of the order: the tools after the seventh recipe, then rails to furnace, bronze,
  // the blocks, the repair, cooking and fuel.
  const std::vector<std::pair<size_t, std::string>> at = {
      {0, "default:wood 4"},     {6, "default:torch 4"},    {7, "default:pick_wood"},
      {12, "default:pick_diamond"}, {13, "default:shovel_wood"}, {19, "default:axe_wood"},
      {25, "default:axe_wood"},  {36, "default:sword_diamond"}, {37, "default:rail 15"},
      {40, "default:furnace"},   {41, "default:bronze_ingot"}, {42, "default:coalblock"},
      {74, "default:snow 9"},    {76, "default:glass"},     {84, "default:clay_brick"},
  };
  for (const auto& [i, out] : at) EXPECT_EQ(all[i].output, out) << i;
  EXPECT_EQ(all[41].type, CraftType::shapeless);
  EXPECT_EQ(all[75].type, CraftType::toolrepair);
  EXPECT_EQ(all[75].additional_wear, -0.02);
  EXPECT_EQ(all[85].items, Cells{"group:tree"});
  EXPECT_EQ(all[107].items, Cells{"default:pine_sapling"});
  EXPECT_EQ(all[107].burntime, 10);
  EXPECT_NE(all[19].recipe, all[25].recipe);  // the axe and its mirror image
}

TEST_F(BaseRecipes, LookupsOfTheBaseItems) {
  const std::string s = "default:stone", c = "default:cobble", st = "default:steel_ingot", k = "default:stick";
  EXPECT_EQ(make({s, s, "", s, s, "", "", "", ""}), "default:stonebrick 4");
  EXPECT_EQ(make({c, c, "", c, c, "", "", "", ""}), "");  // cobble is stone by group only
  // Three different blocks of the group stone are mixed in one ring, so the furnace recipe matches
  // by group and not by name.
  EXPECT_EQ(make({c, s, "default:mossycobble", c, "", c, c, c, s}), "default:furnace");
  // The two by two pattern lies in the lower left corner here, and in the upper left for the stone
  // brick above: empty rows and columns around a shape do not matter.
  EXPECT_EQ(make({"", "", "", "default:sand", "default:desert_sand", "", "default:desert_sand", "default:sand", ""}),
            "default:sandstone");
  // The two hands of the axe are separate recipes in the table; both lookups must end in the same
  // item.
  EXPECT_EQ(make({st, st, "", st, k, "", "", k, ""}), "default:axe_steel");
  EXPECT_EQ(make({"", st, st, "", k, st, "", k, ""}), "default:axe_steel");
  EXPECT_EQ(make({"", "", "default:copper_ingot", "", "", "", st, "", ""}), "default:bronze_ingot");
  EXPECT_EQ(make({st, "", st, st, k, st, st, "", st}), "default:rail 15");
  EXPECT_EQ(make({"default:wood", "default:pinewood", "default:wood", "", k, "", "", k, ""}), "default:pick_wood");

  CraftInput repair;
  repair.items = {ItemStack("default:axe_steel", 1, 60000), ItemStack("default:axe_steel", 1, 60000)};
  auto r = craft.get_craft_result(repair);
  ASSERT_TRUE(r);
  // Each axe has 65535 - 60000 = 5535 uses left, together 11070. The bonus of 2 percent of 65535
  // is 1310.7, rounded to 1311, which leaves a wear of 65535 - 12381 = 53154.
  EXPECT_EQ(r->item.wear, 65535 - (2 * 5535 + 1311));

  CraftInput cook{CraftMethod::cooking, 1, {ItemStack("default:mossycobble")}};
  r = craft.get_craft_result(cook);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->item.name, "default:stone");
  EXPECT_EQ(r->time, CraftRegistry::kDefaultCookTime);
  cook.items = {ItemStack("default:desert_sand")};
  EXPECT_EQ(craft.get_craft_result(cook)->item.name, "default:glass");
  EXPECT_EQ(craft.fuel_time(ItemStack("default:coalblock")), 370);
  EXPECT_EQ(craft.fuel_time(ItemStack("default:pinetree")), 30);
  // 0 is the answer for an item that does not burn.
  EXPECT_EQ(craft.fuel_time(ItemStack("default:stone")), 0);
}

}  // namespace
