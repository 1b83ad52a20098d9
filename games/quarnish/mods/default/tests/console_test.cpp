// The base package's storage blocks driven through the operator's console, as a player would.
#include <gtest/gtest.h>

#include "tests/scenario.h"

TEST(DefaultConsole, ALockedChestRefusesEveryoneButItsOwner) {
  scenario::Scenario s({"default"});
  s.ok({"join ann", "join bob", "set 0,0,0 t:stone", "give ann default:chest_locked", "give ann default:dirt 5",
        "give bob default:dirt 3"});
  nlohmann::json placed = s.run("place ann 0,0,0 0,1,0");
  ASSERT_EQ(placed["above"], "default:chest_locked");
  EXPECT_EQ(s.run("meta 0,1,0")["fields"]["infotext"], "Locked Chest (owned by ann)");

  // Bob sees no form, moves nothing in, and cannot dig it.
  nlohmann::json click = s.run("rightclick bob 0,1,0");
  EXPECT_TRUE(click["form"].is_null());
  EXPECT_EQ(s.run("move bob current_player main 1 nodemeta:0,1,0 main 0 0")["moved"], 0);
  EXPECT_EQ(s.run("dig bob 0,1,0")["dug"], false);

  // Ann opens it, fills it, and may not dig it while it holds something.
  EXPECT_EQ(s.run("rightclick ann 0,1,0")["form"], "default:chest_locked");
  EXPECT_NE(s.run("form ann")["formspec"].get<std::string>().find("list[nodemeta:0,1,0;main;0,0.3;8,4;]"),
            std::string::npos);
  EXPECT_EQ(s.run("move ann current_player main 1 nodemeta:0,1,0 main 0 0")["moved"], 5);
  EXPECT_EQ(s.run("inv nodemeta:0,1,0 main")["lists"]["main"]["items"][0], "default:dirt 5");
  nlohmann::json lines = s.run("log")["lines"];
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ann moves stuff to locked chest at (0,1,0)"), lines.end());
  EXPECT_EQ(s.run("dig ann 0,1,0")["dug"], false);
}

TEST(DefaultConsole, ASignIsWrittenAndReadBack) {
  scenario::Scenario s({"default"});
  s.ok({"join ann", "set 0,0,0 t:stone", "give ann default:sign_wall"});
  ASSERT_EQ(s.run("place ann 0,0,0 0,1,0")["above"], "default:sign_wall");
  EXPECT_EQ(s.run("rightclick ann 0,1,0")["form"], "nodemeta:0,1,0");
  // "Hi, there; [x]" percent-encoded.
  s.ok({"fields ann nodemeta:0,1,0 text=Hi%2C%20there%3B%20%5Bx%5D"});
  nlohmann::json meta = s.run("meta 0,1,0")["fields"];
  EXPECT_EQ(meta["text"], "Hi, there; [x]");
  EXPECT_EQ(meta["infotext"], "\"Hi, there; [x]\"");
  // Shown again, the text stands escaped as the field's default and cannot end the element.
  s.ok({"rightclick ann 0,1,0"});
  EXPECT_EQ(s.run("form ann")["formspec"], "field[text;;Hi\\, there\\; \\[x\\]]");
  nlohmann::json lines = s.run("log")["lines"];
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ann wrote \"Hi, there; [x]\" to sign at (0,1,0)"), lines.end());
}
