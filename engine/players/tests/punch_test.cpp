/*
 * Checks how much a punch takes from players and entities, and that a seeded world repeats its
 * random numbers. The tool's damage is scaled by the target's armor and by the world time since
 * the last punch, so step() is called between punches to let the interval fill.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/scenario.h"

using namespace engine;
using scenario::Scenario;

TEST(Punch, DamageFollowsArmorGroupsAndTheTimeSinceTheLastPunch) {
  Scenario s;
  Api& api = s.api();
  ItemDef club;
  ToolCaps caps;
  caps.full_punch_interval = 1.0;
  caps.damage_groups = {{"fleshy", 4}};
  club.tool_capabilities = caps;
  api.register_tool("t:club", club);
  PlayerPtr ann = api.players().join("ann"), bob = api.players().join("bob");
  ann->inventory.set_stack("main", 0, ItemStack("t:club"));
  int deaths = 0;
  api.players().register_on_dieplayer([&](PlayerPtr) { ++deaths; });
  // 49.6 is rounded to 50, and 50 percent of the club's 4 makes 2; half a second later it is 4 *
  // 0.5 * 0.5 = 1.
  bob->set_armor_groups({{"fleshy", 49.6}});
  EXPECT_EQ(bob->armor_groups.at("fleshy"), 50);
  EXPECT_EQ(api.players().punch(*bob, ann), 2);
  api.world().step(0.5);
  EXPECT_EQ(api.players().punch(*bob, ann), 1);  // half the interval: half the damage
  EXPECT_EQ(bob->hp, 17);
  bob->set_armor_groups({{"fleshy", 100}, {"immortal", 1}});
  EXPECT_EQ(api.players().punch(*bob, ann), 0);
  bob->set_armor_groups({{"fleshy", 100}});
  // Full punches of 4 take 17 down over 13, 9, 5 and 1 to 0, so the fifth one kills.
  for (int i = 0; i < 5; ++i) api.world().step(1), api.players().punch(*bob, ann);
  EXPECT_EQ(bob->hp, 0);
  EXPECT_EQ(deaths, 1);

  EntityDef target;
  api.entities().register_entity("t:target", target);
  EntityPtr e = api.entities().add_entity({0, 5, 0}, "t:target");
  e->armor_groups = {{"fleshy", 100}};
  api.world().step(1);
  api.entities().punch(e, ann);
  EXPECT_EQ(e->hp, 6);
  e->hp = 3;
  api.world().step(1);
  api.entities().punch(e, ann);
  EXPECT_FALSE(e->valid());
}

TEST(Punch, RandomSeedSettingMakesTheSharedSourceRepeat) {
  std::vector<int64_t> runs[2];
  for (auto& run : runs) {
    testing_world::TestWorld w({}, {{"random_seed", "77"}}, "singlenode");
    for (int i = 0; i < 5; ++i) run.push_back(w->random().integer(1, 1000000));
  }
  EXPECT_EQ(runs[0], runs[1]);
  set_random(nullptr);
}
