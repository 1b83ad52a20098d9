/*
 * Checks that each wool colour is in group `wool`, then that three different colours above a row
 * of mixed planks craft the lower part of a bed.
 */
#include <gtest/gtest.h>

#include "engine/api/api.h"
#include "tests/fixture.h"

using namespace engine;

TEST(Wool, EveryColourIsInGroupWoolSoBedsCanBeCrafted) {
  testing_world::TestWorld w{{"default", "beds", "wool"}};
  Api& api = *w;
  for (const char* c : {"white", "black", "yellow", "red", "violet", "blue", "dark_green"})
    EXPECT_EQ(api.registry().get_group(std::string("wool:") + c, "wool"), 1) << c;
  CraftInput in;
  for (const char* c : {"wool:red", "wool:white", "wool:blue", "default:wood", "default:wood", "default:junglewood"})
    in.items.push_back(ItemStack(c));
  // Fills the grid up to nine slots, leaving the bottom row empty.
  in.items.resize(9);
  auto r = api.craft().get_craft_result(in);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->item.name, "beds:bed_bottom");
}
