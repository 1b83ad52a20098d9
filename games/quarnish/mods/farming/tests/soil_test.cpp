/*
 * Checks tilling, the hoe recipes and the wetting and drying of soil in a test world with the
 * default and farming packages loaded. The fixture sets nodes, uses a hoe as a joined player or
 * runs the soil action directly, and the tests then compare node names, wear and craft results.
 * Cases in a table share one world, so each sets the cells it depends on before acting.
 */
#include <gtest/gtest.h>

#include "engine/content/craft.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

using namespace engine;
using testing_world::name_at;

namespace {

struct Soil : ::testing::Test {
  testing_world::TestWorld w{{"default", "farming"}, {}, "singlenode"};
  Api& api = *w;
  PlayerPtr ann;

  Soil() {
    testing_world::load_area(api);
    ann = api.players().join("ann");
    NodeDef crop;
    crop.groups = {{"plant", 1}};
    // The soil action looks only at the plant group, so this bare node is enough to act as a crop.
    testing_world::ensure_node(api, "t:crop", crop);
  }
  void set(Pos p, const char* name) { ASSERT_TRUE(api.map().set_node(p, name)) << name; }
  // Runs the soil action once on the node at p.
  void wet_or_dry(Pos p) {
    // Finds the action by its label, which must match the one set in register_soil, and calls it
    // directly so that interval and chance play no part. The action ignores its last two
    // arguments.
    for (const AbmDef& d : api.world().abms())
      if (d.label == "soil wets and dries") return d.action(p, api.map().get_node(p), 0, 0);
    FAIL() << "no soil action";
  }
  // Uses the hoe on the top face of the node at p.
  ItemStack hoe(const char* tool, Pos p) {
    ann->set_wielded_item(ItemStack(tool));
    api.world().player_use(ann, p);
    return ann->wielded_item();
  }
};

TEST_F(Soil, HoesTillDirtAndGrassWithAirAboveAndWear) {
  const struct {
    const char* ground;
    const char* above;  // nullptr: air
    const char* want;
  } cases[] = {
      {"default:dirt", nullptr, "farming:soil"},
      {"default:dirt_with_grass", nullptr, "farming:soil"},
      {"default:dirt", "default:stone", "default:dirt"},
      {"default:stone", nullptr, "default:stone"},
      {"default:sand", nullptr, "default:sand"},
  };
  for (const auto& c : cases) {
    set({0, 0, 0}, c.ground);
    set({0, 1, 0}, c.above ? c.above : "air");
    ItemStack after = hoe("farming:hoe_wood", {0, 0, 0});
    EXPECT_EQ(name_at(api, {0, 0, 0}), c.want) << c.ground;
    // One use of the wooden hoe adds 65535 / 30 = 2184; a refused till must leave the wear at 0.
    EXPECT_EQ(after.wear, std::string(c.want) == "farming:soil" ? 65535 / 30 : 0) << c.ground;
  }
  // A protected cell stays as it is.
  set({0, 0, 0}, "default:dirt");
  set({0, 1, 0}, "air");
  // Replaces the check for the rest of this test, so it has to come after the cases that must
  // till.
  api.world().is_protected = [](Pos, const std::string&) { return true; };
  hoe("farming:hoe_stone", {0, 0, 0});
  EXPECT_EQ(name_at(api, {0, 0, 0}), "default:dirt");
  EXPECT_EQ(api.world().protection_violations.size(), 1u);
}

TEST_F(Soil, TheHoesAreMadeOfTwoOverTwoSticks) {
  for (auto [head, hoe] : {std::pair{"default:wood", "farming:hoe_wood"}, std::pair{"default:cobble", "farming:hoe_stone"}}) {
    CraftInput in;
    // The 3 x 3 grid row by row: two heads at the top left and the sticks below the second one, as
    // in the recipe's two columns.
    in.items = {ItemStack(head), ItemStack(head), {}, {}, ItemStack("default:stick"), {}, {}, ItemStack("default:stick"), {}};
    auto out = api.craft().get_craft_result(in);
    ASSERT_TRUE(out) << hoe;
    EXPECT_EQ(out->item.name, hoe);
  }
}

TEST_F(Soil, SoilWetsNearWaterDriesAwayFromItAndGoesBackToDirtWhenNothingGrows) {
  const struct {
    const char* soil;
    int water_dx;  // 0: no water
    const char* above;
    const char* want;
  } cases[] = {
      {"farming:soil", 3, "air", "farming:soil_wet"},
      {"farming:soil", 4, "air", "default:dirt"},
      {"farming:soil_wet", 2, "air", "farming:soil_wet"},
      {"farming:soil_wet", 0, "air", "farming:soil"},
      {"farming:soil", 0, "t:crop", "farming:soil"},
      {"farming:soil", 0, "default:junglegrass", "default:dirt"},
      {"farming:soil", 0, "air", "default:dirt"},
  };
  for (const auto& c : cases) {
    // Clears water left by the case before; without this the source at 3 would still wet the soil
    // in the case with water at 4, just out of reach.
    for (int dx = 1; dx <= 4; ++dx) set({dx, 0, 0}, "default:stone");
    if (c.water_dx) set({c.water_dx, 0, 0}, "default:water_source");
    set({0, 0, 0}, c.soil);
    set({0, 1, 0}, c.above);
    wet_or_dry({0, 0, 0});
    EXPECT_EQ(name_at(api, {0, 0, 0}), c.want) << c.soil << " water at " << c.water_dx << " under " << c.above;
  }
}

}  // namespace
