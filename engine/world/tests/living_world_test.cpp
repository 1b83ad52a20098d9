// The world around players: the active area, breath, final respawns and stored item names.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/map/nodemeta.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"
#include "tests/scenario.h"

using namespace engine;
using nlohmann::json;
using testing_world::name_at;

namespace {

// Every chance comes up: what is due happens at its first run.
struct Lucky : Random {
  double real() override { return 0; }
  int64_t integer(int64_t a, int64_t) override { return a; }
};

const std::vector<std::string> kPack = {"default", "stairs", "flowers", "bucket", "farming", "dye", "solvenna"};

// What was placed at one spot, and what stands there afterwards when it ran and when it did not.
struct Spot {
  const char* what;
  Pos at;
  bool near;
};

TEST(ActiveArea, AfterAReopenOnlyWhatIsNearAJoinedPlayerGrowsOrFires) {
  ScopedRandom lucky(std::make_unique<Lucky>());
  scenario::Scenario s(kPack);
  // The player stands in block (-2,0,-2): the area reaches 3 blocks out, x and z -80 to 31. The
  // near spots lie outside what joining and generating the player's own chunk reads (-48 to 63).
  const Spot spots[] = {
      {"sapling", {-72, 1, -24}, true}, {"sapling", {160, 1, 0}, false}, {"crop", {-24, 1, -72}, true},
      {"crop", {0, 1, 160}, false},     {"fuse", {-72, 1, -72}, true},   {"fuse", {-160, 1, 0}, false},
  };
  auto at = [](Pos p) { return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z); };
  for (const Spot& sp : spots) {
    const Pos p = sp.at, below = p - Pos{0, 1, 0};
    if (std::string(sp.what) == "sapling") {
      s.ok({"set " + at(below) + " default:dirt", "set " + at(p) + " default:sapling"});
    } else if (std::string(sp.what) == "crop") {
      // Wet soil over water in a stone basin, which keeps it wet.
      const Pos w = below - Pos{0, 1, 0};
      s.ok({"set " + at(w) + " default:water_source", "set " + at(w - Pos{0, 1, 0}) + " default:stone"});
      for (Pos d : {Pos{1, 0, 0}, Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{0, 0, -1}}) s.ok({"set " + at(w + d) + " default:stone"});
      s.ok({"set " + at(below) + " farming:soil_wet", "set " + at(p) + " solvenna:onion_2"});
    } else {
      s.ok({"set " + at(p) + " t:fuse"});
    }
  }
  s.restart();
  s.ok({"join ann", "tp ann -24,1,-24"});
  json step = s.ok({"step 60"});
  EXPECT_GT(step["active_blocks"].get<int>(), 0);
  for (const Spot& sp : spots) {
    const std::string now = s.ok({"node " + at(sp.at)})["name"];
    const std::string placed = std::string(sp.what) == "sapling" ? "default:sapling"
                               : std::string(sp.what) == "crop"  ? "solvenna:onion_2"
                                                                 : "t:fuse";
    if (sp.near) EXPECT_NE(now, placed) << sp.what << " at " << at(sp.at);
    else EXPECT_EQ(now, placed) << sp.what << " at " << at(sp.at);
  }
}

TEST(ActiveArea, StopsAtTheLimitsFollowsATeleportAndStaysWithinAreasPlusTheCap) {
  testing_world::TestWorld w({}, {{"active_block_range", "1"}}, "singlenode");
  Api& api = *w;
  api.mapgen().set_block_cap(20);
  PlayerPtr ann = api.players().join("ann");
  ASSERT_TRUE(ann);
  // At the corner of the world: only the blocks up to the one holding 31000 are made or read.
  ann->set_pos({30999, 30999, 30999});
  api.world().step();
  const Pos edge = block_of({31000, 31000, 31000});
  EXPECT_EQ(api.world().active_block_count(), 8u);  // 2 x 2 x 2: the far side lies past the limit
  EXPECT_TRUE(api.world().in_active_area(edge));
  EXPECT_FALSE(api.world().in_active_area(edge + Pos{1, 0, 0}));
  api.map().for_each_loaded_block([&](MapBlock& b) {
    EXPECT_LE(b.bpos.x, edge.x);
    EXPECT_LE(b.bpos.y, edge.y);
    EXPECT_LE(b.bpos.z, edge.z);
  });
  EXPECT_FALSE(api.map().block_exists(edge + Pos{1, 0, 0}));

  // Teleported: the new area is loaded and kept, the old one let go.
  ann->set_pos({0, 0, 0});
  api.world().step();
  EXPECT_TRUE(api.world().in_active_area({1, 1, 1}));
  EXPECT_FALSE(api.world().in_active_area(edge));
  EXPECT_NE(api.map().get_block_in_memory({1, 1, 1}), nullptr);

  // A position that is no number, or far past the limits, has no area.
  for (Vec3 nowhere : {Vec3{std::nan(""), 0, 0}, Vec3{1e300, 0, 0}}) {
    ann->set_pos(nowhere);
    api.world().step();
    EXPECT_EQ(api.world().active_block_count(), 0u);
  }
  ann->set_pos({0, 0, 0});

  // Ten players far apart: each keeps 27 blocks, and the map holds at most those and the cap.
  for (int i = 0; i < 10; ++i) {
    PlayerPtr p = api.players().join(std::string("p").append(std::to_string(i)));
    p->set_pos({-30000.0 + i * 6000, 0, 1000.0 * i});
  }
  for (int i = 0; i < 3; ++i) api.world().step();
  EXPECT_EQ(api.world().active_block_count(), 27u * 11);
  EXPECT_LE(api.map().loaded_block_count(), api.world().active_block_count() + 20);
  for (const PlayerPtr& p : api.players().connected())
    EXPECT_NE(api.map().get_block_in_memory(block_of(round_pos(p->get_pos()))), nullptr) << p->name();
  // A generation with a small cap never drops a block of the area.
  api.mapgen().ensure_generated({5000, 0, 5000}, {5400, 0, 5400});
  for (const PlayerPtr& p : api.players().connected())
    EXPECT_NE(api.map().get_block_in_memory(block_of(round_pos(p->get_pos()))), nullptr) << p->name();
}

