/*
 * Checks punch_damage against a table of cases for one tool with two damage groups. Each row gives
 * the target's armor values, the elapsed time and the whole damage expected.
 */
#include <gtest/gtest.h>

#include "engine/content/damage.h"

using namespace engine;

TEST(PunchDamage, ScalesByArmorAndPunchIntervalAndRounds) {
  ToolCaps sword;
  sword.full_punch_interval = 0.8;
  sword.damage_groups = {{"fleshy", 6}, {"cracky", 2}};
  struct Case {
    std::map<std::string, int> armor;
    double since;
    int expect;
  } cases[] = {
      {{{"fleshy", 100}}, 1.0, 6},
      {{{"fleshy", 56}}, 1.0, 3},               // 3.36
      {{{"fleshy", 100}}, 0.4, 3},              // half strength
      {{{"fleshy", 100}, {"cracky", 50}}, 2.0, 7},
      {{{"cracky", 100}}, 1.0, 2},              // no fleshy armor value: fleshy deals nothing
      {{{"fleshy", 100}, {"immortal", 1}}, 1.0, 0},
      {{{"fleshy", 100}}, 1e9, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(punch_damage(sword, c.armor, c.since), c.expect) << c.since;
}
