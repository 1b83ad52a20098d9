#include <gtest/gtest.h>

#include "engine/world/world.h"
#include "tests/fixture.h"

using namespace engine;

// Without any tool a player digs soil, wood and plants by hand, never stone.
TEST(BaseHand, DigsSoilWoodAndPlantsButNotStone) {
  testing_world::TestWorld w{{"default"}};
  Api& api = *w;
  struct Case {
    const char* node;
    bool diggable;
  } cases[] = {{"default:dirt", true}, {"default:wood", true}, {"default:sapling", true}, {"default:stone", false}};
  for (const Case& c : cases) {
    const NodeDef* d = api.registry().find_node(c.node);
    ASSERT_TRUE(d) << c.node;
    EXPECT_EQ(api.world().dig_params(d->groups, ItemStack()).diggable, c.diggable) << c.node;
  }
}