// Breath, in every node that takes it: one per 0.5 s, then the node's drowning damage every 2 s
// through the death handlers; breath comes back out of it, and the staff refills it.
TEST(Breath, RunsOutInDrowningNodesThenHurtsAndComesBack) {
  testing_world::TestWorld w(kPack, {}, "singlenode");
  Api& api = *w;
  testing_world::load_area(api);
  PlayerPtr ann = api.players().join("ann");
  ASSERT_TRUE(ann);
  int deaths = 0;
  api.players().register_on_dieplayer([&](PlayerPtr) { ++deaths; });
  auto steps = [&](double seconds) {
    for (int i = 0; i < (int)(seconds * 10 + 0.5); ++i) api.world().step(0.1);
  };
  for (const char* node : {"default:water_source", "solvenna:quicksand2", "solvenna:seaweed"}) {
    SCOPED_TRACE(node);
    ann->set_pos({0, 1, 0});
    api.players().set_hp(*ann, 20);
    ann->breath = 10;
    ASSERT_TRUE(api.map().set_node({0, 2, 0}, node));  // where the head is
    steps(2);
    EXPECT_EQ(ann->breath, 6);
    steps(3);
    EXPECT_EQ(ann->breath, 0);
    EXPECT_EQ(ann->hp, 20);
    steps(2);
    EXPECT_EQ(ann->hp, 19);
    steps(4);
    EXPECT_EQ(ann->hp, 17);
    // The staff gives breath back at once; then it runs out again.
    ann->set_wielded_item(ItemStack("solvenna:crystal_gilly_staff"));
    api.world().player_use(ann, std::nullopt);
    EXPECT_EQ(ann->breath, 10);
    api.map().set_node({0, 2, 0}, "air");
    ann->breath = 3;
    steps(1.5);
    EXPECT_EQ(ann->breath, 6);
    steps(10);
    EXPECT_EQ(ann->breath, 10);
    EXPECT_EQ(ann->hp, 17);
  }
  // Drowned: the death handlers hear of it.
  api.map().set_node({0, 2, 0}, "default:water_source");
  ann->breath = 0;
  api.players().set_hp(*ann, 1);
  steps(2);
  EXPECT_EQ(ann->hp, 0);
  EXPECT_EQ(deaths, 1);
}

TEST(Breath, AStoredBreathIsKeptWithinZeroAndTheMaximum) {
  for (auto [stored, want] : {std::pair{"11", 10}, std::pair{"65535", 10}, std::pair{"4", 4}, std::pair{"0", 0}}) {
    Player p("ann", nullptr);
    std::string err;
    ASSERT_TRUE(read_player_record(p, std::string("breath = ") + stored + "\n", "test", &err)) << err;
    EXPECT_EQ(p.breath, want) << stored;
  }
}

// The castle set puts every respawning player at (0, 17, 0), inside blocks or not.
TEST(Respawn, WhereAHandlerPutThePlayerIsFinal) {
  testing_world::TestWorld w({"default", "mirrowen"}, {}, "singlenode");
  Api& api = *w;
  testing_world::load_area(api, {0, 17, 0});
  ASSERT_TRUE(api.map().set_node({0, 17, 0}, "default:stone"));
  ASSERT_TRUE(api.map().set_node({0, 18, 0}, "default:stone"));
  ASSERT_TRUE(api.players().join("ann"));
  api.players().die("ann");
  EXPECT_EQ(api.players().respawn_player("ann"), true);
  EXPECT_EQ(api.players().get("ann")->get_pos(), (Vec3{0, 17, 0}));
}

