// What players do with the pack's tools, rods, gates, bamboo and fruit, and how its liquids and
// biomes behave in the world.
#include "engine/mapgen/biomes.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/terrain.h"
#include "engine/mapgen/tests/gen_world.h"
#include "mods/solvenna/tests/pack_world.h"

namespace {

using namespace engine;
using pack_test::PackWorld;

// The setting goes in through the base constructor, so creative mode is on from the moment the
// world is built, before SetUp loads the area.
class PackCreative : public PackWorld {
 protected:
  PackCreative() : PackWorld({{"creative_mode", "true"}}) {}
};

// Puts 99 cobble in each slot of "main", overwriting what was there, slot 0 included. Tests that
// then use a tool clear slot 0 again, since the tool is held there.
void fill_main(const PlayerPtr& pl) {
  for (int i = 0; i < pl->inventory.get_size("main"); ++i) pl->inventory.set_stack("main", i, ItemStack("default:cobble", 99));
}

// Checks the item received, the fall of the sand above, the sound and the wear of a single lift,
// then repeats the use on a block the shovel must ignore.
TEST_F(PackWorld, ShovelLiftsLooseBlocksWholeWhenThereIsRoom) {
  auto pl = join();
  set({0, 1, 0}, "default:dirt_with_grass");
  set({0, 2, 0}, "default:sand");
  set({0, 0, 0}, "default:stone");
  // use() puts a fresh stack with no wear in the hand and returns what is left there, so 655 is
  // the cost of one lift.
  ItemStack shovel = use(pl, ItemStack("solvenna:shovel_crystal"), {0, 1, 0});
  EXPECT_EQ(shovel.wear, 655);
  // Looks for the grass block itself, which shows that the block was taken whole and not through a
  // drop.
  EXPECT_TRUE(pl->inventory.contains_item("main", ItemStack("default:dirt_with_grass")));
  // The sand above fell into the lifted block's place.
  EXPECT_EQ(at({0, 1, 0}), "default:sand");
  EXPECT_EQ(at({0, 2, 0}), "air");
  // ASSERT stops the test here when no sound was played; calling back() on an empty list would be
  // undefined.
  ASSERT_FALSE(api.world().sounds().empty());
  EXPECT_EQ(api.world().sounds().back().name, "default_dirt_footstep");
  EXPECT_DOUBLE_EQ(api.world().sounds().back().params.gain, 0.35);
  // Stone is not crumbly: left alone, no wear.
  EXPECT_EQ(use(pl, ItemStack("solvenna:shovel_crystal"), {0, 0, 0}).wear, 0);
  EXPECT_EQ(at({0, 0, 0}), "default:stone");
}

TEST_F(PackWorld, ShovelLeavesTheBlockForAFullInventoryOrProtection) {
  auto pl = join();
  set({0, 1, 0}, "default:dirt_with_grass");
  // With cobble everywhere else and the shovel in slot 0, no slot is left for the lifted block, so
  // the shovel must neither take it nor wear.
  fill_main(pl);
  pl->inventory.set_stack("main", 0, ItemStack());  // the hand slot holds the shovel
  EXPECT_EQ(use(pl, ItemStack("solvenna:shovel_crystal"), {0, 1, 0}).wear, 0);
  EXPECT_EQ(at({0, 1, 0}), "default:dirt_with_grass");
  auto other = join("bob");
  // The rule refuses bob at every position and nobody else. His inventory was not filled, so a
  // refusal here comes from protection and not from lack of room.
  api.world().is_protected = [](Pos, const std::string& name) { return name == "bob"; };
  EXPECT_EQ(use(other, ItemStack("solvenna:shovel_crystal"), {0, 1, 0}).wear, 0);
  EXPECT_EQ(at({0, 1, 0}), "default:dirt_with_grass");
  // The shovel refuses quietly: unlike the light staff, it records no protection violation.
  EXPECT_TRUE(api.world().protection_violations.empty());
}

TEST_F(PackWorld, GillyStaffRefillsBreathBelowTen) {
  auto pl = join();
  // Breath of 3 rises to 10, while 10 and 11 stay as they are: the staff fills up to ten and must
  // not pull a higher value down.
  for (auto [before, after] : {std::pair{3, 10}, {10, 10}, {11, 11}}) {
    pl->breath = before;
    ItemStack staff = use(pl, ItemStack("solvenna:crystal_gilly_staff"), {0, 0, 0});
    EXPECT_EQ(pl->breath, after) << before;
    // Comparing the full item string, not just the name, also catches a changed count or added
    // wear.
    EXPECT_EQ(staff.to_string(), "solvenna:crystal_gilly_staff");
  }
}

TEST_F(PackWorld, LightStaffSwapsStoneAndWearsOutsideCreative) {
  auto pl = join();
  set({0, 0, 0}, "default:dirt");
  // A use on dirt swaps nothing and still costs 661 wear outside creative mode.
  EXPECT_EQ(use(pl, ItemStack("solvenna:light_staff"), {0, 0, 0}).wear, 661);
  EXPECT_EQ(at({0, 0, 0}), "default:dirt");
  set({1, 0, 0}, "default:stone");
  // This rule ignores the name and protects one position. The refused use costs no wear and is
  // recorded under the player's name.
  api.world().is_protected = [](Pos p, const std::string&) { return p == Pos{1, 0, 0}; };
  EXPECT_EQ(use(pl, ItemStack("solvenna:light_staff"), {1, 0, 0}).wear, 0);
  EXPECT_EQ(at({1, 0, 0}), "default:stone");
  ASSERT_EQ(api.world().protection_violations.size(), 1u);
  EXPECT_EQ(api.world().protection_violations[0].second, "ann");
}

TEST_F(PackCreative, LightStaffInCreativeKeepsItsWear) {
  auto pl = join();
  set({0, 0, 0}, "default:stone");
  // The swap to glostone is checked right after, so the zero wear comes from creative mode and not
  // from a use that did nothing. The second use turns the same node back into stone.
  EXPECT_EQ(use(pl, ItemStack("solvenna:light_staff"), {0, 0, 0}).wear, 0);
  EXPECT_EQ(at({0, 0, 0}), "solvenna:glostone");
  use(pl, ItemStack("solvenna:light_staff"), {0, 0, 0});
  EXPECT_EQ(at({0, 0, 0}), "default:stone");
}

TEST_F(PackWorld, BaitedRodCatchesOnlyInStillWater) {
  auto pl = join();
  set({0, 0, 0}, "default:water_source");
  set({1, 0, 0}, "default:water_flowing");
  set({2, 0, 0}, "default:river_water_source");
  const ItemStack baited("solvenna:fishing_rod_baited");
  // Each script() call installs a new source, so every use starts from a known roll: 5 catches
  // nothing and keeps the bait, 4 lands a fish and leaves the bare rod.
  script({5});
  EXPECT_EQ(use(pl, baited, {0, 0, 0}).name, "solvenna:fishing_rod_baited");
  script({4});
  EXPECT_EQ(use(pl, baited, {0, 0, 0}).name, "solvenna:fishing_rod");
  EXPECT_TRUE(pl->inventory.contains_item("main", ItemStack("solvenna:fish_raw")));
  for (Pos p : {Pos{1, 0, 0}, Pos{2, 0, 0}}) {
    // A roll of 1 is low enough to catch in still water, so the unchanged rod shows that flowing
    // and river water are refused whatever the roll.
    script({1});
    EXPECT_EQ(use(pl, baited, p).name, "solvenna:fishing_rod_baited");
  }
  // This also overwrites the fish caught earlier; a stack of fish left in the inventory could take
  // one more and hide the full case.
  fill_main(pl);
  pl->inventory.set_stack("main", 0, ItemStack());
  // The roll succeeds but there is no room, so the rod keeps its bait and the player gets a chat
  // line instead.
  script({1});
  EXPECT_EQ(use(pl, baited, {0, 0, 0}).name, "solvenna:fishing_rod_baited");
  EXPECT_EQ(api.world().take_chat("ann"), std::vector<std::string>{"Your Fish Got Away! Inventory Full"});
}

TEST_F(PackWorld, GatesOpenAndCloseKeepingTheirFacing) {
  auto pl = join();
  set({0, 0, 0}, "solvenna:acaciagate_closed", 3);
  // Facing 3 is checked after opening and again after closing, because a swap that set only the
  // node name would turn the gate back to 0.
  api.world().player_rightclick(pl, {0, 0, 0});
  EXPECT_EQ(at({0, 0, 0}), "solvenna:acaciagate_open");
  EXPECT_EQ(map.get_node({0, 0, 0}).param2, 3);
  EXPECT_EQ(api.world().sounds().back().name, "door_open");
  EXPECT_DOUBLE_EQ(api.world().sounds().back().params.max_hear_distance, 10);
  api.world().player_rightclick(pl, {0, 0, 0});
  EXPECT_EQ(at({0, 0, 0}), "solvenna:acaciagate_closed");
  EXPECT_EQ(map.get_node({0, 0, 0}).param2, 3);
  EXPECT_EQ(api.world().sounds().back().name, "door_close");
  // Given another node the handler changes nothing.
  set({1, 0, 0}, "solvenna:fence_palm");
  // The handler is fetched from the shared tables and called directly, so that a node which is no
  // gate can be passed to it. The assert guards against calling an empty function.
  auto* g = api.tables().find<solvenna::GateRightclick>("gate_rightclick");
  ASSERT_TRUE(g && g->fn);
  size_t sounds = api.world().sounds().size();
  g->fn({1, 0, 0}, map.get_node({1, 0, 0}));
  EXPECT_EQ(at({1, 0, 0}), "solvenna:fence_palm");
  EXPECT_EQ(api.world().sounds().size(), sounds);
}

TEST_F(PackWorld, BambooDugFromBelowTakesTheColumnAndFruitIsMarkedWhenPlaced) {
  auto pl = join();
  set({0, 0, 0}, "default:dirt");
  for (int y = 1; y <= 3; ++y) set({0, y, 0}, "solvenna:bamboo");
  // Digs the lowest of three pieces. The two above must go with it, and all three must reach the
  // digger's inventory.
  ASSERT_TRUE(api.world().node_dig({0, 1, 0}, map.get_node({0, 1, 0}), pl));
  for (int y = 1; y <= 3; ++y) EXPECT_EQ(at({0, y, 0}), "air") << y;
  EXPECT_TRUE(pl->inventory.contains_item("main", ItemStack("solvenna:bamboo", 3)));
  for (const char* fruit : {"solvenna:banana", "solvenna:orange", "solvenna:golden_apple"}) {
    set({2, 1, 0}, "air");
    set({2, 0, 0}, "default:dirt");
    // The earlier loop pass left a fruit at the target, hence the reset to air above. Slot 0 is
    // then overwritten and selected, so the placement uses this fruit.
    pl->inventory.set_stack("main", 0, ItemStack(fruit));
    pl->wield_index = 0;
    api.world().player_place(pl, {2, 0, 0}, {2, 1, 0});
    EXPECT_EQ(at({2, 1, 0}), fruit);
    // param2 of 1 is the mark that tells a fruit set by a player from one that was put there with
    // the default 0.
    EXPECT_EQ(map.get_node({2, 1, 0}).param2, 1) << fruit;
  }
}

TEST_F(PackWorld, QuicksandNeverFlowsOrRenews) {
  set({0, 1, 0}, "default:stone");
  set({1, 1, 0}, "default:stone");
  set({0, 2, 0}, "solvenna:quicksand");
  set({2, 2, 0}, "solvenna:quicksand2");
  // Forty steps of half a second give the liquids 20 seconds. The gap at x = 1 has stone below and
  // quicksand on both sides, the layout in which a renewable liquid would form a new source.
  for (int i = 0; i < 40; ++i) api.world().step(0.5);
  EXPECT_EQ(at({0, 2, 0}), "solvenna:quicksand");
  EXPECT_EQ(at({1, 2, 0}), "air");
  EXPECT_EQ(at({0, 2, 1}), "air");
  // Unsupported quicksand falls as sand does; nothing flows from it on the way.
  for (int y = -5; y <= 2; ++y)
    for (int x = 1; x <= 3; ++x) {
      const std::string n = at({x, y, 1});
      EXPECT_TRUE(n == "air") << x << "," << y << ": " << n;
    }
}

// In a v7 world of the pack: no water above the sea, and the caves biome's columns hold three
// desert stone over eight hollow nodes.
TEST(PackTerrain, NoWaterAboveTheSeaAndHollowCaves) {
  const uint64_t seed = 42;
  testing_world::TestWorld w(pack_test::kPackages, {}, "v7", seed);
  const auto& biomes = w->mapgen().biomes();
  Pos minp = gen_test::shore_chunk(seed);
  // A chunk is 80 nodes wide and both corners count, so the far corner is 79 away.
  w->mapgen().ensure_generated(minp, minp + Pos{79, 79, 79});
  auto name = [&](Pos p) { return testing_world::name_at(*w, p); };
  int high_water = 0;
  for (int x = minp.x; x < minp.x + 80; ++x)
    for (int z = minp.z; z < minp.z + 80; ++z)
      for (int y = kWaterLevel + 1; y <= kWaterLevel + 6; ++y)
        high_water += w->registry().get_group(name({x, y, z}), "water") != 0;
  // Each node of the water group in the six layers above the sea adds one, so a single stray pool
  // fails the test.
  EXPECT_EQ(high_water, 0);

  // Find caves columns by the engine's own choice, then look at one chunk of them.
  int checked = 0, hollow = 0;
  // Walks up to 41 by 41 chunks but generates just the first one with enough caves columns; once
  // checked is above zero both loops end.
  for (int cx = -20; cx <= 20 && checked == 0; ++cx)
    for (int cz = -20; cz <= 20 && checked == 0; ++cz) {
      Pos cmin = Mapgen::chunk_min({cx, 0, cz});
      std::vector<Pos> cols;
      // Samples at offsets 8, 24, 40, 56 and 72 on both axes, 25 columns a chunk, before anything
      // is generated.
      for (int x = cmin.x + 8; x < cmin.x + 80; x += 16)
        for (int z = cmin.z + 8; z < cmin.z + 80; z += 16) {
          int s = LandShape::surface_at(seed, x, z);
          if (s < 15 || s > 40) continue;
          int b = choose_biome(biomes, s, biome_heat(seed, x, z), biome_humidity(seed, x, z));
          // choose_biome can return a negative index, so it is tested before the cast to an
          // unsigned type.
          if (b >= 0 && biomes[(size_t)b].name == "caves") cols.push_back({x, s, z});
        }
      if (cols.size() < 3) continue;
      w->mapgen().ensure_generated(cmin, cmin + Pos{79, 79, 79});
      for (Pos c : cols) {
        ++checked;
        bool ok = true;
        // Depths 0 to 2 must be desert stone and 3 to 10 air. With the surface at 15, the lowest
        // allowed, the last node read is at y = 5.
        for (int d = 0; d < 3; ++d) ok = ok && name(c - Pos{0, d, 0}) == "default:desert_stone";
        for (int d = 3; d < 11; ++d) ok = ok && name(c - Pos{0, d, 0}) == "air";
        hollow += ok;
      }
    }
  // Without this, a search that found no caves column would pass the next check as 0 >= 0.
  ASSERT_GT(checked, 0);
  // At least half must be hollow. Doubling avoids integer division: of 3 columns 2 are needed,
  // while 3 / 2 would accept 1.
  EXPECT_GE(hollow * 2, checked);
}

}  // namespace
