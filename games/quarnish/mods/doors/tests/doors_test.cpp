/*
 * Tests doors and trapdoors in a small world that loads the default and doors packages. Most cases
 * share a fixture that lays a wall block as floor, then call the registered callbacks directly and
 * read back node names, facings, metadata and sounds. Others go through the world's own place,
 * right-click and dig calls, to show that the callbacks work together there. The last two drive
 * the same behaviour through console commands and check the JSON replies. Expected facings follow
 * the rule that opening a plain door adds one modulo 4 and closing it takes that back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "engine/world/world.h"
#include "games/quarnish/mods/doors/doors.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"
#include "tests/scenario.h"

using namespace engine;
using testing_world::make_player;
using testing_world::name_at;

namespace {

constexpr double kPi = std::numbers::pi;
// A door placed on top of kFloor fills kLower and kUpper, the two positions most tests inspect.
const Pos kFloor{0, -1, 0}, kLower{0, 0, 0}, kUpper{0, 1, 0};

// Builds a new world for each test, so blocks, sounds and registrations do not carry over from one
// to the next.
struct DoorsTest : ::testing::Test {
  testing_world::TestWorld w{{"default", "doors"}};
  Api& api = *w;
  int clicks = 0;

  DoorsTest() {
    testing_world::load_area(api);
    api.register_node("test:wall", NodeDef());
    NodeDef clicky;
    // Returns a count that no placement could give, so a test can tell that the stack came from
    // this handler. It captures the fixture to count its calls.
    clicky.on_rightclick = [this](Pos, Node, ObjectPtr, ItemStack s, const PointedThing&) -> std::optional<ItemStack> {
      ++clicks;
      s.count = 42;
      return s;
    };
    api.register_node("test:clicky", clicky);
    // Has the door group and nothing else: enough for the hinge test to take it for a neighbouring
    // door, without a real door's callbacks.
    NodeDef doorish;
    doorish.groups = {{"door", 1}};
    api.register_node("test:doorish", doorish);
    api.map().set_node(kFloor, "test:wall");
  }

  // Calls the item's callback directly, so no inventory is involved and the returned stack is the
  // whole result. With the default count of 3, success outside creative mode leaves 2 and a
  // refusal leaves 3.
  std::optional<ItemStack> place(const std::string& door, ObjectPtr placer, Pos under = kFloor, Pos above = kLower,
                                 int count = 3) {
    return api.registry().find_item(door)->on_place(ItemStack(door, count), placer, PointedThing::node(under, above));
  }
  // Looks the node up at the moment of the click. After a toggle the same position holds the other
  // pair, so the next click runs that half's handler.
  void click(Pos p, ObjectPtr who) {
    Node n = api.map().get_node(p);
    api.registry().node(n.content).on_rightclick(p, n, who, ItemStack(), PointedThing::node(p, p));
  }
  int facing(Pos p) { return api.map().get_node(p).param2; }
  // Dereferences without a check, so it is meant for positions where a door half stands.
  const NodeMeta& meta(Pos p) { return *api.map().get_meta(p); }
};

TEST_F(DoorsTest, PlacesPairOneFacingTheNearestLookDirection) {
  // yaw 0 looks toward +z; -pi/2 toward +x; pi toward -z; pi/2 toward -x.
  const std::pair<double, int> cases[] = {{0, 0}, {-kPi / 2, 1}, {kPi, 2}, {kPi / 2, 3}, {1.0, 3}, {-2.5, 2}};
  // The last two yaws lie between the axes. At 1.0 the look direction is about (-0.84, 0.54) in x
  // and z, so -x wins and the facing is 3; at -2.5 it is about (0.60, -0.80), so -z wins and the
  // facing is 2.
  for (auto [yaw, expected] : cases) {
    // The door of the previous round has to go first, or its halves would block the new one.
    api.map().set_node(kLower, "air");
    api.map().set_node(kUpper, "air");
    auto left = place("doors:door_wood", make_player(api, "ann", yaw));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->count, 2) << yaw;
    EXPECT_EQ(name_at(api, kLower), "doors:door_wood_b_1");
    EXPECT_EQ(name_at(api, kUpper), "doors:door_wood_t_1");
    EXPECT_EQ(facing(kLower), expected) << yaw;
    EXPECT_EQ(facing(kUpper), expected) << yaw;
    // An unmirrored door carries no "right" mark at all, not one set to zero. The first operand
    // also covers a position without metadata.
    EXPECT_FALSE(api.map().find_meta(kLower) && api.map().find_meta(kLower)->has("right"));
  }
}

TEST_F(DoorsTest, RefusalsLeaveWorldAndStackUnchanged) {
  struct Case {
    const char* what;
    Pos wall;  // where an obstruction stands (kFloor: none extra)
    bool player;
    bool point_at_node;
  };
  const Case cases[] = {
      {"solid above", kUpper, true, true},
      {"target solid", kLower, true, true},
      {"no placer", kFloor, false, true},
      {"not a node", kFloor, true, false},
  };
  for (const Case& c : cases) {
    api.map().set_node(kLower, "air");
    api.map().set_node(kUpper, "air");
    // For the rows that name kFloor this puts the same floor block down again, which changes
    // nothing.
    api.map().set_node(c.wall, "test:wall");
    PointedThing pt = c.point_at_node ? PointedThing::node(kFloor, kLower) : PointedThing();
    auto left = api.registry().find_item("doors:door_wood")->on_place(
        ItemStack("doors:door_wood", 3), c.player ? make_player(api, "ann") : nullptr, pt);
    ASSERT_TRUE(left) << c.what;
    EXPECT_EQ(left->count, 3) << c.what;
    // Checks the group instead of the name, because in two of the rows a wall stands at one of
    // these positions.
    EXPECT_EQ(api.registry().get_group(name_at(api, kLower), "door"), 0) << c.what;
    EXPECT_EQ(api.registry().get_group(name_at(api, kUpper), "door"), 0) << c.what;
  }
  // A position nothing loads counts as not buildable.
  Pos far{1000, 0, 0};
  // Lies far outside the area the fixture loads, so no block can be set up there; the refusal
  // comes from the position itself.
  auto left = place("doors:door_wood", make_player(api, "ann"), far + Pos{0, -1, 0}, far);
  EXPECT_EQ(left->count, 3);
}

// The block that is pointed at gets the click before any placing is tried, and the door code never
// asks whether the player sneaks. So both rounds return the handler's stack and leave the position
// above empty.
TEST_F(DoorsTest, PointedNodesOwnRightClickTakesOverEvenWhenSneaking) {
  api.map().set_node(kFloor, "test:clicky");
  for (bool sneak : {false, true}) {
    auto ann = make_player(api, "ann");
    ann->controls.sneak = sneak;
    auto left = place("doors:door_wood", ann);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->count, 42);
    EXPECT_EQ(name_at(api, kLower), "air");
  }
  EXPECT_EQ(clicks, 2);
}

TEST_F(DoorsTest, ProtectionAtEitherPositionIsReportedForTheLowerOne) {
  for (Pos protected_pos : {kLower, kUpper}) {
    // Both rounds share one world, so the record is emptied to let each count its own single
    // violation.
    api.world().protection_violations.clear();
    api.world().is_protected = [protected_pos](Pos p, const std::string& name) {
      return p == protected_pos && name == "ann";
    };
    auto left = place("doors:door_wood", make_player(api, "ann"));
    EXPECT_EQ(left->count, 3);
    EXPECT_EQ(name_at(api, kLower), "air");
    ASSERT_EQ(api.world().protection_violations.size(), 1u);
    // Names the lower position in both rounds, also when it is the upper one that is protected.
    EXPECT_EQ(api.world().protection_violations[0], std::make_pair(kLower, std::string("ann")));
  }
}

// Builds its own world instead of using the fixture, since the setting is passed in when the world
// is made. Starting from a single item shows that even the last one is kept.
TEST(DoorsCreative, CreativeModeKeepsTheItem) {
  testing_world::TestWorld w({"default", "doors"}, {{"creative_mode", "true"}});
  testing_world::load_area(*w);
  w->register_node("test:wall", NodeDef());
  w->map().set_node(kFloor, "test:wall");
  auto left = w->registry().find_item("doors:door_glass")->on_place(
      ItemStack("doors:door_glass", 1), make_player(*w, "ann"), PointedThing::node(kFloor, kLower));
  EXPECT_EQ(left->count, 1);
  EXPECT_EQ(name_at(*w, kLower), "doors:door_glass_b_1");
}

TEST_F(DoorsTest, ADoorToThePlacersLeftMakesAMirroredPairTwo) {
  // The placer's left for each facing: -x, +z, +x, -z.
  const std::pair<double, Pos> cases[] = {
      {0, {-1, 0, 0}}, {-kPi / 2, {0, 0, 1}}, {kPi, {1, 0, 0}}, {kPi / 2, {0, 0, -1}}};
  for (auto [yaw, left] : cases) {
    // The second round puts the block on the opposite side, where it must not count, so a check
    // that accepted a neighbour on either side would fail.
    for (bool on_left : {true, false}) {
      // Clears both sides as well as the door, since a block left from the round before would also
      // be seen as a neighbour.
      for (Pos p : {kLower, kUpper, left, left * -1}) api.map().set_node(p, "air");
      api.map().set_node(on_left ? left : left * -1, "test:doorish");
      place("doors:door_wood", make_player(api, "ann", yaw));
      int pair = on_left ? 2 : 1;
      EXPECT_EQ(name_at(api, kLower), "doors:door_wood_b_" + std::to_string(pair)) << yaw;
      EXPECT_EQ(name_at(api, kUpper), "doors:door_wood_t_" + std::to_string(pair)) << yaw;
      // Both halves carry the mark, and reading it from a door without one gives 0.
      EXPECT_EQ(meta(kLower).get_int("right"), on_left ? 1 : 0);
      EXPECT_EQ(meta(kUpper).get_int("right"), on_left ? 1 : 0);
    }
  }
}

TEST_F(DoorsTest, OpeningTurnsAQuarterAndClosingTurnsBack) {
  auto ann = make_player(api, "ann", kPi / 2);  // facing 3
  place("doors:door_wood", ann);
  ASSERT_EQ(facing(kLower), 3);
  // Clicks the upper half first and the lower one next, to show that either half moves both.
  click(kUpper, ann);
  EXPECT_EQ(name_at(api, kLower), "doors:door_wood_b_2");
  EXPECT_EQ(name_at(api, kUpper), "doors:door_wood_t_2");
  // Opening from pair 1 gives (3 + 1) % 4 = 0, which also covers the wrap past 3; closing from
  // pair 2 gives (0 + 3) % 4 = 3.
  EXPECT_EQ(facing(kLower), 0);
  EXPECT_EQ(facing(kUpper), 0);
  click(kLower, ann);
  EXPECT_EQ(name_at(api, kLower), "doors:door_wood_b_1");
  EXPECT_EQ(name_at(api, kUpper), "doors:door_wood_t_1");
  EXPECT_EQ(facing(kLower), 3);

  const auto& sounds = api.world().sounds();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].name, "doors_door_open");
  EXPECT_EQ(sounds[1].name, "doors_door_close");
  EXPECT_DOUBLE_EQ(sounds[0].params.gain, 0.3);
  EXPECT_DOUBLE_EQ(sounds[0].params.max_hear_distance, 10);
  // The sound comes from the half that was clicked: the upper for the first click, the lower for
  // the second.
  EXPECT_EQ(*sounds[0].params.pos, Vec3(kUpper));
  EXPECT_EQ(*sounds[1].params.pos, Vec3(kLower));
}

TEST_F(DoorsTest, AMirroredDoorOpensIntoPairOneKeepingItsMetadata) {
  // Stands to the left of a player facing +z, so the steel door starts as pair 2.
  api.map().set_node({-1, 0, 0}, "test:doorish");
  auto ann = make_player(api, "ann");
  place("doors:door_steel", ann);
  ASSERT_EQ(name_at(api, kLower), "doors:door_steel_b_2");
  click(kLower, ann);
  EXPECT_EQ(name_at(api, kLower), "doors:door_steel_b_1");
  EXPECT_EQ(facing(kLower), 3);  // (0 + 3) mod 4
  // Going from pair 2 to pair 1 would be closing for a plain door; the "right" mark turns it into
  // opening.
  EXPECT_EQ(api.world().sounds().back().name, "doors_door_open");
  // The swap must leave the metadata alone. Losing the owner would shut the owner out, and losing
  // "right" would exchange the two sounds from then on.
  for (Pos p : {kLower, kUpper}) {
    EXPECT_EQ(meta(p).get_int("right"), 1);
    EXPECT_EQ(meta(p).get_string("doors_owner"), "ann");
  }
}

TEST_F(DoorsTest, ALockedDoorOnlyLetsItsOwnerOpenAndDig) {
  auto ann = make_player(api, "ann"), bob = make_player(api, "bob");
  place("doors:door_steel", ann);
  for (Pos p : {kLower, kUpper}) {
    EXPECT_EQ(meta(p).get_string("doors_owner"), "ann");
    EXPECT_EQ(meta(p).get_string("infotext"), "Owned by ann");
  }
  // The null object stands for a click without a player, which has no name and must be refused
  // like a wrong one.
  for (ObjectPtr stranger : {ObjectPtr(bob), ObjectPtr()}) {
    click(kLower, stranger);
    EXPECT_EQ(name_at(api, kLower), "doors:door_steel_b_1");
    // Each half answers from its own metadata, so both are asked.
    for (Pos p : {kLower, kUpper}) {
      const NodeDef& def = api.registry().node(api.map().get_node(p).content);
      EXPECT_FALSE(def.can_dig(p, stranger));
      EXPECT_TRUE(def.can_dig(p, ann));
    }
  }
  click(kLower, ann);
  EXPECT_EQ(name_at(api, kLower), "doors:door_steel_b_2");
  // An unlocked door lets anyone dig and open it.
  api.map().set_node({5, -1, 0}, "test:wall");
  // Placed away from the steel door, on a floor block of its own, so the two cannot affect each
  // other.
  place("doors:door_wood", ann, {5, -1, 0}, {5, 0, 0});
  EXPECT_TRUE(api.registry().find_node("doors:door_wood_b_1")->can_dig({5, 0, 0}, bob));
  click({5, 0, 0}, bob);
  EXPECT_EQ(name_at(api, {5, 0, 0}), "doors:door_wood_b_2");
}

TEST_F(DoorsTest, AMissingOrForeignPartnerChangesNothing) {
  auto ann = make_player(api, "ann");
  place("doors:door_wood", ann);
  // Two ways to break a door: the partner is gone, or it is a half of the same door in the other
  // state. The second shows that the exact pair is compared, not just the door's name.
  api.map().set_node(kUpper, "air");
  click(kLower, ann);
  EXPECT_EQ(name_at(api, kLower), "doors:door_wood_b_1");
  api.map().set_node(kUpper, "doors:door_wood_t_2");  // a half of the other pair
  click(kLower, ann);
  EXPECT_EQ(name_at(api, kLower), "doors:door_wood_b_1");
  // No sound was recorded, so both clicks ended before any swap.
  EXPECT_TRUE(api.world().sounds().empty());
}

TEST_F(DoorsTest, HalvesCarryTheRecordsLooksAndDrops) {
  const NodeDef* b1 = api.registry().find_node("doors:door_glass_b_1");
  const NodeDef* t2 = api.registry().find_node("doors:door_glass_t_2");
  ASSERT_TRUE(b1 && t2);
  // Indices 4 and 5 are the two faces. Pair 1 has the plain image first and pair 2 the flipped
  // one, which is why b1 and t2 show opposite orders.
  EXPECT_EQ(b1->tiles[4].name, "doors_glass_b.png");
  EXPECT_EQ(b1->tiles[5].name, "doors_glass_b.png^[transformfx");
  EXPECT_EQ(t2->tiles[0].name, "doors_glass_side.png");
  EXPECT_EQ(t2->tiles[4].name, "doors_glass_a.png^[transformfx");
  EXPECT_EQ(t2->tiles[5].name, "doors_glass_a.png");
  EXPECT_TRUE(b1->sunlight_propagates);
  // The thickness works out as -0.5 + 1.5 / 16 = -0.40625.
  EXPECT_EQ(b1->node_box.fixed.at(0), (Box{-0.5, -0.5, -0.5, 0.5, 0.5, -0.40625}));
  EXPECT_EQ(get_group(b1->groups, "not_in_creative_inventory"), 1);
  EXPECT_EQ(b1->drop.item, "doors:door_glass");
  // The upper half drops nothing, so a door dug as a whole gives one item and not two.
  EXPECT_EQ(t2->drop.kind, Drops::Kind::none);
  const ItemDef* item = api.registry().find_item("doors:door_glass");
  EXPECT_EQ(item->kind, ItemKind::craft);
  // The group that hides the halves from the creative inventory must not reach the item, which
  // players are meant to find there.
  EXPECT_TRUE(item->groups.empty());

  // The given record gets the defaults filled in.
  doors::DoorDef def;
  // Passes an empty record, so what is read from it afterwards was filled in by the call.
  api.tables().find<doors::Doors>("doors")->register_door("test:door", def);
  EXPECT_EQ(def.sound_open_door, "doors_door_open");
  EXPECT_EQ(def.groups.at("not_in_creative_inventory"), 1);
  EXPECT_EQ(def.selection_box_top->size(), 1u);
}

TEST_F(DoorsTest, RecipesInRegistrationOrder) {
  const auto all = testing_world::recipes_of(api, "doors:");
  std::vector<std::string> outputs;
  for (const CraftDef& c : all) outputs.push_back(c.output);
  EXPECT_EQ(outputs, (std::vector<std::string>{"doors:door_wood", "doors:door_steel", "doors:door_glass",
                                               "doors:door_obsidian_glass", "doors:trapdoor 2"}));
  // Three equal rows of two ingots. Index 1 is the steel door, second in the order checked above.
  EXPECT_EQ(all[1].recipe,
            (std::vector<std::vector<std::string>>(3, {"default:steel_ingot", "default:steel_ingot"})));
  // The empty row is part of the stored recipe and is not trimmed.
  EXPECT_EQ(all[4].recipe[2], (std::vector<std::string>{"", "", ""}));
}

TEST_F(DoorsTest, TrapdoorTogglesForAnyoneKeepingItsFacing) {
  // The light in the first parameter is the light engine's; the facing must survive the toggle.
  Pos p{2, 0, 0};
  // Sets the block directly with facing 2, a value other than the default, so a toggle that
  // dropped the facing would show.
  api.map().set_node(p, "doors:trapdoor", 2);
  // A trapdoor has no owner, so a click without a player works too.
  click(p, nullptr);
  EXPECT_EQ(name_at(api, p), "doors:trapdoor_open");
  EXPECT_EQ(api.map().get_node(p).param2, 2);
  click(p, make_player(api, "bob"));
  EXPECT_EQ(name_at(api, p), "doors:trapdoor");
  EXPECT_EQ(api.map().get_node(p).param2, 2);
  ASSERT_EQ(api.world().sounds().size(), 2u);
  EXPECT_EQ(api.world().sounds()[0].name, "doors_door_open");
  EXPECT_EQ(api.world().sounds()[1].name, "doors_door_close");
  EXPECT_DOUBLE_EQ(api.world().sounds()[1].params.gain, 0.3);

  const NodeDef* open = api.registry().find_node("doors:trapdoor_open");
  const NodeDef* closed = api.registry().find_node("doors:trapdoor");
  EXPECT_EQ(open->drop.item, "doors:trapdoor");
  EXPECT_EQ(get_group(open->groups, "not_in_creative_inventory"), 1);
  EXPECT_EQ(get_group(closed->groups, "not_in_creative_inventory"), 0);
  EXPECT_EQ(closed->tiles[0].name, "doors_trapdoor.png");
  EXPECT_EQ(open->tiles[4].name, "doors_trapdoor.png");
  // Open, the plate stands upright at the +z side, 0.1 thick.
  EXPECT_EQ(open->node_box.fixed.at(0), (Box{-0.5, -0.5, 0.4, 0.5, 0.5, 0.5}));
  // The open form comes first in the registration order.
  const auto& order = api.registry().items_in_order();
  EXPECT_LT(std::find(order.begin(), order.end(), "doors:trapdoor_open"),
            std::find(order.begin(), order.end(), "doors:trapdoor"));
}

// Unlike a door, a trapdoor record with unset sounds gets no defaults: the toggle works and
// nothing is played.
TEST_F(DoorsTest, TrapdoorWithoutSoundsTogglesSilently) {
  doors::TrapdoorDef quiet;
  api.tables().find<doors::Doors>("doors")->register_trapdoor("test:hatch", quiet);
  api.map().set_node({3, 0, 0}, "test:hatch");
  click({3, 0, 0}, nullptr);
  EXPECT_EQ(name_at(api, {3, 0, 0}), "test:hatch_open");
  EXPECT_TRUE(api.world().sounds().empty());
}

TEST_F(DoorsTest, APlayerPlacesOpensAndDigsADoorAsOneThing) {
  auto ann = make_player(api, "ann");
  ann->inventory.set_stack("main", 0, ItemStack("doors:door_wood", 2));
  // Goes through the world, so the inventory is involved here: of the two doors held, one is left
  // after placing.
  ASSERT_TRUE(api.world().player_place(ann, kFloor, kLower));
  EXPECT_EQ(ann->wielded_item().count, 1);
  EXPECT_EQ(name_at(api, kUpper), "doors:door_wood_t_1");
  // Throws the remaining door away, so the one found at the end can only come from digging.
  ann->set_wielded_item(ItemStack());
  ASSERT_TRUE(api.world().player_rightclick(ann, kUpper));
  EXPECT_EQ(name_at(api, kLower), "doors:door_wood_b_2");
  // Digging the upper half yields one door and takes the lower half with it.
  ASSERT_TRUE(api.world().node_dig(kUpper, api.map().get_node(kUpper), ann));
  EXPECT_EQ(name_at(api, kLower), "air");
  EXPECT_EQ(name_at(api, kUpper), "air");
  EXPECT_TRUE(ann->inventory.contains_item("main", ItemStack("doors:door_wood", 1)));
  // Guards against both halves dropping an item.
  EXPECT_FALSE(ann->inventory.contains_item("main", ItemStack("doors:door_wood", 2)));
}

TEST_F(DoorsTest, AStrangerCannotDigALockedDoor) {
  auto ann = make_player(api, "ann"), bob = make_player(api, "bob");
  place("doors:door_steel", ann);
  // Uses the world's dig call, which has to respect the half's can_dig; the other locked-door test
  // calls that callback directly.
  EXPECT_FALSE(api.world().node_dig(kLower, api.map().get_node(kLower), bob));
  EXPECT_EQ(name_at(api, kLower), "doors:door_steel_b_1");
  EXPECT_EQ(name_at(api, kUpper), "doors:door_steel_t_1");
}

// The open form drops the closed item, so the inventory does not end up with an item for the open
// state.
TEST_F(DoorsTest, AnOpenTrapdoorDigsAsTheClosedOne) {
  auto ann = make_player(api, "ann");
  api.map().set_node({2, 0, 0}, "doors:trapdoor_open");
  ASSERT_TRUE(api.world().node_dig({2, 0, 0}, api.map().get_node({2, 0, 0}), ann));
  EXPECT_TRUE(ann->inventory.contains_item("main", ItemStack("doors:trapdoor")));
  EXPECT_FALSE(ann->inventory.contains_item("main", ItemStack("doors:trapdoor_open")));
}

}  // namespace

TEST(DoorsConsole, ALockedDoorByTheOperatorsConsole) {
  scenario::Scenario s({"default", "doors"});
  // A yaw of 90 degrees looks toward -x, which is facing 3. The stone fills height 0, so the
  // halves stand at heights 1 and 2.
  s.ok({"join ann", "join bob", "set 0,0,0 t:stone", "give ann doors:door_steel", "look ann 90 0"});
  nlohmann::json j = s.run("place ann 0,0,0 0,1,0");
  EXPECT_EQ(j["above"], "doors:door_steel_b_1");
  // The only door in hand was used up.
  EXPECT_EQ(j["wielded"], "");
  EXPECT_EQ(s.run("node 0,2,0")["param2"], 3);  // looking toward -x
  EXPECT_EQ(s.run("meta 0,2,0")["fields"]["infotext"], "Owned by ann");

  // Bob's click and dig both fail, so the name is unchanged; his click must not add a sound to the
  // list checked below either.
  s.ok({"rightclick bob 0,1,0"});
  EXPECT_EQ(s.run("node 0,1,0")["name"], "doors:door_steel_b_1");
  EXPECT_EQ(s.run("dig bob 0,2,0")["dug"], false);
  s.ok({"rightclick ann 0,2,0"});
  nlohmann::json n = s.run("node 0,1,0");
  EXPECT_EQ(n["name"], "doors:door_steel_b_2");
  // Opening turned the facing from 3 to (3 + 1) % 4 = 0.
  EXPECT_EQ(n["param2"], 0);
  nlohmann::json sounds = s.run("sounds")["sounds"];
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["name"], "doors_door_open");
  EXPECT_EQ(sounds[0]["gain"], 0.3);
  EXPECT_EQ(sounds[0]["max_hear_distance"], 10);
}

// A door item used on either chest opens the chest and places no door, sneaking or not.
TEST(DoorsConsole, ADoorItemOnAChestOpensTheChest) {
  scenario::Scenario s({"default", "doors"});
  s.ok({"join ann", "set 0,0,0 t:stone", "set 3,0,0 t:stone", "give ann default:chest",
        "give ann default:chest_locked"});
  // Both chests are placed before the door is given, so the door lands in the emptied first slot,
  // which is then wielded.
  s.ok({"place ann 0,0,0 0,1,0", "wield ann 1", "place ann 3,0,0 3,1,0", "give ann doors:door_wood",
        "wield ann 0"});
  for (const char* sneak : {"sneak=0", "sneak=1"}) {
    s.ok({std::string("control ann ") + sneak});
    // Points at the side of the plain chest, with free space next to it, so a door could stand
    // there if the chest did not take the click.
    nlohmann::json j = s.run("place ann 0,1,0 1,1,0");
    EXPECT_EQ(j["changed"], false) << sneak;
    EXPECT_EQ(j["form"], "nodemeta:0,1,0") << sneak;
    EXPECT_EQ(j["above"], "air") << sneak;
    EXPECT_EQ(j["wielded"], "doors:door_wood") << sneak;
    j = s.run("place ann 3,1,0 4,1,0");
    // The locked chest shows a form under its own name, while the plain one shows the form tied to
    // its position; the door item has to give way to both.
    EXPECT_EQ(j["form"], "default:chest_locked") << sneak;
    EXPECT_EQ(j["above"], "air") << sneak;
  }
}