// Old names in stored inventories (a player's, a chest's) read as the item they stand for now, and
// stack with it.
TEST(StoredInventories, OldItemNamesResolveThroughAliasesWhenRead) {
  testing_world::TestWorld w({"default", "mirrowen"}, {}, "singlenode");
  testing_world::load_area(*w);
  PlayerPtr ann = w->players().join("ann");
  ASSERT_TRUE(ann);
  ann->inventory.set_stack("main", 0, ItemStack("kelterin:stonesquare", 5));
  ann->inventory.set_stack("main", 1, ItemStack("nobody:knows", 2));
  ASSERT_TRUE(w->map().set_node({0, 0, 0}, "default:chest"));
  w->map().get_meta({0, 0, 0})->inventory().set_stack("main", 3, ItemStack("kelterin:stonesquare", 4));
  w.restart();
  ann = w->players().join("ann");
  ASSERT_TRUE(ann);
  EXPECT_EQ(ann->inventory.get_stack("main", 0).to_string(), "mirrowen:stone_tile 5");
  EXPECT_EQ(ann->inventory.get_stack("main", 1).to_string(), "nobody:knows 2");  // kept for when it loads
  EXPECT_TRUE(ann->inventory.add_item("main", ItemStack("mirrowen:stone_tile", 2)).empty());
  EXPECT_EQ(ann->inventory.get_stack("main", 0).to_string(), "mirrowen:stone_tile 7");
  const NodeMeta* chest = w->map().find_meta({0, 0, 0});
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->inventory().get_stack("main", 3).to_string(), "mirrowen:stone_tile 4");
}

}  // namespace

namespace {

// Time of day, game time and the day count go with every save point and come back on opening;
// a stored value that cannot be used gives way to the default.
TEST(Clock, CarriesOverASaveAndAReopen) {
  testing_world::TestWorld w({}, {}, "singlenode");
  EXPECT_EQ(w->world().time_of_day(), 0.5);
  w->world().set_time_of_day(0.95);
  for (int i = 0; i < 100; ++i) w->world().step(10);  // 1000 s: 0.8333 of a day at 72 times
  const double tod = w->world().time_of_day(), gt = w->world().game_time();
  EXPECT_NEAR(gt, 1000, 1e-6);
  EXPECT_EQ(w->world().day_count(), 1);
  w.restart();
  EXPECT_NEAR(w->world().time_of_day(), tod, 1e-12);
  EXPECT_NEAR(w->world().game_time(), gt, 1e-9);
  EXPECT_EQ(w->world().day_count(), 1);
  // A call arranged after the reopen waits its time from the restored clock.
  bool ran = false;
  w->world().after(1, [&] { ran = true; });
  w->world().step(0.5);
  EXPECT_FALSE(ran);
  w->world().step(0.5);
  EXPECT_TRUE(ran);

  // Stored over the world's own records: unusable values fall back, the usable one is kept.
  w->map().add_save_point_meta(
      [] { return MetaRecords{{"time_of_day", "1.5"}, {"game_time", "-3"}, {"day_count", "7"}}; }, nullptr);
  w.restart();
  EXPECT_EQ(w->world().time_of_day(), 0.5);
  EXPECT_EQ(w->world().game_time(), 0);
  EXPECT_EQ(w->world().day_count(), 7);
}

}  // namespace

namespace {

// A range that is no whole number of blocks within 0..8 gives way to the default, with a warning.
TEST(ActiveArea, ARangeOutOfBoundsFallsBackToThree) {
  for (const char* range : {"99", "-1", "two", "2.5"}) {
    testing_world::TestWorld w({}, {{"active_block_range", range}}, "singlenode");
    EXPECT_EQ(w->world().active_block_range(), World::kDefaultActiveBlockRange) << range;
  }
  testing_world::TestWorld w({}, {{"active_block_range", "0"}}, "singlenode");
  EXPECT_EQ(w->world().active_block_range(), 0);
  ASSERT_TRUE(w->players().join("ann"));
  EXPECT_EQ(w->world().active_block_count(), 1u);
}

// Sound handles count per world: a second world in the same process starts again at 1.
TEST(Sounds, HandlesCountPerWorld) {
  testing_world::TestWorld a({}, {}, "singlenode"), b({}, {}, "singlenode");
  EXPECT_EQ(a->world().sound_play("x", {}), 1);
  EXPECT_EQ(a->world().sound_play("x", {}), 2);
  EXPECT_EQ(b->world().sound_play("x", {}), 1);
}

}  // namespace
