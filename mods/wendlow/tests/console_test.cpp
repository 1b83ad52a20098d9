/*
 * Plays one horse's life through console commands: laid floor, placed item, mount, ride, and a
 * punch that returns the item. The id read from the object list links the later commands to that
 * horse.
 */
#include <gtest/gtest.h>

#include "tests/scenario.h"

namespace {

TEST(CreaturesConsole, PlaceRideAndPickUpAHorse) {
  scenario::Scenario s({"default", "bucket", "wool", "farming", "beasts", "wendlow"});
  std::vector<std::string> floor;
  for (int x = -2; x <= 8; ++x)
    for (int z = -2; z <= 2; ++z) floor.push_back("set " + std::to_string(x) + ",0," + std::to_string(z) + " default:dirt");
  s.ok(floor);
  s.ok({"join ann", "give ann wendlow:horseh1", "place ann 0,0,0 0,1,0"});
  auto objects = s.ok({"objects"})["objects"];
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["name"], "wendlow:horseh1");
  EXPECT_EQ(objects[0]["staticdata"], "0");
  EXPECT_EQ(objects[0]["attached"], nlohmann::json::array());
  std::string id = "object:" + std::to_string(objects[0]["id"].get<int>());
  // Mounting turns the horse to the rider's look, so the look comes first; here it leads along x.
  s.ok({"look ann -90 0", "rightclick ann " + id, "control ann up=1", "step 0.4"});
  auto horse = s.ok({"objects"})["objects"][0];
  EXPECT_EQ(horse["attached"], nlohmann::json::array({"ann"}));
  EXPECT_NEAR(horse["velocity"][0].get<double>(), 4.5, 1e-9);
  EXPECT_GT(horse["pos"][0].get<double>(), 0.5);
  auto punched = s.ok({"punch ann " + id});
  EXPECT_TRUE(punched["removed"]);
  EXPECT_EQ(s.ok({"inv player:ann main"})["lists"]["main"]["items"][0], "wendlow:horseh1");
  // The horse is gone, so its id must now fail, as must a malformed one.
  EXPECT_FALSE(s.run("punch ann " + id)["ok"]);
  EXPECT_FALSE(s.run("rightclick ann object:x")["ok"]);
}

}  // namespace
