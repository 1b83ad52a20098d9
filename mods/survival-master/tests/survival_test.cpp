/*
 * Runs the survival package in a small test world and checks what a player gets from it: drops,
 * placement rules, slow filling, log lines, food effects and the sand rule. A fresh world with one
 * joined player is built for each test, and the helpers drive it through inventory moves,
 * after-place checks and world steps of a tenth of a second. Chance is fixed with scripted random
 * numbers that hold for one scope. Within a test the order matters, since later checks build on
 * the items, timers and health that earlier ones left behind.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/entities/entities.h"
#include "engine/map/nodemeta.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beds/beds.h"
#include "games/quarnish/mods/thirsty/thirsty.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

using namespace engine;
using testing_world::name_at;

namespace {

struct Survival : ::testing::Test {
  testing_world::TestWorld w{{"default", "bucket", "beds", "wool", "farming", "thirsty", "survival"}, {}, "singlenode"};
  // Refers into `w`, so the world has to stay declared above it; members are initialised in
  // declaration order.
  Api& api = *w;
  PlayerPtr ann;

  Survival() {
    testing_world::load_area(api);
    ann = api.players().join("ann");
  }
  // The name must be registered, since the result is dereferenced without a check; the same goes
  // for the metadata of a cell below.
  const NodeDef& def(const char* name) { return *api.registry().find_node(name); }
  NodeMeta& meta(Pos p) { return *api.map().get_meta(p); }
  void steps(double seconds) {
    // The added 0.5 rounds to the nearest tenth: 239 gives 2390 steps, even if the product comes
    // out a hair under a whole number and the cast would cut it down.
    for (int i = 0; i < (int)(seconds * 10 + 0.5); ++i) api.world().step(0.1);
  }
  // Moves `item` from ann's first slot into a node list.
  int put(Pos p, const char* list, const std::string& item) {
    // Overwrites whatever the slot held, so what stays there after the move is the part the node
    // did not accept. The result is the number of items moved.
    ann->inventory.set_stack("main", 0, ItemStack::from_string(item));
    return api.players().move_item(ann, {InvLocation::Type::player, "ann", {}}, "main", 0, {InvLocation::Type::node, "", p},
                                   list, 0, 0);
  }
  int take(Pos p, const char* list) {
    // Slot 1 is emptied first, so nothing from an earlier take can block this one; tests read the
    // taken item from there.
    ann->inventory.set_stack("main", 1, ItemStack());
    return api.players().move_item(ann, {InvLocation::Type::node, "", p}, list, 0, {InvLocation::Type::player, "ann", {}},
                                   "main", 1, 0);
  }
  // Places a node as a player's placement would: the node, then its after-place check.
  bool place(Pos p, const char* name, int facing) {
    api.map().set_node(p, name, (uint8_t)facing);
    // True means the place was refused and the item is kept; false means the node stands.
    return def(name).after_place_node(p, ann, ItemStack(name), PointedThing::node(p, p));
  }
  std::vector<std::string> drops(const char* node, std::vector<double> draws) {
    // The draws are used up in the order given, and the scripted source is in force until this
    // helper returns. In these tables a 1 hits an entry and a 2 misses it.
    ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::move(draws)));
    std::vector<std::string> out;
    for (const ItemStack& s : api.world().node_drops(node, "")) out.push_back(s.to_string());
    return out;
  }
};

using Items = std::vector<std::string>;

// Covers the limit on the number of drops: a plain drop such as dirt, sand or leaves appears only
// while the drawn entries have left room for it.
TEST_F(Survival, DropTablesStopAtTheirMaximum) {
  // Grass: two creatures fill the table, so no dirt.
  EXPECT_EQ(drops("default:dirt_with_grass", {1, 2, 1}), (Items{"survival:slug_raw", "survival:worm_raw"}));
  // Four misses and a hit on the fifth draw give one creature, which leaves a place for the dirt.
  EXPECT_EQ(drops("default:dirt_with_grass", {2, 2, 2, 2, 1}), (Items{"survival:milipede_raw", "default:dirt"}));
  // Leaf bed: the four drawn entries, and no leaves of the last.
  EXPECT_EQ(drops("survival:leafy_bed", {1, 1, 1, 1}),
            (Items{"survival:slug_raw", "default:stick 4", "default:stick 3", "default:leaves 3"}));
  // With no drawn entry hit, the plain leaves are what remains.
  EXPECT_EQ(drops("survival:leafy_bed", {2, 2, 2, 2}), (Items{"default:leaves"}));
  EXPECT_EQ(drops("survival:sand_with_food", {1, 1}), (Items{"survival:oyster_raw", "survival:mussel_raw"}));
  EXPECT_EQ(drops("survival:sand_with_food", {2, 2}), (Items{"default:sand"}));
}

TEST_F(Survival, TheSpigotFillsOneBucketAfter240sRestartingOnEveryPut) {
  const Pos s{0, 1, 0}, trunk{0, 1, 1};
  // Stone fills the trunk cell and the ones above and below it, so the refusal that follows cannot
  // be due to empty cells. Turning the middle one into a tree is then enough for the spigot.
  for (Pos t : {trunk, trunk + Pos{0, 1, 0}, trunk - Pos{0, 1, 0}}) api.map().set_node(t, "default:stone");
  EXPECT_TRUE(place(s, "survival:spigot", 0));  // on stone: refused, item kept
  EXPECT_EQ(name_at(api, s), "air");
  api.map().set_node(trunk, "default:tree");
  EXPECT_FALSE(place(s, "survival:spigot", 0));
  EXPECT_EQ(meta(s).get_string("infotext"), "Sap Spigot");

  EXPECT_EQ(put(s, "sap", "default:dirt"), 0);
  // One bucket of the five goes in and four stay in hand, so the slot holds a single bucket
  // whatever is offered.
  EXPECT_EQ(put(s, "sap", "bucket:bucket_empty 5"), 1);
  EXPECT_EQ(ann->inventory.get_stack("main", 0).to_string(), "bucket:bucket_empty 4");
  EXPECT_EQ(meta(s).get_string("infotext"), "gathering sap.. this could take a while.");
  EXPECT_EQ(put(s, "sap", "bucket:bucket_empty"), 0) << "the slot is taken";
  EXPECT_FALSE(def("survival:spigot").can_dig(s, ann));
  // Taken early: the timer runs on and finds no bucket.
  steps(100);
  EXPECT_EQ(take(s, "sap"), 1);
  EXPECT_EQ(meta(s).get_string("infotext"), "You need a bucket to collect sap.");
  steps(100);
  EXPECT_EQ(put(s, "sap", "bucket:bucket_empty"), 1);  // starts again from 240
  // 200 s have passed since the first put, so a timer still running from then would fire 40 s into
  // this wait. An empty bucket after 239 s shows that the second put set the full time again.
  steps(239);
  EXPECT_EQ(meta(s).inventory().get_stack("sap", 0).name, "bucket:bucket_empty");
  steps(1);
  EXPECT_EQ(meta(s).inventory().get_stack("sap", 0).name, "survival:bucket_sap");
  EXPECT_EQ(meta(s).get_string("infotext"), "bucket filled with sap, please replace.");
  // Filling ends the timer; it takes another put to start it.
  EXPECT_FALSE(api.world().timer_started(s));
}

TEST_F(Survival, TheWellFillsAndDriesIntoItsShaftSparingProtectedCellsAndStoredItems) {
  const Pos bottom{0, 4, 0}, top{0, 5, 0};
  api.map().set_node({0, 4, -1}, "default:dirt");  // behind the bottom, which faces +z
  api.map().set_node({0, 0, 0}, "default:stone");
  // Placed at P, the bottom ends one above with air at P; without dirt behind P it is refused.
  EXPECT_TRUE(place(bottom - Pos{0, 1, 0}, "survival:well_bottom", 0));
  // Dirt stands behind the cell above but not behind P itself, so this refusal shows that the
  // check looks behind P. Both cells must be air afterwards, with no half-moved node left over.
  EXPECT_EQ(name_at(api, bottom - Pos{0, 1, 0}), "air");
  EXPECT_EQ(name_at(api, bottom), "air");
  api.map().set_node({0, 3, -1}, "default:dirt");
  EXPECT_FALSE(place(bottom - Pos{0, 1, 0}, "survival:well_bottom", 0));
  EXPECT_EQ(name_at(api, bottom), "survival:well_bottom");
  EXPECT_EQ(name_at(api, bottom - Pos{0, 1, 0}), "air");
  EXPECT_FALSE(place(top, "survival:well_top", 0));

  EXPECT_EQ(put(top, "pail", "thirsty:steel_canteen"), 1);
  steps(6);
  // The text reads name, count, wear: one canteen with wear 1.
  EXPECT_EQ(meta(top).inventory().get_stack("pail", 0).to_string(), "thirsty:steel_canteen 1 1");
  // A draw of 1 leaves the well working after the take; the draw of 2 set up further down dries
  // it. The later source is nested in this one and ends first.
  ScopedRandom keep(std::make_unique<ScriptedRandom>(std::vector<double>{1}));
  EXPECT_EQ(take(top, "pail"), 1);
  EXPECT_EQ(meta(top).get_string("infotext"), "Well");
  EXPECT_EQ(put(top, "pail", "bucket:bucket_empty 3"), 1);
  steps(7);
  EXPECT_EQ(meta(top).inventory().get_stack("pail", 0).name, "bucket:bucket_water");

  // The shaft: (0,3,0) stone, (0,2,0) protected, (0,1,0) a chest holding an item.
  api.map().set_node({0, 3, 0}, "default:stone");
  api.map().set_node({0, 1, 0}, "default:chest");
  meta({0, 1, 0}).inventory().set_stack("main", 0, ItemStack("default:mese 3"));
  // Protects one cell, and for ann alone, so the cell is spared only if the filling asks in the
  // name of the player who took the bucket.
  api.world().is_protected = [](Pos p, const std::string& name) { return p == Pos{0, 2, 0} && name == "ann"; };
  ScopedRandom dry(std::make_unique<ScriptedRandom>(std::vector<double>{2}));
  std::vector<std::string> logged;
  int sink = log().add_sink([&](LogLevel, const std::string& line) { logged.push_back(line); });
  EXPECT_EQ(take(top, "pail"), 1);
  // Removed before the checks, because the sink writes into a local vector.
  log().remove_sink(sink);
  EXPECT_EQ(ann->inventory.get_stack("main", 1).name, "bucket:bucket_water");
  // The dead top loses its list altogether, which is why the last put moves nothing.
  EXPECT_EQ(meta(top).inventory().get_size("pail"), 0);
  EXPECT_EQ(meta(top).get_string("infotext"), "Dead Well");
  EXPECT_NE(meta(top).get_string("formspec").find("This well has dried up!"), std::string::npos);
  // Stone in the shaft gives way to dirt and the protected cell stays air, yet the filling goes on
  // below it: the log line about the chest proves that it got there.
  EXPECT_EQ(name_at(api, {0, 3, 0}), "default:dirt");
  EXPECT_EQ(name_at(api, {0, 2, 0}), "air");
  EXPECT_EQ(name_at(api, {0, 1, 0}), "default:chest");
  EXPECT_EQ(meta({0, 1, 0}).inventory().get_stack("main", 0).to_string(), "default:mese 3");
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& l) {
    return l.find("default:chest at (0,1,0) as it is") != std::string::npos;
  }));
  EXPECT_EQ(put(top, "pail", "bucket:bucket_empty"), 0);
  // A well top over a filled shaft is refused.
  api.map().set_node(top, "air");
  EXPECT_TRUE(place(top, "survival:well_top", 0));
}

TEST_F(Survival, DiggingTheBottomUnderAFilledWellTopDropsTheBucketToo) {
  const Pos bottom{0, 2, 0}, top{0, 3, 0};
  api.map().set_node(bottom, "survival:well_bottom");
  api.map().set_node(top, "survival:well_top");
  EXPECT_EQ(put(top, "pail", "bucket:bucket_empty"), 1);
  steps(7);
  ASSERT_EQ(meta(top).inventory().get_stack("pail", 0).name, "bucket:bucket_water");
  ann->set_wielded_item(ItemStack("default:pick_steel"));
  // Only the bottom is dug; the top must go by itself and give up both its own item and the bucket
  // inside it.
  ASSERT_TRUE(api.world().node_dig(bottom, api.map().get_node(bottom), ann));
  EXPECT_EQ(name_at(api, top), "air");
  std::vector<std::string> fallen;
  for (const EntityPtr& e : api.entities().active())
    if (e->name() == Entities::kItemEntity) fallen.push_back(e->item.to_string());
  // Sorted so that the check does not depend on the order of the entities.
  std::sort(fallen.begin(), fallen.end());
  EXPECT_EQ(fallen, (Items{"bucket:bucket_water", "survival:well_top"}));
}

TEST_F(Survival, BarrelLogsEveryActionAndSleepingPlacesNeedTheCellInFront) {
  const Pos b{0, 1, 0};
  api.map().set_node(b, "survival:barrel");
  EXPECT_EQ(meta(b).inventory().get_size("main"), 32);
  std::vector<std::string> lines;
  // Keeps action lines that name the barrel, so the comparison below proves one line for each move
  // and no extra ones.
  int sink = log().add_sink([&](LogLevel l, const std::string& s) {
    if (l == LogLevel::action && s.find("barrel") != std::string::npos) lines.push_back(s);
  });
  put(b, "main", "default:dirt 5");
  EXPECT_FALSE(def("survival:barrel").can_dig(b, ann));
  // A move inside the barrel, from slot 0 to slot 3, has its own wording in the log; the take that
  // follows must therefore start from slot 3.
  api.players().move_item(ann, {InvLocation::Type::node, "", b}, "main", 0, {InvLocation::Type::node, "", b}, "main", 3, 0);
  ann->inventory.set_stack("main", 1, ItemStack());
  api.players().move_item(ann, {InvLocation::Type::node, "", b}, "main", 3, {InvLocation::Type::player, "ann", {}}, "main", 1, 0);
  log().remove_sink(sink);
  EXPECT_EQ(lines, (Items{"ann moves stuff to barrel at (0,1,0)", "ann moves stuff in barrel at (0,1,0)",
                          "ann takes stuff from barrel at (0,1,0)"}));

  const Pos bag{4, 1, 0};
  api.map().set_node({5, 1, 0}, "default:stone");
  EXPECT_TRUE(place(bag, "survival:sleeping_bag", 1));  // facing +x, into stone
  EXPECT_EQ(name_at(api, bag), "air");
  EXPECT_FALSE(place(bag, "survival:sleeping_bag", 0));
  // The bag needs the cell in front to be free but puts no node into it.
  EXPECT_EQ(name_at(api, bag + Pos{0, 0, 1}), "air");
  api.world().set_time_of_day(0.9);  // one sleeps at night, and while bob is awake the night goes on
  api.players().join("bob");
  api.registry().find_node("survival:sleeping_bag")->on_rightclick(bag, api.map().get_node(bag), ann, ItemStack(),
                                                                     PointedThing::node(bag, bag));
  EXPECT_EQ(api.tables().find<beds::Beds>("beds")->sleeping.count("ann"), 1u);
}

TEST_F(Survival, FoodsDrinkBeforeEatingAndFractionsAddUp) {
  auto& thirst = *api.tables().find<thirsty::Thirsty>("thirsty");
  std::vector<double> drunk;
  // Replaces the real drinking with a recorder, so amounts are checked here and no thirst value
  // changes.
  thirst.drink = [&](ObjectPtr, double amount, double max) {
    EXPECT_EQ(max, 20);
    drunk.push_back(amount);
  };
  auto eat = [&](const char* food) {
    // Starts from two items so that the one used up can be told from a stack that was emptied.
    ItemStack s = *api.registry().find_item(food)->on_use(ItemStack(food, 2), ann, PointedThing());
    EXPECT_EQ(s.count, 1) << food;
  };
  api.players().set_hp(*ann, 10);
  eat("survival:milipede_cooked");
  EXPECT_EQ(ann->hp, 7);
  eat("survival:sugar");
  eat("survival:energy_bar");
  EXPECT_EQ(drunk, (std::vector<double>{0, -1, -4}));
  EXPECT_EQ(ann->hp, 17);  // 7 + 0.1 + 10: the tenth waits
  // Four small gains and the waiting tenth together pass one whole point, so 17 becomes 18.
  for (int i = 0; i < 4; ++i) eat("survival:slug_cooked");
  EXPECT_EQ(ann->hp, 18);
  drunk.clear();
  api.players().set_hp(*ann, 10);
  // The raw slug's effect is the drawn number itself: 10 - 4 gives 6, then 6 + 1 gives 7.
  for (auto [draw, hp] : {std::pair{-4, 6}, {1, 7}}) {
    ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{(double)draw}));
    eat("survival:slug_raw");
    EXPECT_EQ(ann->hp, hp);
  }
  EXPECT_TRUE(drunk.empty());
}

TEST_F(Survival, SandNearWaterTurnsToFoodSand) {
  const AbmDef* rule = nullptr;
  for (const AbmDef& d : api.world().abms())
    if (d.nodenames == std::vector<std::string>{"default:sand"}) rule = &d;
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->neighbors, std::vector<std::string>{"group:water"});
  EXPECT_EQ(rule->interval, 30);
  EXPECT_EQ(rule->chance, 75);
  api.map().set_node({0, 0, 0}, "default:sand");
  api.map().set_node({3, 0, 0}, "default:desert_sand");
  // Calling the action directly leaves out the engine's interval, chance and neighbour test, so
  // the action has to find the water by itself; below, it does so three cells away.
  rule->action({0, 0, 0}, api.map().get_node({0, 0, 0}), 0, 0);
  EXPECT_EQ(name_at(api, {0, 0, 0}), "default:sand") << "no water near";
  api.map().set_node({0, 3, 0}, "default:water_source");
  rule->action({0, 0, 0}, api.map().get_node({0, 0, 0}), 0, 0);
  rule->action({3, 0, 0}, api.map().get_node({3, 0, 0}), 0, 0);
  EXPECT_EQ(name_at(api, {0, 0, 0}), "survival:sand_with_food");
  EXPECT_EQ(name_at(api, {3, 0, 0}), "default:desert_sand");
}

}  // namespace
