#include <gtest/gtest.h>

#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beds/beds.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

using namespace engine;
using testing_world::make_player;
using testing_world::name_at;

namespace {

const Pos kFoot{0, 0, 0};

struct BedsTest : ::testing::Test {
  testing_world::TestWorld w{{"default", "beds"}};
  Api& api = *w;

  BedsTest() {
    testing_world::load_area(api);
    api.register_node("test:wall", NodeDef());
  }
  const NodeDef& bottom() { return *api.registry().find_node("beds:bed_bottom"); }
  // Puts the lower block down as the engine's placement would, then runs the bed's completion.
  bool place(int facing, ObjectPtr placer) {
    api.map().set_node(kFoot, "beds:bed_bottom", uint8_t(facing));
    return bottom().after_place_node(kFoot, placer, ItemStack("beds:bed_bottom"), PointedThing::node(kFoot, kFoot));
  }
};

TEST_F(BedsTest, TheUpperBlockGoesBehindTheLowerInItsFacing) {
  const Pos behind[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
  for (int f = 0; f < 4; ++f) {
    EXPECT_FALSE(place(f, make_player(api, "ann")));  // the item is used up
    EXPECT_EQ(name_at(api, behind[f]), "beds:bed_top");
    EXPECT_EQ(api.map().get_node(behind[f]).param2, f);
    api.map().set_node(kFoot, "air");
    EXPECT_EQ(name_at(api, behind[f]), "air") << "removing the lower block removes the upper";
  }
}

TEST_F(BedsTest, ABedThatCannotBeCompletedIsTakenBack) {
  struct Case {
    const char* what;
    const char* behind;
    bool protect;
  };
  const Case cases[] = {{"wall", "test:wall", false}, {"protected", "air", true}};
  for (const Case& c : cases) {
    api.map().set_node({0, 0, 1}, c.behind);
    api.world().is_protected = [&c](Pos p, const std::string& name) {
      return c.protect && p == Pos{0, 0, 1} && name == "ann";
    };
    EXPECT_TRUE(place(0, make_player(api, "ann"))) << c.what;
    EXPECT_EQ(name_at(api, kFoot), "air") << c.what;
    EXPECT_EQ(name_at(api, {0, 0, 1}), c.behind) << c.what;
  }
  // The upper position is not loaded (x = 31 is the last loaded column).
  api.map().set_node({31, 0, 0}, "beds:bed_bottom", 1);
  EXPECT_TRUE(bottom().after_place_node({31, 0, 0}, nullptr, ItemStack(), PointedThing()));
  EXPECT_EQ(name_at(api, {31, 0, 0}), "air");
}

TEST_F(BedsTest, RemovalTakesOnlyAMatchingUpperBlock) {
  place(0, make_player(api, "ann"));
  // An upper block turned another way is not this bed's.
  api.map().swap_node({0, 0, 1}, Node(*api.registry().content_id("beds:bed_top"), 0, 2));
  api.map().set_node(kFoot, "air");
  EXPECT_EQ(name_at(api, {0, 0, 1}), "beds:bed_top");
  // Nor is a block of another group behind it.
  api.map().set_node(kFoot, "beds:bed_bottom", 1);
  api.map().set_node({1, 0, 0}, "test:wall");
  api.map().set_node(kFoot, "air");
  EXPECT_EQ(name_at(api, {1, 0, 0}), "test:wall");
}

TEST_F(BedsTest, RightClickHandsThePlayerToTheSleepingLogic) {
  place(0, make_player(api, "ann"));
  auto ann = make_player(api, "ann");
  Node n = api.map().get_node(kFoot);
  bottom().on_rightclick(kFoot, n, ann, ItemStack(), PointedThing::node(kFoot, kFoot));
  const auto& sleeping = api.tables().find<beds::Beds>("beds")->sleeping;
  ASSERT_EQ(sleeping.count("ann"), 1u);
  EXPECT_EQ(sleeping.at("ann"), kFoot);
  bottom().on_rightclick(kFoot, n, nullptr, ItemStack(), PointedThing());
  EXPECT_EQ(sleeping.size(), 1u);
}

TEST_F(BedsTest, RegistrationMakesTwoBlocksAnAliasAndARecipe) {
  const NodeDef* top = api.registry().find_node("beds:bed_top");
  ASSERT_TRUE(top);
  EXPECT_EQ(bottom().stack_max, 1);
  EXPECT_EQ(get_group(bottom().groups, "bed"), 1);
  EXPECT_EQ(get_group(top->groups, "bed"), 2);
  EXPECT_EQ(get_group(top->groups, "flammable"), 3);
  EXPECT_TRUE(top->description.empty());
  EXPECT_EQ(top->selection_box.fixed.at(0), (Box{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bottom().paramtype2, ParamType2::facedir);
  EXPECT_EQ(api.registry().resolve("beds:fancy_bed"), "beds:fancy_bed_bottom");
  EXPECT_EQ(api.registry().resolve("beds:bed"), "beds:bed_bottom");
  const auto recipes = testing_world::recipes_of(api, "beds:");
  ASSERT_EQ(recipes.size(), 2u);
  EXPECT_EQ(recipes[0].output, "beds:bed");
  EXPECT_EQ(recipes[1].output, "beds:fancy_bed");
}

// Needs the runtime's player events.
TEST_F(BedsTest, DISABLED_SleepersWakeAtRespawnAndLeave) {
  auto ann = api.players().join("ann");
  auto bob = api.players().join("bob");
  ASSERT_TRUE(ann && bob);
  place(0, ann);
  Node n = api.map().get_node(kFoot);
  bottom().on_rightclick(kFoot, n, ann, ItemStack(), PointedThing());
  bottom().on_rightclick(kFoot, n, bob, ItemStack(), PointedThing());
  const auto& sleeping = api.tables().find<beds::Beds>("beds")->sleeping;
  api.players().respawn("ann");
  EXPECT_EQ(sleeping.count("ann"), 0u);
  EXPECT_EQ(sleeping.count("bob"), 1u);
  api.players().leave("bob");
  EXPECT_TRUE(sleeping.empty());
}

}  // namespace
