/*
 * Plays one continuous story through console commands and checks the JSON answers. Each stage
 * relies on the state left by the one before, so the stages cannot be reordered or run alone.
 */
#include <gtest/gtest.h>

#include "mods/tarvick/tests/console_world.h"

using armor_testing::ConsoleWorld;

// A full steel set protects, wears after a punch, lies in the bones a second after death, and a
// walking player runs "walk" at 30 frames per second, 15 when sneaking.
TEST(ArmorConsole, SteelSetFromJoinToBones) {
  ConsoleWorld s({"default", "bones", "playermodel", "simplehand", "pennrick", "creative", "tarvick"});
  s.ok({"join ann", "join bob", "step 1.1"});
  EXPECT_EQ(s.run("player ann")["armor_groups"], (nlohmann::json{{"fleshy", 100}}));
  int slot = 0;
  for (const char* piece : {"helmet", "chestplate", "leggings", "boots"}) {
    s.ok({std::string("give ann tarvick:") + piece + "_steel"});
    // Each piece is moved out before the next is given, so main slot 0 is free again; the armor
    // slots fill as helmet 0, chestplate 1, leggings 2, boots 3.
    auto moved = s.run("move ann current_player main 0 detached:ann_armor armor " + std::to_string(slot++) + " 1");
    EXPECT_EQ(moved["moved"], 1);
  }
  auto state = s.run("player ann");
  EXPECT_EQ(state["armor_groups"], (nlohmann::json{{"fleshy", 56}, {"level", 2}}));
  EXPECT_EQ(state["mesh"], "tarvick_character.b3d");
  auto punch = s.run("punch bob player:ann");
  EXPECT_EQ(punch["damage"], 1);
  EXPECT_EQ(punch["hp"], 19);
  s.ok({"step 1.2"});
  auto armor = s.run("inv detached:ann_armor armor")["lists"]["armor"]["items"];
  EXPECT_EQ(armor[0], "tarvick:helmet_steel 1 500");
  s.ok({"control ann up=1", "step 0.2"});
  EXPECT_EQ(s.run("player ann")["animation"], (nlohmann::json{{"start", 168}, {"end", 187}, {"speed", 30.0}, {"blend", 0.0}}));
  s.ok({"control ann sneak=1", "step 0.2"});
  EXPECT_EQ(s.run("player ann")["animation"]["speed"], 15.0);
  // Read before the death, because the bones are looked up where ann stood. Adding 0.5 and
  // flooring picks the nearest node, for negatives too: -1.2 gives -1.
  auto pos = s.run("player ann")["pos"];
  s.ok({"die ann", "step 1.1"});
  std::string at = std::to_string((int)std::floor(pos[0].get<double>() + 0.5)) + "," +
                   std::to_string((int)std::floor(pos[1].get<double>() + 0.5)) + "," +
                   std::to_string((int)std::floor(pos[2].get<double>() + 0.5));
  auto bones = s.run("meta " + at);
  EXPECT_EQ(bones["fields"]["owner"], "ann");
  EXPECT_EQ(bones["lists"]["main"]["items"][3], "tarvick:boots_steel 1 500");
  // An unknown target must give an answer with "ok" false, so run() is used, as ok() expects true.
  EXPECT_EQ(s.run("punch ann player:nobody")["ok"], false);
}
