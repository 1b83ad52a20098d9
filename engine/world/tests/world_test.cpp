/*
 * Each test builds a fresh world through Scenario, registers the extra nodes, tools and actions it
 * needs, arranges nodes with put, then acts through World and reads back nodes, inventories,
 * entities or recorded calls. Time moves only when a test calls step, and a step without arguments
 * is 0.1 s, so step counts stand for exact times. Callbacks write into locals captured by
 * reference, which therefore have to outlive the world's use of them. Where chance matters, a
 * ScopedRandom holding scripted numbers replaces the shared random source for the length of its
 * scope.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/entities/entities.h"
#include "engine/map/storage.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/scenario.h"

using namespace engine;
using scenario::Scenario;

namespace {

// The lookup result is dereferenced unchecked, so the name must already be registered when this is
// called.
content_t id(Api& api, const char* name) { return *api.registry().content_id(name); }

// Generates the spot before writing, so that the node goes into a generated block. A failed ASSERT
// here leaves this helper but not the calling test, which runs on with the failure recorded.
void put(Api& api, Pos p, const char* name, uint8_t param2 = 0) {
  api.mapgen().ensure_generated(p, p);
  ASSERT_TRUE(api.map().set_node(p, Node(id(api, name), 0, param2))) << name;
}

std::string at(Api& api, Pos p) { return api.registry().node_name(api.map().get_node(p).content); }

// EXPECT is used because gtest's ASSERT macros need a function returning void; after a refused
// join the test goes on with a null player.
PlayerPtr joined(Api& api, const std::string& name = "ann") {
  PlayerPtr p = api.players().join(name);
  EXPECT_TRUE(p);
  return p;
}

// Copies the loaded blocks into a store of their own, as a restart would find them.
std::unique_ptr<MapStorage> stored_copy(Api& api) {
  auto store = std::make_unique<MemoryStorage>();
  std::vector<std::pair<Pos, std::string>> batch;
  // Blocks held in memory are the ones copied, as serialized text. The store shares nothing with
  // the live map, so it can outlast the world it came from.
  api.map().for_each_loaded_block([&](MapBlock& b) { batch.emplace_back(b.bpos, serialize_block(b, api.registry())); });
  store->save(batch);
  return store;
}

}  // namespace

// Covers the order of calls due at different times, at the same time, and arranged from within
// another call.
TEST(WorldStep, DelayedCallsRunByDueTimeThenArrangementOrder) {
  Scenario s;
  World& w = s.api().world();
  std::vector<std::string> order;
  // Arranged before the first step, as a package does while loading.
  w.after(0.5, [&] { order.push_back("a"); });
  w.after(0.2, [&] {
    order.push_back("b");
    w.after(0, [&] { order.push_back("b0"); });  // waits for the next step
    w.after(0.3, [&] { order.push_back("b3"); });  // due at 0.2 + 0.3, with "a" and "c"
  });
  w.after(0.5, [&] { order.push_back("c"); });
  w.after(0, [&] { order.push_back("zero"); });
  w.step();
  EXPECT_EQ(order, (std::vector<std::string>{"zero"}));
  w.step();
  EXPECT_EQ(order, (std::vector<std::string>{"zero", "b"}));
  for (int i = 0; i < 3; ++i) w.step();
  // b0 ran in the third step, the one after b arranged it. The fifth step reaches 0.5 s, where
  // three calls are due together: a and c were arranged before the first step and b3 during the
  // second, so b3 comes last.
  EXPECT_EQ(order, (std::vector<std::string>{"zero", "b", "b0", "a", "c", "b3"}));
  EXPECT_EQ(w.pending_calls(), 0u);
}

// Guards the precision of the step time. In single precision ten steps of 0.1 add up to slightly
// more than 1, and over_at would become 10 instead of 11.
TEST(WorldStep, GlobalStepsGetEachStepTimeSummedInDoubles) {
  Scenario s;
  World& w = s.api().world();
  double sum = 0;
  int over_at = 0, steps = 0;
  std::vector<std::string> order;
  w.register_globalstep([&](double dt) {
    order.push_back("first");
    sum += dt;
    ++steps;
    // Testing over_at for zero keeps the first step that passes 1; steps was already raised, so
    // the number counts from 1.
    if (sum > 1 && !over_at) over_at = steps;
  });
  w.register_globalstep([&](double) { order.push_back("second"); });
  for (int i = 0; i < 12; ++i) w.step();
  EXPECT_EQ(over_at, 11);  // ten steps of 0.1 make 0.9999999999999999
  EXPECT_EQ(order[0], "first");
  EXPECT_EQ(order[1], "second");
  EXPECT_DOUBLE_EQ(w.game_time(), 1.2);
}

// Two actions on the same three nodes: one with chance 3, which draws a number for each node, and
// one with chance 1, which must run without drawing.
TEST(Abm, IntervalAndChanceDrawFromTheSharedSource) {
  Scenario s;
  Api& api = s.api();
  for (int x = 1; x <= 3; ++x) put(api, {x, 1, 1}, "t:grass");
  std::vector<int> ran;
  int always = 0;
  AbmDef def;
  def.nodenames = {"t:grass"};
  def.interval = 1;
  def.chance = 3;
  def.action = [&](Pos p, Node, int, int) { ran.push_back(p.x); };
  api.world().register_abm(def);
  // The same def is changed and registered again; the first action must keep its own chance and
  // callback, which the separate results below confirm.
  def.chance = 1;
  def.action = [&](Pos, Node, int, int) { ++always; };
  api.world().register_abm(def);
  auto scripted = std::make_unique<ScriptedRandom>(std::vector<double>{1, 2, 1});
  // The owning pointer moves into the scope on the next line, so a raw one is kept for reading the
  // draw counts.
  ScriptedRandom* r = scripted.get();
  ScopedRandom scope(std::move(scripted));
  for (int i = 0; i < 9; ++i) api.world().step();
  EXPECT_TRUE(ran.empty());
  api.world().step();  // 1 s: one run each; draws only for the chance-3 action
  // A node runs when its draw is 1. The script 1, 2, 1 goes to x = 1, 2, 3 in that order, so x = 2
  // is passed over.
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_EQ(always, 3);
  EXPECT_EQ(r->draws(), 3);
  EXPECT_EQ(r->extra_draws(), 0);
  // The chance-3 action comes due again here with the script used up, which is why ran and the
  // draw counts are checked before this loop and not after it.
  for (int i = 0; i < 10; ++i) api.world().step();
  EXPECT_EQ(always, 6);  // one run per second
}

// An action should skip blocks without its nodes, and a neighbour name nobody registered should
// neither fail nor match.
TEST(Abm, VisitsOnlyBlocksHoldingItsNodesAndAcceptsUnknownNeighbourNames) {
  Scenario s;
  Api& api = s.api();
  NodeDef wet;
  wet.groups = {{"wet", 1}};
  api.register_node("t:wet", wet);
  api.mapgen().ensure_generated({0, 0, 0}, {47, 15, 15});  // three blocks along x
  put(api, {20, 5, 5}, "t:grass");
  put(api, {21, 5, 5}, "t:grass");
  put(api, {20, 6, 5}, "t:wet");
  std::vector<Pos> ran;
  AbmDef def;
  def.nodenames = {"group:snappy"};
  def.neighbors = {"nothing:registers_this", "group:wet"};
  def.interval = 0.5;
  def.chance = 1;
  def.action = [&](Pos p, Node, int, int) { ran.push_back(p); };
  api.world().register_abm(def);
  for (int i = 0; i < 5; ++i) api.world().step();
  // Both grass nodes have x from 16 to 31 and so share block (1,0,0); the other generated blocks
  // hold no match and are not scanned. The count is that of the fifth step, when the 0.5 s
  // interval comes due.
  EXPECT_EQ(api.world().last_step().abm_blocks_scanned, 1);
  EXPECT_EQ(ran, (std::vector<Pos>{{20, 5, 5}, {21, 5, 5}}));  // (21,5,5) touches the wet node diagonally

  // With the unknown name as the sole neighbour, the action must not run at all: a list that
  // resolves to nothing is still a condition, not the same as having no neighbour list.
  AbmDef none = def;
  none.neighbors = {"nothing:registers_this"};
  int count = 0;
  none.action = [&](Pos, Node, int, int) { ++count; };
  api.world().register_abm(none);
  for (int i = 0; i < 5; ++i) api.world().step();
  EXPECT_EQ(count, 0);
}

// The callback returns repeat, captured by reference, so the test can switch a timer from
// repeating to single use while it runs.
TEST(NodeTimer, ExpiresRepeatsRestartsFromFullAndStops) {
  Scenario s;
  Api& api = s.api();
  std::vector<double> fired;
  bool repeat = true;
  NodeDef clock;
  clock.on_timer = [&](Pos, double elapsed) {
    fired.push_back(elapsed);
    return repeat;
  };
  api.register_node("t:clock", clock);
  Pos p{3, 3, 3};
  put(api, p, "t:clock");
  World& w = api.world();
  w.start_timer(p, 1.0);
  for (int i = 0; i < 9; ++i) w.step();
  EXPECT_TRUE(fired.empty());
  w.step();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_NEAR(fired[0], 1.0, 1e-9);
  EXPECT_TRUE(w.timer_started(p));  // true from on_timer: again with the same timeout
  for (int i = 0; i < 5; ++i) w.step();
  // Half of the repeated second has passed by now. If the restart kept that progress, the timer
  // would fire five steps into the next loop instead of after ten.
  w.start_timer(p, 1.0);  // a running timer starts again from the full time
  for (int i = 0; i < 9; ++i) w.step();
  EXPECT_EQ(fired.size(), 1u);
  w.step();
  EXPECT_EQ(fired.size(), 2u);
  w.stop_timer(p);
  // Two seconds are twice the timeout, so a timer that was still running would show up here.
  for (int i = 0; i < 20; ++i) w.step();
  EXPECT_EQ(fired.size(), 2u);
  repeat = false;
  w.start_timer(p, 0.3);
  for (int i = 0; i < 3; ++i) w.step();
  EXPECT_EQ(fired.size(), 3u);
  EXPECT_FALSE(w.timer_started(p));
}

// The timer has to keep its elapsed time as well as its timeout. It runs 0.5 s of 2.0 s in the
// first world, which leaves 1.5 s, or 15 steps, for the second: nothing after 14, one call on the
// next.
TEST(NodeTimer, KeptWithTheMapAcrossARestart) {
  Pos p{1, 2, 3};
  std::unique_ptr<MapStorage> store;
  {
    Scenario a;
    NodeDef clock;
    clock.on_timer = [](Pos, double) { return false; };
    a.api().register_node("t:clock", clock);
    put(a.api(), p, "t:clock");
    a.api().world().start_timer(p, 2.0);
    for (int i = 0; i < 5; ++i) a.api().world().step();
    store = stored_copy(a.api());
  }
  Scenario b;
  int fired = 0;
  NodeDef clock;
  clock.on_timer = [&](Pos, double) { return ++fired, false; };
  // The second world has its own registry, so the node and its callback are registered again
  // before the stored block is read.
  b.api().register_node("t:clock", clock);
  b.api().map().set_storage(std::move(store));
  ASSERT_EQ(at(b.api(), p), "t:clock");  // loads the block
  for (int i = 0; i < 14; ++i) b.api().world().step();
  EXPECT_EQ(fired, 0);
  b.api().world().step();
  EXPECT_EQ(fired, 1);
}

// Wear depends on how far the node's level lies below the tool's highest. At equal level the pick
// lasts its 200 uses; each level below multiplies that by three.
TEST(Dig, ToolOfNUsesBreaksAfterExactlyNDigsAtItsLevel) {
  Scenario s;
  Api& api = s.api();
  ItemDef pick;
  ToolCaps caps;
  caps.groupcaps["cracky"] = {{{3, 0.25}}, 200, 1};  // faster than the hand, which would dig otherwise
  pick.tool_capabilities = caps;
  api.register_tool("t:pick", pick);
  NodeDef hard;
  hard.groups = {{"cracky", 3}, {"level", 1}};
  api.register_node("t:hard", hard);
  PlayerPtr p = joined(api);
  Pos at_{0, 0, 0};
  auto dig_with_pick = [&](const char* node) {
    // Every dig removes the node, so it is set again first.
    put(api, at_, node);
    return api.world().player_dig(p, at_);
  };
  p->set_wielded_item(ItemStack("t:pick"));
  for (int i = 1; i <= 199; ++i) ASSERT_TRUE(dig_with_pick("t:hard")) << i;
  EXPECT_EQ(p->wielded_item().name, "t:pick");
  EXPECT_TRUE(dig_with_pick("t:hard"));
  EXPECT_TRUE(p->wielded_item().empty());  // the 200th dig broke it

  // One level below the tool's highest, it lasts three times as long.
  p->set_wielded_item(ItemStack("t:pick"));
  EXPECT_TRUE(dig_with_pick("t:stone"));
  // The pick's highest level is 1 and the stone's is 0, so the uses are 200 * 3 = 600 and one dig
  // adds the wear of a 600-use tool.
  EXPECT_EQ(p->wielded_item().wear, wear_per_use(600));
}

// Follows the drops of a dig from the table to the inventory, to an item entity when there is no
// room, and to a handler that replaces both.
TEST(Dig, DropTablesHandlersMetadataAndOverflow) {
  Scenario s;
  Api& api = s.api();
  NodeDef leafy;
  leafy.groups = {{"snappy", 3}};
  // At most one entry may drop. The first comes up when a draw out of 20 gives 1; the second, with
  // 0, needs no luck and serves as the fallback.
  leafy.drop = Drops::of_table(1, {{{"t:sapling"}, 20}, {{"t:leafy"}, 0}});
  std::vector<std::string> calls;
  leafy.after_dig_node = [&](Pos, Node old, const NodeMeta* meta, ObjectPtr digger) {
    calls.push_back("after " + api.registry().node_name(old.content) + " " + (meta ? meta->get_string("k") : "-") +
                    " " + player_name_of(digger));
  };
  api.register_node("t:leafy", leafy);
  ItemDef sapling;
  api.register_craftitem("t:sapling", sapling);
  api.world().register_on_dignode([&](Pos, Node, ObjectPtr) { calls.push_back("global 1"); });
  api.world().register_on_dignode([&](Pos, Node, ObjectPtr) { calls.push_back("global 2"); });
  PlayerPtr p = joined(api);
  Pos q{0, 0, 0};
  {
    ScopedRandom r(std::make_unique<ScriptedRandom>(std::vector<double>{1}));
    put(api, q, "t:leafy");
    api.map().get_meta(q)->set_string("k", "v");
    ASSERT_TRUE(api.world().player_dig(p, q));
  }
  EXPECT_EQ(at(api, q), "air");
  EXPECT_EQ(p->inventory.get_stack("main", 0).to_string(), "t:sapling");  // the first entry ends the table
  // The node's own callback comes before the global ones, which run in the order registered. It
  // still receives the metadata, k = v, although the node is already gone from the map.
  EXPECT_EQ(calls, (std::vector<std::string>{"after t:leafy v ann", "global 1", "global 2"}));
  {
    // 7 is not 1, so the sapling entry misses and the table falls through to the leaves.
    ScopedRandom r(std::make_unique<ScriptedRandom>(std::vector<double>{7}));
    put(api, q, "t:leafy");
    ASSERT_TRUE(api.world().player_dig(p, q));
  }
  EXPECT_EQ(p->inventory.get_stack("main", 1).to_string(), "t:leafy");

  // A full main list: what does not fit is dropped as an item entity at the node.
  for (int i = 0; i < p->inventory.get_size("main"); ++i) p->inventory.set_stack("main", i, ItemStack("t:dirt", 99));
  put(api, q, "t:stone");
  ASSERT_TRUE(api.world().player_dig(p, q));
  auto items = api.entities().active();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->item.to_string(), "t:stone");

  // A package may take the drops over; may-be-dug can refuse.
  std::vector<ItemStack> handled;
  api.world().handle_node_drops = [&](Pos, const std::vector<ItemStack>& d, ObjectPtr) { handled = d; };
  put(api, q, "t:dirt");
  ASSERT_TRUE(api.world().player_dig(p, q));
  EXPECT_EQ(handled.size(), 1u);
  // A refusal must make player_dig return false and leave the node standing, as the two checks
  // below require.
  api.override_node("t:dirt", [](NodeDef& d) { d.can_dig = [](Pos, ObjectPtr) { return false; }; });
  put(api, q, "t:dirt");
  EXPECT_FALSE(api.world().player_dig(p, q));
  EXPECT_EQ(at(api, q), "t:dirt");
}

TEST(Place, FacingMountingBuildableToRightClickAndHandlers) {
  Scenario s;
  Api& api = s.api();
  PlayerPtr p = joined(api);
  World& w = api.world();
  put(api, {0, 0, 0}, "t:stone");
  struct Case {
    double yaw_deg;
    int facedir;
  } facings[] = {{0, 0}, {90, 3}, {180, 2}, {270, 1}};
  // The yaw is in radians and turns the opposite way to facedir, so 90 degrees gives 3 and 270
  // gives 1. The placed box is removed each round to free the cell for the next one.
  for (const Case& c : facings) {
    p->yaw = c.yaw_deg * 3.14159265358979 / 180;
    p->set_wielded_item(ItemStack("t:box"));
    ASSERT_TRUE(w.player_place(p, {0, 0, 0}, {0, 1, 0}));
    EXPECT_EQ(api.map().get_node({0, 1, 0}).param2, c.facedir) << c.yaw_deg;
    EXPECT_TRUE(p->wielded_item().empty());
    api.map().remove_node({0, 1, 0});
  }
  // Wall mounting from the pointed face: against the +x wall, and on the floor.
  put(api, {1, 1, 0}, "t:stone");
  p->set_wielded_item(ItemStack("t:torch", 2));
  ASSERT_TRUE(w.player_place(p, {1, 1, 0}, {0, 1, 0}));
  // The value records the direction from the torch to its support: +x is 2 here, and straight down
  // is 1 for the floor torch below.
  EXPECT_EQ(api.map().get_node({0, 1, 0}).param2, 2);
  put(api, {3, 0, 3}, "t:stone");
  ASSERT_TRUE(w.player_place(p, {3, 0, 3}, {3, 1, 3}));
  EXPECT_EQ(api.map().get_node({3, 1, 3}).param2, 1);

  // Pointing at a buildable-to node replaces it; a solid cell in front refuses.
  put(api, {2, 1, 0}, "t:grass");
  p->set_wielded_item(ItemStack("t:dirt", 3));
  // The grass gives way, so the dirt goes into the pointed cell (2,1,0) and not into the cell
  // above it.
  ASSERT_TRUE(w.player_place(p, {2, 1, 0}, {2, 2, 0}));
  EXPECT_EQ(at(api, {2, 1, 0}), "t:dirt");
  EXPECT_EQ(at(api, {2, 2, 0}), "air");
  put(api, {3, 1, 0}, "t:stone");
  // The pointed cell now holds dirt and the one in front holds stone, so neither can take the
  // node. A refused placement costs nothing: the count stays at 3 - 1 = 2.
  EXPECT_FALSE(w.player_place(p, {2, 1, 0}, {3, 1, 0}));
  EXPECT_EQ(p->wielded_item().count, 2);

  // A node with its own right-click takes over unless the player sneaks.
  int clicks = 0;
  NodeDef button;
  button.on_rightclick = [&](Pos, Node, ObjectPtr, ItemStack st, const PointedThing&) -> std::optional<ItemStack> {
    ++clicks;
    return st;
  };
  api.register_node("t:button", button);
  put(api, {5, 0, 0}, "t:button");
  w.player_place(p, {5, 0, 0}, {5, 1, 0});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(at(api, {5, 1, 0}), "air");
  p->controls.sneak = true;
  ASSERT_TRUE(w.player_place(p, {5, 0, 0}, {5, 1, 0}));
  EXPECT_EQ(at(api, {5, 1, 0}), "t:dirt");
  p->controls.sneak = false;

  // after_place_node or a global handler answering true keeps the item; handlers run in order.
  std::vector<std::string> order;
  w.register_on_placenode([&](Pos, Node, ObjectPtr, Node, const ItemStack&, const PointedThing&) {
    order.push_back("h1");
    return false;
  });
  w.register_on_placenode([&](Pos, Node n, ObjectPtr, Node, const ItemStack&, const PointedThing&) {
    order.push_back("h2");
    // True for sand alone, so the stack of 5 stays whole. The false from h1 does not keep h2 from
    // being asked.
    return n.content == id(api, "t:sand");
  });
  p->set_wielded_item(ItemStack("t:sand", 5));
  ASSERT_TRUE(w.player_place(p, {5, 1, 0}, {5, 2, 0}));
  EXPECT_EQ(p->wielded_item().count, 5);
  EXPECT_EQ(order, (std::vector<std::string>{"h1", "h2"}));

  // Protection refuses and is reported.
  w.is_protected = [](Pos q, const std::string& name) { return q.y == 5 && name == "ann"; };
  put(api, {9, 4, 9}, "t:stone");
  p->set_wielded_item(ItemStack("t:dirt"));
  EXPECT_FALSE(w.player_place(p, {9, 4, 9}, {9, 5, 9}));
  ASSERT_EQ(w.protection_violations.size(), 1u);
  EXPECT_EQ(w.protection_violations[0], (std::pair<Pos, std::string>{{9, 5, 9}, "ann"}));
}

// The stack is passed in and the remainder returned, so the player need not hold the trunk.
TEST(Place, RotateAndPlaceTurnsTheAxisToThePointedFace) {
  Scenario s;
  Api& api = s.api();
  NodeDef trunk;
  trunk.paramtype2 = ParamType2::facedir;
  api.register_node("t:trunk", trunk);
  PlayerPtr p = joined(api);
  put(api, {0, 0, 0}, "t:stone");
  put(api, {0, 5, 0}, "t:stone");
  struct Case {
    Pos under, above;
    int param2;
  } cases[] = {
      {{0, 0, 0}, {0, 1, 0}, 0},    // floor: upright
      {{0, 0, 0}, {1, 0, 0}, 9},    // wall, looking toward +z
      {{0, 5, 0}, {0, 4, 0}, 20},   // ceiling: upside down
  };
  for (const Case& c : cases) {
    // Clears the target cell first, whatever generation or an earlier case left there.
    api.map().remove_node(c.above);
    ItemStack left = api.world().rotate_and_place(ItemStack("t:trunk", 2), p, PointedThing::node(c.under, c.above));
    EXPECT_EQ(left.count, 1);
    EXPECT_EQ(at(api, c.above), "t:trunk");
    EXPECT_EQ(api.map().get_node(c.above).param2, c.param2);
  }
}

// No step is taken between the digs and the checks, so falling and detaching must be finished when
// player_dig returns.
TEST(FallingAndAttached, SandFallsOntoTheFirstSolidNodeAndTorchesDropWithTheirWall) {
  Scenario s;
  Api& api = s.api();
  PlayerPtr p = joined(api);
  put(api, {0, 0, 0}, "t:stone");
  put(api, {0, 1, 0}, "t:dirt");
  put(api, {0, 2, 0}, "t:sand");
  put(api, {0, 3, 0}, "t:sand");
  ASSERT_TRUE(api.world().player_dig(p, {0, 1, 0}));
  // The column closes up by one: sand from y = 2 and 3 ends at 1 and 2, resting on the stone at 0.
  EXPECT_EQ(at(api, {0, 1, 0}), "t:sand");
  EXPECT_EQ(at(api, {0, 2, 0}), "t:sand");
  EXPECT_EQ(at(api, {0, 3, 0}), "air");

  put(api, {4, 1, 0}, "t:stone");
  put(api, {5, 1, 0}, "t:torch", 3);  // its support is on the -x side
  put(api, {5, 0, 2}, "t:stone");
  put(api, {5, 1, 2}, "t:torch", 1);  // on the floor
  ASSERT_TRUE(api.world().player_dig(p, {4, 1, 0}));
  EXPECT_EQ(at(api, {5, 1, 0}), "air");
  EXPECT_EQ(at(api, {5, 1, 2}), "t:torch");
  auto items = api.entities().active();
  // The dug dirt and stone went to the player, so the wall torch is the single item entity; the
  // floor torch still has its own support.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->item.to_string(), "t:torch");
  // Placing an attached node where nothing holds it is refused.
  p->set_wielded_item(ItemStack("t:torch"));
  // The second part of the result is the position placed at, empty when the placement was refused.
  EXPECT_FALSE(api.world().item_place_node(ItemStack("t:torch"), p, PointedThing::node({7, 5, 7}, {7, 6, 7}), 1)
                   .second.has_value());
}

// While apples remain, the core goes to the inventory and the reduced stack is returned; when the
// last one is eaten, the core itself is returned in its place.
TEST(Eat, TakesOneChangesHealthAndLeavesTheReplacement) {
  Scenario s;
  Api& api = s.api();
  PlayerPtr p = joined(api);
  int deaths = 0;
  api.players().register_on_dieplayer([&](PlayerPtr) { ++deaths; });
  api.players().set_hp(*p, 10);
  ItemStack left = api.world().item_eat(2.4, "t:core", ItemStack("t:apple", 3), p);
  EXPECT_EQ(left.to_string(), "t:apple 2");
  // Health is a whole number: 10 + 2.4 ends as 12.
  EXPECT_EQ(p->hp, 12);
  EXPECT_EQ(p->inventory.get_stack("main", 0).to_string(), "t:core");
  left = api.world().item_eat(-20, "t:core", ItemStack("t:apple"), p);
  EXPECT_EQ(left.to_string(), "t:core");
  // 12 - 20 would be -8; health stops at 0 and the death handlers hear of it once.
  EXPECT_EQ(p->hp, 0);
  EXPECT_EQ(deaths, 1);
}

TEST(WorldStep, LightFollowsNodeChangesAndLiquidsFlowStepByStep) {
  Scenario s;
  Api& api = s.api();
  NodeDef lamp;
  lamp.paramtype = ParamType::light;
  lamp.light_source = 14;
  api.register_node("t:lamp", lamp);
  NodeDef source, flowing;
  source.drawtype = DrawType::liquid;
  source.liquidtype = LiquidType::source;
  source.walkable = false;
  // The two liquids refer to each other by name. t:water is registered while t:water_flowing does
  // not exist yet, so the link cannot depend on registration order.
  source.liquid_alternative_source = flowing.liquid_alternative_source = "t:water";
  source.liquid_alternative_flowing = flowing.liquid_alternative_flowing = "t:water_flowing";
  flowing.drawtype = DrawType::flowingliquid;
  flowing.liquidtype = LiquidType::flowing;
  flowing.walkable = false;
  flowing.paramtype2 = ParamType2::flowingliquid;
  api.register_node("t:water", source);
  api.register_node("t:water_flowing", flowing);

  // Underground, where no sun reaches: the lamp lights its neighbours at night and by day.
  api.mapgen().ensure_generated({-20, -40, -20}, {20, -20, 20});
  // A solid cube of 7 by 7 by 7 nodes shuts out caves and other light, leaving the two air cells
  // set next as the sole open space.
  for (int x = -3; x <= 3; ++x)
    for (int y = -33; y <= -27; ++y)
      for (int z = -3; z <= 3; ++z) api.map().set_node({x, y, z}, "t:stone");
  put(api, {0, -30, 0}, "air");
  put(api, {1, -30, 0}, "air");
  EXPECT_EQ(api.world().get_node_light({1, -30, 0}, 0.0), 0);
  put(api, {0, -30, 0}, "t:lamp");
  // Light loses one level per node, 14 - 1 = 13. Lamp light does not depend on the time of day, so
  // midnight (0.0) and noon (0.5) agree.
  EXPECT_EQ(api.world().get_node_light({1, -30, 0}, 0.0), 13);
  EXPECT_EQ(api.world().get_node_light({1, -30, 0}, 0.5), 13);
  api.map().remove_node({0, -30, 0});
  // Read at noon and without a step in between: the lamp's light must go as soon as the node does,
  // with no daylight to hide a leftover.
  EXPECT_EQ(api.world().get_node_light({1, -30, 0}, 0.5), 0);

  // A source on a floor spreads sideways one cell per step.
  for (int x = 10; x <= 14; ++x) put(api, {x, -28, 10}, "t:stone");
  put(api, {10, -27, 10}, "t:water");
  // Setting the source does not spread it; the flow waits for the next step.
  EXPECT_EQ(at(api, {11, -27, 10}), "air");
  api.world().step();
  EXPECT_EQ(at(api, {11, -27, 10}), "t:water_flowing");
  for (int i = 0; i < 3; ++i) api.world().step();
  // Four steps have run in all, and x = 13 lies three cells from the source, so it is reached with
  // one step to spare.
  EXPECT_EQ(at(api, {13, -27, 10}), "t:water_flowing");
}
