/*
 * Checks the bucket item by calling its use and place callbacks on a small test world and
 * comparing the returned stack, the nodes and the dropped items with what is expected. The fixture
 * builds the world, fills in the nodes the tests name and counts clicks on the locked chest. Most
 * tests go straight to the callbacks through use and pour, so the player's hand does not change
 * and the returned stack has to be read instead. One test goes through the engine's player
 * actions, and the two at the end type console commands and read JSON replies, where the wielded
 * stack does change.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/entities/entities.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/bucket/bucket.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"
#include "tests/scenario.h"

using namespace engine;
using testing_world::ensure_node;
using testing_world::make_player;
using testing_world::name_at;

namespace {

// Liquid is taken from kPool and poured at or in front of kStone. They lie four nodes apart, so a
// test can use both without one overwriting the other.
const Pos kPool{0, 0, 0}, kStone{4, 0, 0};

struct BucketTest : ::testing::Test {
  testing_world::TestWorld w{{"default", "bucket"}};
  // Has to stay below w: members are initialised in declaration order, and this reference is taken
  // from the finished world.
  Api& api = *w;
  int chest_clicks = 0;

  BucketTest() {
    testing_world::load_area(api);
    NodeDef liquid;
    // Marks the liquids as replaceable, so that a bucket pointed at flowing water pours into that
    // node and not in front of it.
    liquid.buildable_to = true;
    for (const char* n : {"default:water_source", "default:water_flowing", "default:river_water_source",
                          "default:lava_source", "default:lava_flowing"})
      ensure_node(api, n, liquid);
    ensure_node(api, "default:chest");
    NodeDef locked;
    // The handler must exist even though it does nothing, because the counting wrapper below calls
    // the one it finds without testing it.
    locked.on_rightclick = [](Pos, Node, ObjectPtr, ItemStack, const PointedThing&) { return std::nullopt; };
    ensure_node(api, "default:chest_locked", locked);
    // Count the locked chest's right-clicks whatever defined it.
    api.override_node("default:chest_locked", [this](NodeDef& n) {
      // The old handler is copied into inner before the assignment replaces it, so the wrapper
      // calls the earlier one and not itself. Capturing this is sound because the world holding
      // the node definition is a member of the same fixture.
      n.on_rightclick = [this, inner = n.on_rightclick](Pos p, Node nd, ObjectPtr c, ItemStack s,
                                                         const PointedThing& pt) {
        ++chest_clicks;
        return inner(p, nd, c, s, pt);
      };
    });
    // test:stone stands for a node that can't be poured into, test:plant for one that can; they
    // differ only in buildable_to.
    api.register_node("test:stone", NodeDef());
    NodeDef plant;
    plant.buildable_to = true;
    api.register_node("test:plant", plant);
  }

  // Runs the on_use of whatever item the stack names, which must be registered because the lookup
  // is dereferenced at once. An empty result means nothing was taken; otherwise it is the stack
  // the user should now hold.
  std::optional<ItemStack> use(ItemStack stack, ObjectPtr user, Pos under, Pos above) {
    return api.registry().find_item(stack.name)->on_use(stack, user, PointedThing::node(under, above));
  }
  // Pours from a stack of exactly one bucket. under is the node pointed at and above the one in
  // front of it, which need not be higher: some tests point at a side face.
  std::optional<ItemStack> pour(const std::string& bucket, ObjectPtr user, Pos under, Pos above) {
    return api.registry().find_item(bucket)->on_place(ItemStack(bucket), user, PointedThing::node(under, above));
  }
};

TEST_F(BucketTest, TakingWithOneBucketFillsIt) {
  api.map().set_node(kPool, "default:lava_source");
  auto r = use(ItemStack("bucket:bucket_empty"), make_player(api, "ann"), kPool, kPool + Pos{0, 1, 0});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->to_string(), "bucket:bucket_lava");
  EXPECT_EQ(name_at(api, kPool), "air");
}

// Two passes with five empty buckets each. A stack of five can't turn into a full bucket, so one
// is split off, four stay in hand and the full one needs a place of its own.
TEST_F(BucketTest, TakingWithSeveralPutsTheFullOneIntoMainOrDropsIt) {
  for (bool full_main : {false, true}) {
    api.map().set_node(kPool, "default:water_source");
    auto ann = make_player(api, "ann");
    ann->set_pos({3, 7.6, -2});
    // 99 stones in each of the 32 slots leave no free slot and no stack to join. They also
    // overwrite anything a former pass left in main, so the contains_item check below sees this
    // pass alone.
    if (full_main)
      for (int i = 0; i < 32; ++i) ann->inventory.set_stack("main", i, ItemStack("test:stone", 99));
    auto r = use(ItemStack("bucket:bucket_empty", 5), ann, kPool, kPool);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->to_string(), "bucket:bucket_empty 4");
    EXPECT_EQ(ann->inventory.contains_item("main", ItemStack("bucket:bucket_water")), !full_main);
    EXPECT_EQ(name_at(api, kPool), "air");
  }
  // The second taking found no room and dropped the full bucket at the player's feet.
  auto dropped = api.entities().active();
  // Exactly one entity after both passes also proves that the first pass, which had room, dropped
  // nothing.
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0]->item.to_string(), "bucket:bucket_water");
  // The drop position is the player's own, rounded to whole nodes: a height of 7.6 becomes 8.
  EXPECT_EQ(dropped[0]->get_pos(), Vec3(3, 8, -2));
}

// Here the engine picks the wielded stack, runs the callback and writes the result back, so the
// hand is checked instead of a returned value.
TEST_F(BucketTest, APlayerTakesAndPoursThroughTheEngine) {
  auto ann = make_player(api, "ann");
  ann->inventory.set_stack("main", 0, ItemStack("bucket:bucket_empty"));
  api.map().set_node(kPool, "default:water_source");
  ASSERT_TRUE(api.world().player_use(ann, kPool));
  EXPECT_EQ(ann->wielded_item().to_string(), "bucket:bucket_water");
  api.map().set_node(kStone, "test:stone");
  // Points at a side face of the stone: the node in front is (4,0,-1), at the same height.
  ASSERT_TRUE(api.world().player_place(ann, kStone, kStone + Pos{0, 0, -1}));
  EXPECT_EQ(ann->wielded_item().to_string(), "bucket:bucket_empty");
  EXPECT_EQ(name_at(api, kStone + Pos{0, 0, -1}), "default:water_source");
}

TEST_F(BucketTest, OnlyRegisteredSourcesAreTaken) {
  auto ann = make_player(api, "ann");
  // Covers flowing forms, a source the bucket has no record for and a solid node. Each must be
  // left in place as well as give no result.
  for (const char* n : {"default:water_flowing", "default:lava_flowing", "default:river_water_source", "test:stone"}) {
    api.map().set_node(kPool, n);
    EXPECT_FALSE(use(ItemStack("bucket:bucket_empty"), ann, kPool, kPool)) << n;
    EXPECT_EQ(name_at(api, kPool), n);
  }
  // Nothing is taken without a player, or when the bucket points at no node.
  api.map().set_node(kPool, "default:water_source");
  EXPECT_FALSE(use(ItemStack("bucket:bucket_empty"), nullptr, kPool, kPool));
  EXPECT_FALSE(api.registry().find_item("bucket:bucket_empty")->on_use(ItemStack("bucket:bucket_empty"), ann, {}));
  EXPECT_EQ(name_at(api, kPool), "default:water_source");
}

TEST_F(BucketTest, LiquidsRegisteredLaterAreTakeable) {
  api.register_node("test:oil", NodeDef());
  // The bucket package publishes its table under this name, which is how another package adds a
  // liquid after start-up.
  auto* b = api.tables().find<bucket::Bucket>("bucket");
  b->register_liquid("test:oil", "test:oil_flowing", "test:bucket_oil", "oil.png", "Oil Bucket");
  // The flowing name leads to the same kind of record as the source, so a lookup by either name
  // can tell which source belongs to it.
  EXPECT_EQ(b->liquids.at("test:oil_flowing").source, "test:oil");
  EXPECT_EQ(api.registry().stack_max("test:bucket_oil"), 1);
  api.map().set_node(kPool, "test:oil");
  EXPECT_EQ(use(ItemStack("bucket:bucket_empty"), make_player(api, "ann"), kPool, kPool)->name, "test:bucket_oil");
  // A record without an item makes the liquid known but not takeable.
  b->register_liquid("test:oil", "test:oil_flowing", std::nullopt, "", "");
  api.map().set_node(kPool, "test:oil");
  EXPECT_FALSE(use(ItemStack("bucket:bucket_empty"), make_player(api, "ann"), kPool, kPool));
}

// A pointed node that is buildable_to is itself replaced. Otherwise the liquid goes to the node in
// front if that one is buildable_to, and if neither is, nothing is poured. For example, stone with
// a plant in front puts water at (4,1,0), while stone with stone in front refuses.
TEST_F(BucketTest, PouringTargets) {
  struct Case {
    const char* pointed;
    const char* in_front;
    Pos expected;  // where the liquid goes; kStone + 0 means nowhere
    bool poured;
  };
  const Pos front = kStone + Pos{0, 1, 0};
  const Case cases[] = {
      {"test:plant", "air", kStone, true},
      {"default:water_flowing", "air", kStone, true},
      {"test:stone", "air", front, true},
      {"test:stone", "test:plant", front, true},
      {"test:stone", "test:stone", kStone, false},
      {"default:chest", "air", front, true},
  };
  for (const Case& c : cases) {
    // Both positions are set anew for each case, so water poured by the case before can't affect
    // the next.
    api.map().set_node(kStone, c.pointed);
    api.map().set_node(front, c.in_front);
    auto r = pour("bucket:bucket_water", make_player(api, "ann"), kStone, front);
    if (c.poured) {
      ASSERT_TRUE(r) << c.pointed;
      EXPECT_EQ(r->to_string(), "bucket:bucket_empty");
      EXPECT_EQ(name_at(api, c.expected), "default:water_source") << c.pointed;
    } else {
      // A refusal may come back as no result or as the bucket still full; either is accepted as
      // long as both nodes are unchanged.
      EXPECT_TRUE(!r || r->name == "bucket:bucket_water");
      EXPECT_EQ(name_at(api, kStone), c.pointed);
      EXPECT_EQ(name_at(api, front), c.in_front);
    }
  }
  // An unloaded position in front is not a target (x = 31 is the last loaded column).
  api.map().set_node({31, 0, 0}, "test:stone");
  auto r = pour("bucket:bucket_water", make_player(api, "ann"), {31, 0, 0}, {32, 0, 0});
  EXPECT_TRUE(!r || r->name == "bucket:bucket_water");
}

TEST_F(BucketTest, ALockedChestTakesTheClickUnlessTheUserSneaks) {
  const Pos front = kStone + Pos{0, 1, 0};
  api.map().set_node(kStone, "default:chest_locked");
  auto ann = make_player(api, "ann");
  // The bucket passes the click on to the chest before it looks for a place to pour, so the count
  // rises and the lava stays in the bucket.
  auto r = pour("bucket:bucket_lava", ann, kStone, front);
  EXPECT_EQ(chest_clicks, 1);
  EXPECT_EQ(r->to_string(), "bucket:bucket_lava");
  EXPECT_EQ(name_at(api, front), "air");
  // Sneaking skips the chest's handler, so the count stays at 1. The chest can't be replaced, so
  // the lava goes in front of it.
  ann->controls.sneak = true;
  r = pour("bucket:bucket_lava", ann, kStone, front);
  EXPECT_EQ(chest_clicks, 1);
  EXPECT_EQ(r->to_string(), "bucket:bucket_empty");
  EXPECT_EQ(name_at(api, front), "default:lava_source");
}

TEST_F(BucketTest, ProtectedPositionsAreRefusedLoggedAndReported) {
  // Refuses all positions to all names. set_node writes to the map directly and does not ask, so
  // the test can still lay out its nodes.
  api.world().is_protected = [](Pos, const std::string&) { return true; };
  LogCapture log(LogLevel::action);
  api.map().set_node(kPool, "default:water_source");
  EXPECT_FALSE(use(ItemStack("bucket:bucket_empty", 2), make_player(api, "ann"), kPool, kPool));
  EXPECT_EQ(name_at(api, kPool), "default:water_source");

  api.map().set_node(kStone, "test:stone");
  // Pouring without a player is allowed as a call, but protection still applies. The log then says
  // "A mod", and the violation is recorded under an empty name.
  auto r = pour("bucket:bucket_lava", nullptr, kStone, kStone + Pos{0, 1, 0});
  EXPECT_TRUE(!r || r->name == "bucket:bucket_lava");
  EXPECT_EQ(name_at(api, kStone + Pos{0, 1, 0}), "air");

  EXPECT_EQ(log.at(LogLevel::action),
            (std::vector<std::string>{
                "ann tried to take default:water_source at protected position (0,0,0) with a bucket",
                "A mod tried to place default:lava_source at protected position (4,1,0) with a bucket"}));
  // The position reported is the one that would have changed: the pool itself for taking, but
  // (4,1,0) for pouring, not the stone that was pointed at.
  EXPECT_EQ(api.world().protection_violations,
            (std::vector<std::pair<Pos, std::string>>{{kPool, "ann"}, {kStone + Pos{0, 1, 0}, ""}}));
}

TEST_F(BucketTest, ItemsAliasesAndRecipes) {
  // Looks up the short alias; the definition that comes back carries the full name.
  const ItemDef* empty = api.registry().find_item("bucket");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "bucket:bucket_empty");
  EXPECT_EQ(empty->stack_max, 99);
  EXPECT_TRUE(empty->liquids_pointable);
  EXPECT_EQ(api.registry().find_item("bucket_water")->description, "Water Bucket");
  EXPECT_EQ(api.registry().find_item("bucket_lava")->inventory_image, "bucket_lava.png");
  EXPECT_TRUE(api.registry().find_item("bucket:bucket_lava")->liquids_pointable);

  const auto all = testing_world::recipes_of(api, "bucket:");
  // Guards the indexing below, which relies on the steel recipe coming before the fuel recipe.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].output, "bucket:bucket_empty 1");
  EXPECT_EQ(all[0].recipe, (std::vector<std::vector<std::string>>{
                               {"default:steel_ingot", "", "default:steel_ingot"}, {"", "default:steel_ingot", ""}}));
  EXPECT_EQ(all[1].type, CraftType::fuel);
  EXPECT_EQ(all[1].items, std::vector<std::string>{"bucket:bucket_lava"});
  EXPECT_EQ(all[1].burntime, 60);
  EXPECT_EQ(all[1].replacements,
            (std::vector<std::pair<std::string, std::string>>{{"bucket:bucket_lava", "bucket:bucket_empty"}}));
}

TEST_F(BucketTest, TheLavaBucketBurnsSixtySecondsAndLeavesAnEmptyBucket) {
  CraftInput fuel{CraftMethod::fuel, 1, {ItemStack("bucket:bucket_lava")}};
  auto burnt = api.craft().get_craft_result(fuel);
  ASSERT_TRUE(burnt);
  EXPECT_EQ(burnt->time, 60);
  // decremented holds the input slots after one burn. The single lava bucket is used up and its
  // replacement takes over the slot.
  ASSERT_EQ(burnt->decremented.size(), 1u);
  EXPECT_EQ(burnt->decremented[0].to_string(), "bucket:bucket_empty");

  const ItemStack s("default:steel_ingot"), none;
  // The nine cells are read row by row at width 3. The recipe has two rows, so it fills the top
  // six cells and the last three stay empty.
  auto made = api.craft().get_craft_result({CraftMethod::normal, 3, {s, none, s, none, s, none, none, none, none}});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->item.to_string(), "bucket:bucket_empty");
}

}  // namespace

TEST(BucketConsole, TakeAndPourByTheOperatorsConsole) {
  scenario::Scenario s({"default", "bucket"});
  s.ok({"join ann", "tp ann 5,0,5", "set 0,0,0 default:water_source", "set 2,0,0 t:stone",
        "give ann bucket:bucket_empty 2"});
  nlohmann::json j = s.run("use ann 0,0,0");
  EXPECT_EQ(j["wielded"], "bucket:bucket_empty");
  EXPECT_EQ(s.run("node 0,0,0")["name"], "air");
  // The two empty buckets went into slot 0. One is still there after the taking, so the full one
  // lands in slot 1, which is why slot 1 is wielded next.
  EXPECT_EQ(s.run("inv player:ann main")["lists"]["main"]["items"][1], "bucket:bucket_water");
  s.ok({"wield ann 1"});
  j = s.run("place ann 2,0,0 2,1,0");
  EXPECT_EQ(j["above"], "default:water_source");
  EXPECT_EQ(j["wielded"], "bucket:bucket_empty");
}

// A plain chest keeps its form in its metadata and has no right-click of its own: the bucket
// pours in front of it. The locked chest's own right-click runs unless the player sneaks.
TEST(BucketConsole, PouringOntoChests) {
  scenario::Scenario s({"default", "bucket"});
  s.ok({"join ann", "set 0,0,0 t:stone", "set 3,0,0 t:stone", "give ann default:chest",
        "give ann default:chest_locked"});
  // Placing the two chests empties slots 0 and 1 again, and the slot numbers used from here on
  // depend on that.
  s.ok({"place ann 0,0,0 0,1,0", "wield ann 1", "place ann 3,0,0 3,1,0"});
  ASSERT_EQ(s.run("node 3,1,0")["name"], "default:chest_locked");

  s.ok({"give ann bucket:bucket_water", "wield ann 0"});
  // Points at the side of the plain chest, so the water belongs at (1,1,0).
  nlohmann::json j = s.run("place ann 0,1,0 1,1,0");
  EXPECT_EQ(j["changed"], true);
  EXPECT_TRUE(j["form"].is_null());
  EXPECT_EQ(s.run("node 1,1,0")["name"], "default:water_source");
  EXPECT_EQ(j["wielded"], "bucket:bucket_empty");

  // Slot 0 now holds the emptied bucket, so the new full one goes to slot 1. The water from the
  // first pour is cleared away as well.
  s.ok({"set 1,1,0 air", "give ann bucket:bucket_water", "wield ann 1"});
  j = s.run("place ann 3,1,0 4,1,0");
  EXPECT_EQ(j["changed"], false);
  // The reply names the form the chest opened, which shows that its right-click ran in place of
  // the pouring.
  EXPECT_EQ(j["form"], "default:chest_locked");
  EXPECT_EQ(j["wielded"], "bucket:bucket_water");
  s.ok({"control ann sneak=1"});
  j = s.run("place ann 3,1,0 4,1,0");
  EXPECT_EQ(j["changed"], true);
  EXPECT_EQ(j["above"], "default:water_source");

  // A bucket points at liquids: poured onto flowing water, it replaces it.
  s.ok({"control ann sneak=0", "set 6,0,0 default:water_flowing", "give ann bucket:bucket_water", "wield ann 2"});
  // Slots 0 and 1 both hold emptied buckets by now. This makes sure that slot 2 really has the
  // full one before the pour is judged.
  ASSERT_EQ(s.run("wield ann 2")["wielded"], "bucket:bucket_water");
  j = s.run("place ann 6,0,0 6,1,0");
  EXPECT_EQ(j["under"], "default:water_source");
}
