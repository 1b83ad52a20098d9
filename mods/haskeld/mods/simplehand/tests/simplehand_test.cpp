/*
 * Checks the hand's dig times, its lack of wear and its punch in a world loaded with the hand
 * package.
 */
#include <gtest/gtest.h>

#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/fixture.h"

using namespace engine;

TEST(SimpleHand, DigTimesAndPunchOfTheHand) {
  testing_world::TestWorld world({"simplehand"}, {}, "singlenode");
  Api& api = *world;
  struct Case {
    Groups groups;
    bool diggable;
    double time;
  };
  // The last row fails on level: 2 is above the hand's maximum of 1 for crumbly, although rating 3
  // has a time.
  const Case cases[] = {
      {{{"crumbly", 3}}, true, 0.7},  {{{"crumbly", 2}}, true, 3.0},
      {{{"crumbly", 1}}, false, 0},   {{{"snappy", 3}}, true, 0.4},
      {{{"snappy", 2}}, false, 0},    {{{"oddly_breakable_by_hand", 1}}, true, 3.5},
      {{{"crumbly", 3}, {"level", 2}}, false, 0},
  };
  for (const Case& c : cases) {
    // An empty stack stands for digging with nothing held, so the hand's capabilities apply.
    DigParams d = api.world().dig_params(c.groups, ItemStack());
    EXPECT_EQ(d.diggable, c.diggable) << c.groups.begin()->first << c.groups.begin()->second;
    if (c.diggable) {
      EXPECT_DOUBLE_EQ(d.time, c.time);
    }
    EXPECT_EQ(d.wear, 0);
  }
  PlayerPtr ann = api.players().join("ann"), bob = api.players().join("bob");
  EXPECT_EQ(api.players().punch(*bob, ann), 1);
  EXPECT_EQ(bob->hp, 19);
}
