/*
 * Drives the crafting screens through text commands in a world with the armor and creative
 * packages loaded, and checks the replies. One test follows a survival player from crafting a
 * workbench to the thrown grid, a widened chest and the workbench form; the other pages the
 * creative form and counts its items. Steps of game time let delayed calls and the chest ABM run
 * before their results are read.
 */
#include <gtest/gtest.h>

#include "mods/tarvick/tests/console_world.h"

using armor_testing::ConsoleWorld;

namespace {
const std::vector<std::string> kPackages{"default",  "bones",    "playermodel", "simplehand", "pennrick",
                                         "creative", "tarvick",  "crafting"};
}

TEST(ScreensConsole, InventoryFormCraftsThrowsAndChestsWiden) {
  ConsoleWorld s(kPackages);
  s.ok({"join ann", "step 1.1", "give ann default:wood 4"});
  std::string form = s.run("form ann")["inventory_formspec"];
  EXPECT_TRUE(form.ends_with("inv"));
  EXPECT_NE(form.find("list[detached:ann_armor;armor;2,0;1,1;1]"), std::string::npos);
  // Zero-based slots 1, 2, 4 and 5 are the 2 by 2 square the inventory form shows, and one wood in
  // each matches the workbench recipe.
  for (int slot : {1, 2, 4, 5}) s.ok({"move ann current_player main 0 current_player craft " + std::to_string(slot) + " 1"});
  EXPECT_EQ(s.run("inv player:ann craftpreview")["lists"]["craftpreview"]["items"][0], "crafting:workbench");
  s.ok({"fields ann - quit=true"});
  auto objects = s.run("objects")["objects"];
  // Four craft slots held one wood each, and each stack is thrown as its own entity.
  EXPECT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0]["item"], "default:wood");
  s.ok({"set 3,9,0 default:chest", "step 1.1"});
  EXPECT_EQ(s.run("meta 3,9,0")["lists"]["main"]["size"], 36);
  s.ok({"set 4,9,0 crafting:workbench"});
  EXPECT_EQ(s.run("rightclick ann 4,9,0")["form"], "main");
}

TEST(ScreensConsole, CreativeFormPagesOverEveryOfferedItem) {
  ConsoleWorld s(kPackages, {{"creative_mode", "true"}});
  s.ok({"join ann", "step 1.6"});
  std::string form = s.run("form ann")["inventory_formspec"];
  EXPECT_TRUE(form.ends_with("p1"));
  s.ok({"fields ann - creative_next=1"});
  form = s.run("form ann")["inventory_formspec"];
  EXPECT_TRUE(form.ends_with("p2"));
  EXPECT_NE(form.find("list[detached:creative;main;0.02,1.75;9,5;45]"), std::string::npos);
  auto items = s.run("inv detached:creative main")["lists"]["main"]["items"];
  engine::Api& api = *s.world.api;
  size_t offered = 0;
  for (const std::string& name : api.registry().items_in_order()) {
    const engine::ItemDef* d = api.registry().find_item(name);
    // Adds 1 for an item that has a description and is not kept out by its group, which is the
    // rule the shared list is compared with.
    offered += !d->description.empty() && engine::get_group(d->groups, "not_in_creative_inventory") == 0;
  }
  EXPECT_EQ(items.size(), offered);
}
