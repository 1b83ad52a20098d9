// The furnace smelts through the engine's cooking and fuel recipes, driven by its node timer.
#include <gtest/gtest.h>

#include "engine/map/map.h"
#include "games/quarnish/mods/default/default.h"
#include "tests/scenario.h"

namespace {

nlohmann::json lists(scenario::Scenario& s) { return s.run("inv nodemeta:0,0,0")["lists"]; }

}  // namespace

TEST(Furnace, FuelBurnsDownAndCookedItemsGoToTheOutput) {
  scenario::Scenario s({"default"});
  s.ok({"join ann", "set 0,0,0 default:furnace", "give ann default:cobble 2", "give ann default:coal_lump 2"});
  // Only fuel goes into the fuel slot, and nothing into the output.
  EXPECT_EQ(s.run("move ann current_player main 0 nodemeta:0,0,0 fuel 0 0")["moved"], 0);
  EXPECT_EQ(s.run("move ann current_player main 0 nodemeta:0,0,0 dst 0 0")["moved"], 0);
  s.ok({"move ann current_player main 0 nodemeta:0,0,0 src 0 0", "move ann current_player main 1 nodemeta:0,0,0 fuel 0 0",
        "step 1"});
  EXPECT_EQ(s.run("node 0,0,0")["name"], "default:furnace_active");
  EXPECT_EQ(lists(s)["fuel"]["items"][0], "default:coal_lump");  // one lump burns
  EXPECT_NE(s.run("meta 0,0,0")["fields"]["formspec"].get<std::string>().find("default_furnace_fire_fg.png"),
            std::string::npos);

  // Kept across a restart: the cooking goes on where it stood.
  s.restart();
  s.ok({"join ann", "step 6"});
  nlohmann::json l = lists(s);
  EXPECT_EQ(l["dst"]["items"][0], "default:stone 2");
  EXPECT_EQ(l["src"]["items"][0], "");
  // With nothing left to cook the fire burns out and the second lump stays.
  s.ok({"step 40"});
  EXPECT_EQ(s.run("node 0,0,0")["name"], "default:furnace");
  EXPECT_EQ(lists(s)["fuel"]["items"][0], "default:coal_lump");
  EXPECT_EQ(s.run("meta 0,0,0")["fields"]["formspec"], s.api().tables().find<default_::Default>("default")
                                                               ->furnace_inactive_formspec);
}

TEST(Furnace, TheLavaBucketLeavesItsBucketAndAFullOutputStopsTheFurnace) {
  scenario::Scenario s({"default", "bucket"});
  s.ok({"join ann", "set 0,0,0 default:furnace", "give ann default:cobble", "give ann bucket:bucket_lava",
        "move ann current_player main 0 nodemeta:0,0,0 src 0 0", "move ann current_player main 1 nodemeta:0,0,0 fuel 0 0",
        "step 4"});
  nlohmann::json l = lists(s);
  EXPECT_EQ(l["fuel"]["items"][0], "bucket:bucket_empty");
  EXPECT_EQ(l["dst"]["items"][0], "default:stone");

  // Every output slot full: the next cobble does not cook, though the lava still burns.
  engine::Inventory& inv = s.api().map().get_meta({0, 0, 0})->inventory();
  for (int i = 0; i < 4; ++i) inv.set_stack("dst", i, engine::ItemStack("default:dirt", 99));
  s.ok({"give ann default:cobble", "move ann current_player main 0 nodemeta:0,0,0 src 0 0", "step 10"});
  l = lists(s);
  EXPECT_EQ(l["src"]["items"][0], "default:cobble");
  EXPECT_EQ(l["dst"]["items"][3], "default:dirt 99");
  // When the lava is spent with nothing cookable, the furnace goes out.
  s.ok({"step 60"});
  EXPECT_EQ(s.run("node 0,0,0")["name"], "default:furnace");
  EXPECT_EQ(s.run("meta 0,0,0")["timer"], nullptr);
}
