// The pack at the operator's console: crafting ladders, the soft-touch shovel, a gate.
#include <gtest/gtest.h>

#include "mods/solvenna/tests/pack_world.h"
#include "tests/scenario.h"

namespace {

TEST(PackConsole, LaddersShovelAndGate) {
  scenario::Scenario s(pack_test::kPackages);
  s.ok({"join ann", "give ann default:stick 7"});
  // The H of sticks: slots 0, 2, 3, 4, 5, 6, 8 of the 3x3 grid.
  for (int cell : {0, 2, 3, 4, 5, 6, 8}) {
    s.ok({"move ann current_player main 0 current_player craft " + std::to_string(cell) + " 1"});
  }
  auto inv = s.ok({"step 0.1", "inv player:ann craftpreview"});
  EXPECT_EQ(inv["lists"]["craftpreview"]["items"][0], "default:ladder 2");

  s.ok({"set 0,0,0 default:dirt_with_grass", "give ann solvenna:shovel_crystal", "wield ann 0"});
  auto used = s.ok({"use ann 0,0,0"});
  EXPECT_EQ(used["wielded"], "solvenna:shovel_crystal 1 655");
  EXPECT_EQ(s.ok({"node 0,0,0"})["name"], "air");
  auto main = s.ok({"inv player:ann main"})["lists"]["main"]["items"];
  EXPECT_NE(std::find(main.begin(), main.end(), "default:dirt_with_grass"), main.end());

  s.ok({"set 3,0,0 solvenna:woodgate_closed 2", "rightclick ann 3,0,0"});
  auto node = s.ok({"node 3,0,0"});
  EXPECT_EQ(node["name"], "solvenna:woodgate_open");
  EXPECT_EQ(node["param2"], 2);
  auto sounds = s.ok({"sounds"})["sounds"];
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back()["name"], "door_open");
  s.ok({"rightclick ann 3,0,0"});
  EXPECT_EQ(s.ok({"node 3,0,0"})["name"], "solvenna:woodgate_closed");
}

}  // namespace

namespace {

// Onions grow on wet soil in daylight and never on plain dirt; base grass by jungle dirt turns
// jungle. The shared random source is a fixed-seed one, so the run is the same every time.
TEST(PackConsole, LivingWorldAtTheConsole) {
  engine::ScopedRandom fixed(std::make_unique<engine::ScriptedRandom>());
  scenario::Scenario s(pack_test::kPackages);
  // Water in a stone basin under the soil keeps it wet.
  s.ok({"set 0,3,0 default:water_source", "set 0,2,0 default:stone", "set -1,3,0 default:stone",
        "set 1,3,0 default:stone", "set 0,3,-1 default:stone", "set 0,3,1 default:stone"});
  s.ok({"set 0,4,0 farming:soil_wet", "set 0,5,0 solvenna:onion_1", "set 2,4,0 default:dirt",
        "set 2,5,0 solvenna:onion_1", "set 3,4,0 farming:soil_wet", "set 10,4,0 default:dirt_with_grass",
        "set 11,4,0 solvenna:jungle_dirt"});
  s.ok({"step 300"});
  const std::string wet = s.ok({"node 0,5,0"})["name"];
  EXPECT_NE(wet, "solvenna:onion_1");
  EXPECT_EQ(wet.rfind("solvenna:onion_", 0), 0u);
  EXPECT_EQ(s.ok({"node 2,5,0"})["name"], "solvenna:onion_1");
  EXPECT_EQ(s.ok({"node 10,4,0"})["name"], "solvenna:jungle_dirt");
}

}  // namespace
