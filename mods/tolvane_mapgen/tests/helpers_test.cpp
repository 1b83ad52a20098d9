/*
 * Pins the small pure helpers that convert positions and print times, then the registry's group
 * merging. The merging test runs as one sequence on a single registry, so each expectation rests
 * on the add_group calls before it.
 */
#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "mods/tolvane_mapgen/tlm.h"

using tlm::Pos2d;

TEST(ValleyHelpers, Pos2dAndPos3d) {
  EXPECT_EQ(tlm::pos2d(5.0), (Pos2d{5, 5}));
  // Going to 2D drops the height: x stays and the 3D z becomes the second coordinate.
  EXPECT_EQ(tlm::pos2d(engine::Vec3{1, 2, 3}), (Pos2d{1, 3}));
  EXPECT_EQ(tlm::pos2d(Pos2d{3, 7}), (Pos2d{3, 7}));
  EXPECT_EQ(tlm::pos3d(Pos2d{3, 7}), (engine::Vec3{3, 0, 7}));
  EXPECT_EQ(tlm::pos3d(Pos2d{3, 7}, 12), (engine::Vec3{3, 12, 7}));
  EXPECT_EQ(tlm::pos3d(engine::Vec3{1, 2, 3}, 12), (engine::Vec3{1, 2, 3}));  // the height is for 2D only
  EXPECT_EQ(tlm::pos3d(4.0), (engine::Vec3{4, 4, 4}));
}

TEST(ValleyHelpers, DisplaytimeRoundsMicrosecondsHalfUp) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0 ms"},          {0.0000004, "0 ms"},   {0.0000005, "0.001 ms"}, {0.0123456, "12.346 ms"},
      {0.5, "500 ms"},      {1.25, "1250 ms"},     {0.0000015, "0.002 ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(tlm::displaytime(c.seconds), c.text) << c.seconds;
}

TEST(ValleyHelpers, AddGroupMergesRatings) {
  engine::Registry reg;
  engine::NodeDef leaves;
  leaves.groups = {{"snappy", 3}, {"leafdecay", 3}, {"leaves", 1}};
  reg.register_node("default:leaves", leaves);
  reg.register_craftitem("default:stick", engine::ItemDef{});
  reg.register_alias("old:leaves", "default:leaves");

  EXPECT_TRUE(reg.add_group("default:leaves", {{"leafdecay", 5}, {"leaves", 0}, {"flammable", 2}}));
  // snappy is not named in the call and keeps 3, leafdecay is overwritten, leaves is removed by
  // its 0, and flammable is new.
  EXPECT_EQ(reg.find_item("default:leaves")->groups,
            (engine::Groups{{"snappy", 3}, {"leafdecay", 5}, {"flammable", 2}}));
  // A rating of 0 for a group the item lacks changes nothing and still succeeds.
  EXPECT_TRUE(reg.add_group("default:leaves", {{"absent", 0}}));
  EXPECT_EQ(reg.find_item("default:leaves")->groups.size(), 3u);
  // An item without groups starts from none; aliases reach their item.
  EXPECT_TRUE(reg.add_group("default:stick", {{"stick", 1}}));
  EXPECT_EQ(reg.get_group("default:stick", "stick"), 1);
  EXPECT_TRUE(reg.add_group("old:leaves", {{"snappy", 2}}));
  EXPECT_EQ(reg.get_group("default:leaves", "snappy"), 2);

  // An unknown name is refused, and the refusal must not create the item as a side effect.
  EXPECT_FALSE(reg.add_group("nope:nothing", {{"stick", 1}}));
  EXPECT_EQ(reg.find_item("nope:nothing"), nullptr);
}
