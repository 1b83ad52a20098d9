// The base tools on the base blocks: what each digs and how fast, the hand where a tool does not
// serve, and a player felling a tree and digging dirt through the operator's console.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/console.h"
#include "engine/world/world.h"
#include "tests/fixture.h"

using namespace engine;

namespace {

DigParams dig(Api& api, const std::string& tool, const char* node) {
  const NodeDef* d = api.registry().find_node(node);
  EXPECT_TRUE(d) << node;
  return api.world().dig_params(d ? d->groups : Groups{}, tool.empty() ? ItemStack() : ItemStack(tool));
}

TEST(BaseTools, WhatEachToolDigsAndHowFast) {
  testing_world::TestWorld w{{"default"}};
  struct Case {
    const char* tool;  // "" is the empty hand
    const char* node;
    bool diggable;
    double time;
    bool by_hand;  // the hand's capabilities decide
  };
  const Case cases[] = {
      {"", "default:tree", true, 3.5, true},
      {"default:axe_wood", "default:tree", true, 2.0, false},
      {"default:axe_wood", "default:wood", true, 2.0, false},
      {"default:axe_steel", "default:tree", true, 1.0, false},
      {"default:shovel_wood", "default:gravel", true, 1.2, false},
      {"default:shovel_wood", "default:dirt", true, 0.5, false},
      {"default:shovel_diamond", "default:dirt", true, 0.5 / 3.5, false},
      {"", "default:stone", false, 0, false},
      {"default:pick_wood", "default:stone", true, 0.8, false},
      {"default:pick_wood", "default:stone_with_iron", true, 1.6, false},
      {"default:pick_wood", "default:stone_with_diamond", false, 0, false},
      {"default:pick_stone", "default:stone_with_diamond", true, 4.0 / 1.3, false},
      {"default:pick_stone", "default:obsidian", false, 0, false},  // level 2
      {"default:pick_steel", "default:obsidian", true, 2.0, false},
      {"default:pick_bronze", "default:steelblock", true, 2.0, false},
      {"default:pick_steel", "default:diamondblock", false, 0, false},  // level 3
      {"default:pick_mese", "default:diamondblock", true, 4.0 / 3.0, false},
      {"default:pick_diamond", "default:diamondblock", true, 4.0 / 3.5, false},
      {"default:sword_wood", "default:leaves", true, 0.35, false},
      // What a tool does not dig, or digs slower, the hand digs as it would empty.
      {"default:pick_steel", "default:dirt", true, 0.7, true},
      {"default:pick_diamond", "default:tree", true, 3.5, true},
      {"default:pick_wood", "default:leaves", true, 0.4, true},
      {"default:sword_wood", "default:gravel", true, 3.0, true},
      {"default:dirt", "default:dirt", true, 0.7, true},  // a block in the hand is no tool
      {"default:axe_diamond", "default:stone", false, 0, false},
  };
  for (const Case& c : cases) {
    std::string what = std::string(*c.tool ? c.tool : "hand") + " on " + c.node;
    DigParams d = dig(*w, c.tool, c.node);
    EXPECT_EQ(d.diggable, c.diggable) << what;
    if (!c.diggable) continue;
    EXPECT_NEAR(d.time, c.time, 1e-9) << what;
    DigParams hand = dig(*w, "", c.node);
    if (c.by_hand) {
      EXPECT_EQ(d.group, hand.group) << what;
      EXPECT_EQ(d.wear, 0) << what << ": the tool is not used";
    } else if (*c.tool) {
      EXPECT_GT(d.wear, 0) << what;
    }
  }
}

// Along the materials each kind digs its blocks no slower and lasts longer; mese and diamond fastest.
TEST(BaseTools, BetterMaterialsDigFasterAndLastLonger) {
  testing_world::TestWorld w{{"default"}};
  const std::pair<const char*, const char*> kinds[] = {
      {"pick", "default:cobble"}, {"shovel", "default:gravel"}, {"axe", "default:tree"}, {"sword", "default:leaves"}};
  const char* materials[] = {"wood", "stone", "steel", "bronze", "mese", "diamond"};
  for (const auto& [kind, node] : kinds) {
    DigParams last;
    for (const char* m : materials) {
      std::string tool = std::string("default:") + kind + "_" + m;
      DigParams d = dig(*w, tool, node);
      ASSERT_TRUE(d.diggable) << tool;
      if (m != materials[0]) {
        EXPECT_LE(d.time, last.time) << tool;
        EXPECT_LT(d.wear, last.wear) << tool;
      }
      last = d;
    }
    EXPECT_LT(dig(*w, std::string("default:") + kind + "_diamond", node).time,
              dig(*w, std::string("default:") + kind + "_steel", node).time)
        << kind;
  }
}

nlohmann::json say(app::Console& console, const std::string& line) {
  nlohmann::json j = nlohmann::json::parse(app::answer_text(console.execute(line)));
  EXPECT_EQ(j.value("ok", false), true) << line << " -> " << j.dump();
  return j;
}

// The console's dig digs with the wielded tool, or the hand; the stored blocks and the inventory
// show what was dug, and a tool the hand stood in for keeps its wear.
TEST(BaseTools, APlayerFellsATreeAndDigsDirtWithAPick) {
  testing_world::TestWorld w({"default"}, {}, "singlenode");
  app::Console console(*w);
  for (const char* line : {"join ann", "set 0,1,0 default:tree", "set 0,2,0 default:tree", "set 1,1,0 default:dirt",
                           "give ann default:axe_wood", "give ann default:pick_steel"})
    say(console, line);
  nlohmann::json j = say(console, "dig ann 0,1,0");
  EXPECT_EQ(j["dug"], true);
  EXPECT_EQ(j["time"], 2.0);
  EXPECT_EQ(j["now"], "air");
  std::string axe = j["wielded"];
  EXPECT_TRUE(axe.starts_with("default:axe_wood 1 ")) << axe << ": worn by one use";

  say(console, "wield ann 1");
  j = say(console, "dig ann 1,1,0");
  EXPECT_EQ(j["dug"], true);
  EXPECT_EQ(j["time"], 0.7);
  EXPECT_EQ(j["wielded"], "default:pick_steel");
  j = say(console, "dig ann 0,2,0");  // the pick does not chop: the hand does, slowly
  EXPECT_EQ(j["dug"], true);
  EXPECT_EQ(j["time"], 3.5);
  EXPECT_EQ(say(console, "node 0,2,0")["name"], "air");
  nlohmann::json items = say(console, "inv player:ann main")["lists"]["main"]["items"];
  EXPECT_EQ(items[0], axe);
  EXPECT_EQ(items[1], "default:pick_steel");
  EXPECT_EQ(items[2], "default:tree 2");
  EXPECT_EQ(items[3], "default:dirt");
}

}  // namespace
