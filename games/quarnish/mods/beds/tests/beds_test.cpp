/*
 * Checks beds on two levels: the fixture tests call the node callbacks on a small test world
 * directly, and the console tests send operator commands to a scenario and read its JSON answers.
 * Placing is followed from the lower block through its completion to the upper block, and removal
 * runs back the same way. The sleeping tests watch the `sleeping` map in the `beds` table together
 * with the time of day, since a skipped night shows as the time 0.23 and an empty map.
 */
#include <gtest/gtest.h>

#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beds/beds.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"
#include "tests/scenario.h"

using namespace engine;
using testing_world::make_player;
using testing_world::name_at;

namespace {

// Cell of the lower block in most fixture tests; the upper block's cell follows from the facing,
// so facing 0 puts it at 0,0,1.
const Pos kFoot{0, 0, 0};

// GoogleTest builds a new fixture for each test, so blocks, the time and the sleeping map do not
// carry over.
struct BedsTest : ::testing::Test {
  testing_world::TestWorld w{{"default", "beds"}};
  // Bound to `w`, so it has to stay declared after it: members are initialised in declaration
  // order.
  Api& api = *w;

  // The area has to be loaded before a bed is placed, because the completion refuses an upper cell
  // that is not loaded. The wall is a plain block that cannot be built into.
  BedsTest() {
    testing_world::load_area(api);
    api.register_node("test:wall", NodeDef());
  }
  const NodeDef& bottom() { return *api.registry().find_node("beds:bed_bottom"); }
  // Puts the lower block down as the engine's placement would, then runs the bed's completion.
  bool place(int facing, ObjectPtr placer) {
    // The completion reads the facing from the map, not from an argument, so the lower block must
    // stand there with its param2 first.
    api.map().set_node(kFoot, "beds:bed_bottom", uint8_t(facing));
    // True means the bed was refused and the item is kept; false means the upper block was set.
    return bottom().after_place_node(kFoot, placer, ItemStack("beds:bed_bottom"), PointedThing::node(kFoot, kFoot));
  }
};

TEST_F(BedsTest, TheUpperBlockGoesBehindTheLowerInItsFacing) {
  // Indexed by facing: 0 is +z, 1 is +x, 2 is -z and 3 is -x.
  const Pos behind[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
  for (int f = 0; f < 4; ++f) {
    EXPECT_FALSE(place(f, make_player(api, "ann")));  // the item is used up
    EXPECT_EQ(name_at(api, behind[f]), "beds:bed_top");
    EXPECT_EQ(api.map().get_node(behind[f]).param2, f);
    // Overwriting the lower block runs its on_destruct, which still needs the old param2 to find
    // the upper cell. It also clears the map for the next facing.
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
  // Each row meets one reason to refuse: the wall cannot be built into, while the air can but is
  // protected.
  const Case cases[] = {{"wall", "test:wall", false}, {"protected", "air", true}};
  for (const Case& c : cases) {
    api.map().set_node({0, 0, 1}, c.behind);
    // Answers only for the upper cell and for ann, so the protected case also proves that the
    // completion asks about the right position and passes the placer's name. The captured row
    // lives in `cases`, which outlasts the loop.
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
  // The lower block has param2 0 and the turned upper block 2, so the removal leaves it alone.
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
  const auto& sleeping = api.tables().find<beds::Beds>("beds")->sleeping;
  bottom().on_rightclick(kFoot, n, ann, ItemStack(), PointedThing::node(kFoot, kFoot));
  EXPECT_TRUE(sleeping.empty()) << "nobody sleeps at noon";
  // 0.9 lies above the night's start at 0.805. This ann comes from make_player and not from a
  // join, so she does not count as connected; if she did, she alone would bring the morning and
  // empty the map.
  api.world().set_time_of_day(0.9);
  bottom().on_rightclick(kFoot, n, ann, ItemStack(), PointedThing::node(kFoot, kFoot));
  ASSERT_EQ(sleeping.count("ann"), 1u);
  EXPECT_EQ(sleeping.at("ann"), kFoot);
  // Without a clicker the player name is empty and the handler returns early, leaving ann's entry
  // as it was.
  bottom().on_rightclick(kFoot, n, nullptr, ItemStack(), PointedThing());
  EXPECT_EQ(sleeping.size(), 1u);
}

TEST_F(BedsTest, RegistrationMakesTwoBlocksAnAliasAndARecipe) {
  const NodeDef* top = api.registry().find_node("beds:bed_top");
  ASSERT_TRUE(top);
  EXPECT_EQ(bottom().stack_max, 1);
  EXPECT_EQ(get_group(bottom().groups, "bed"), 1);
  // Group value 2 marks an upper block, and removal looks for it; the other groups are the same as
  // the lower block's.
  EXPECT_EQ(get_group(top->groups, "bed"), 2);
  EXPECT_EQ(get_group(top->groups, "flammable"), 3);
  EXPECT_TRUE(top->description.empty());
  EXPECT_EQ(top->selection_box.fixed.at(0), (Box{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bottom().paramtype2, ParamType2::facedir);
  EXPECT_EQ(api.registry().resolve("beds:fancy_bed"), "beds:fancy_bed_bottom");
  EXPECT_EQ(api.registry().resolve("beds:bed"), "beds:bed_bottom");
  const auto recipes = testing_world::recipes_of(api, "beds:");
  ASSERT_EQ(recipes.size(), 2u);
  // The recipe gives the alias, which resolves to the lower block.
  EXPECT_EQ(recipes[0].output, "beds:bed");
  EXPECT_EQ(recipes[1].output, "beds:fancy_bed");
}

TEST_F(BedsTest, APlayerPlacesABedAndGetsItBackFromAWall) {
  auto ann = make_player(api, "ann");  // looks toward +z
  ann->inventory.set_stack("main", 0, ItemStack("beds:bed"));
  api.map().set_node({0, -1, 0}, "test:wall");
  api.map().set_node({0, 0, 1}, "test:wall");
  api.world().player_place(ann, {0, -1, 0}, kFoot);
  EXPECT_EQ(ann->wielded_item().to_string(), "beds:bed");
  EXPECT_EQ(name_at(api, kFoot), "air");
  api.map().set_node({0, 0, 1}, "air");
  ASSERT_TRUE(api.world().player_place(ann, {0, -1, 0}, kFoot));
  EXPECT_TRUE(ann->wielded_item().empty());
  EXPECT_EQ(name_at(api, {0, 0, 1}), "beds:bed_top");
  ASSERT_TRUE(api.world().node_dig(kFoot, api.map().get_node(kFoot), ann));
  EXPECT_EQ(name_at(api, {0, 0, 1}), "air");
  // The lower block comes back under its own name, not the alias; the upper block drops nothing.
  EXPECT_EQ(ann->inventory.get_stack("main", 0).to_string(), "beds:bed_bottom");
}

// Two players: one lying at night changes nothing; when the other lies down too the morning comes
// and both stand. Clicking the bed again, dying, respawning and leaving get a player up; the last
// one awake leaving lets the others sleep the night through, and one alone sleeps it through.
TEST_F(BedsTest, TheNightPassesWhenEveryPlayerSleeps) {
  // Joined players are connected, which the count of sleepers goes by.
  auto ann = api.players().join("ann");
  auto bob = api.players().join("bob");
  ASSERT_TRUE(ann && bob);
  place(0, ann);
  // Bob's bed has no upper block, as set_node alone does not complete it; the sleeping logic uses
  // only the clicked position.
  api.map().set_node({2, 0, 0}, "beds:bed_bottom");
  const Node n = api.map().get_node(kFoot);
  const auto& sleeping = api.tables().find<beds::Beds>("beds")->sleeping;
  auto click = [&](const PlayerPtr& p, Pos at = kFoot) {
    bottom().on_rightclick(at, n, p, ItemStack(), PointedThing::node(at, at));
  };
  // Takes the night's part after midnight, below 0.2; the cases further down use 0.9, before
  // midnight.
  api.world().set_time_of_day(0.1);
  click(ann);
  EXPECT_EQ(sleeping.count("ann"), 1u);
  EXPECT_EQ(ann->get_pos(), Vec3(kFoot)) << "placed on the bed";
  EXPECT_DOUBLE_EQ(api.world().time_of_day(), 0.1);
  click(bob, {2, 0, 0});
  EXPECT_DOUBLE_EQ(api.world().time_of_day(), 0.23);
  EXPECT_TRUE(sleeping.empty()) << "both stand";
  // 0.23 is neither below 0.2 nor above 0.805, so the click is ignored.
  click(ann);
  EXPECT_TRUE(sleeping.empty()) << "no sleeping in the morning";

  struct Case {
    const char* what;
    std::function<void()> get_up;
  };
  const Case cases[] = {{"clicks again", [&] { click(ann); }},
                        {"dies", [&] { api.players().die("ann"); }},
                        {"respawns", [&] { api.players().respawn("ann"); }}};
  for (const Case& c : cases) {
    api.world().set_time_of_day(0.9);
    click(ann);
    ASSERT_EQ(sleeping.count("ann"), 1u) << c.what;
    c.get_up();
    EXPECT_TRUE(sleeping.empty()) << c.what;
    // Bob is awake throughout, so an unchanged time shows that ann got up by herself and the map
    // was not emptied by a skipped night.
    EXPECT_DOUBLE_EQ(api.world().time_of_day(), 0.9) << c.what;
  }
  api.players().respawn("ann");
  click(ann);
  // The leave handler passes bob's name to be left out of the count, so ann is the only one
  // counted and the morning comes.
  api.players().leave("bob");
  EXPECT_DOUBLE_EQ(api.world().time_of_day(), 0.23);
  EXPECT_TRUE(sleeping.empty());
  api.world().set_time_of_day(0.9);
  click(ann);  // alone now
  EXPECT_DOUBLE_EQ(api.world().time_of_day(), 0.23);
}

}  // namespace

TEST(BedsConsole, ABedByTheOperatorsConsole) {
  scenario::Scenario s({"default", "beds"});
  // Yaw 180 turns ann toward -z, so the upper block belongs at 0,1,-1, where the second stone
  // stands.
  s.ok({"join ann", "set 0,0,0 t:stone", "set 0,1,-1 t:stone", "give ann beds:fancy_bed", "look ann 180 0"});
  nlohmann::json j = s.run("place ann 0,0,0 0,1,0");
  EXPECT_EQ(j["above"], "air");  // the head end would go into the wall
  EXPECT_EQ(j["wielded"], "beds:fancy_bed_bottom");
  s.ok({"set 0,1,-1 air"});
  j = s.run("place ann 0,0,0 0,1,0");
  EXPECT_EQ(j["above"], "beds:fancy_bed_bottom");
  EXPECT_EQ(s.run("node 0,1,-1")["name"], "beds:fancy_bed_top");
  s.ok({"join bob"});  // awake, so that ann lies on
  s.api().world().set_time_of_day(0.9);
  s.ok({"rightclick ann 0,1,0"});
  EXPECT_EQ(s.api().tables().find<beds::Beds>("beds")->sleeping.count("ann"), 1u);
  EXPECT_EQ(s.run("player ann")["pos"], nlohmann::json({0.0, 1.0, 0.0}));
  s.ok({"respawn ann"});
  EXPECT_TRUE(s.api().tables().find<beds::Beds>("beds")->sleeping.empty());
  EXPECT_EQ(s.run("dig ann 0,1,0")["dug"], true);
  EXPECT_EQ(s.run("node 0,1,-1")["name"], "air");
}

// The upper block cannot be pointed at: not dug, clicked or built against on its own; the bed
// comes back once, from its lower block; a refused placement logs no placing.
TEST(BedsConsole, TheUpperBlockIsNeverPointedAt) {
  scenario::Scenario s({"default", "beds"});
  s.ok({"join ann", "set 0,0,0 t:stone", "set 0,1,-2 t:stone", "give ann beds:bed", "give ann t:stone",
        "look ann 180 0", "place ann 0,0,0 0,1,0"});
  ASSERT_EQ(s.run("node 0,1,-1")["name"], "beds:bed_top");
  nlohmann::json j = s.run("dig ann 0,1,-1");
  EXPECT_EQ(j["dug"], false);
  EXPECT_EQ(j["now"], "beds:bed_top");
  EXPECT_EQ(s.run("rightclick ann 0,1,-1")["handled"], false);
  s.ok({"wield ann 1"});
  // Slot 1 holds the stone, so this tries to build on top of the upper block.
  EXPECT_EQ(s.run("place ann 0,1,-1 0,2,-1")["changed"], false);
  EXPECT_EQ(s.run("node 0,2,-1")["name"], "air");

  EXPECT_EQ(s.run("dig ann 0,1,0")["dug"], true);
  EXPECT_EQ(s.run("node 0,1,-1")["name"], "air");
  j = s.run("inv player:ann main")["lists"]["main"]["items"];
  EXPECT_EQ(j[0], "beds:bed_bottom");
  EXPECT_EQ(j[1], "t:stone");
  // Beds stack to 1, so a second one handed back by the dig would need a slot of its own.
  EXPECT_EQ(j[2], "");

  // The head end would go into the stone at 0,1,-2: the bed is taken back, and no line says placed.
  s.ok({"set 0,1,-1 t:stone", "log", "wield ann 0"});
  j = s.run("place ann 0,0,0 0,1,0");
  EXPECT_EQ(j["changed"], false);
  EXPECT_EQ(j["wielded"], "beds:bed_bottom");
  const nlohmann::json log = s.run("log");
  for (const auto& line : log["lines"])
    EXPECT_EQ(line.get<std::string>().find("places node"), std::string::npos) << line;
}
