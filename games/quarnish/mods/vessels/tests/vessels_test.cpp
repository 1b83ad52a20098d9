/*
 * Checks the shelf's rules, its log lines and the recipes against a world loaded with the base and
 * vessel packages. Most tests share a fixture that places one shelf and then call the registered
 * callbacks directly, so a permission check moves nothing and slots are filled by writing to the
 * inventory. The recipe tests read the registered list and also craft from it. The last test goes
 * through console commands instead, where permission, transfer and logging run together.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "games/quarnish/mods/vessels/vessels.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"
#include "tests/scenario.h"

using namespace engine;
using testing_world::make_player;

namespace {

// Three different coordinates, so a swapped axis would show in the logged position.
const Pos kShelf{1, 2, 3};

// Member order matters: `api` is bound to the world, so `w` has to be declared and built first.
// `shelf` stays null until the constructor body has run.
struct VesselsTest : ::testing::Test {
  testing_world::TestWorld w{{"default", "vessels"}};
  Api& api = *w;
  const NodeDef* shelf = nullptr;

  VesselsTest() {
    testing_world::load_area(api);
    // The flask has rating 2 to show that any nonzero rating is accepted, not just 1; the pebble
    // is in no group and has to be refused.
    NodeDef foreign;
    foreign.groups = {{"vessel", 2}};
    api.register_node("test:flask", foreign);
    api.register_craftitem("test:pebble", ItemDef());
    // Placing the block runs its on_construct, which makes the form and the 16 slots that the
    // tests below rely on.
    api.map().set_node(kShelf, "vessels:shelf");
    shelf = api.registry().find_node("vessels:shelf");
  }
  // Uses the metadata pointer unchecked, so it needs the shelf placed by the constructor.
  Inventory& inv() { return api.map().get_meta(kShelf)->inventory(); }
  // Only asks how many items would be let in; the inventory stays as it was, so the cases of a
  // test do not affect each other.
  int put(const ItemStack& s, int index, const std::string& list = "vessels") {
    return shelf->allow_metadata_inventory_put(kShelf, list, index, s, make_player(api, "ann"));
  }
};

TEST_F(VesselsTest, TheShelfFormIsBuiltFromTheBasePieces) {
  // The expected text follows the building order: size, base pieces, the three lists, then one
  // hotbar image for each x from 0 to 7.
  const std::string expected =
      "size[8,7;]bgcolor[#080808BB;true]background[5,5;1,1;gui_formbg.png;true]"
      "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]"
      "list[context;vessels;0,0.3;8,2;]list[current_player;main;0,2.85;8,1;]"
      "list[current_player;main;0,4.08;8,3;8]"
      "image[0,2.85;1,1;gui_hb_bg.png]image[1,2.85;1,1;gui_hb_bg.png]image[2,2.85;1,1;gui_hb_bg.png]"
      "image[3,2.85;1,1;gui_hb_bg.png]image[4,2.85;1,1;gui_hb_bg.png]image[5,2.85;1,1;gui_hb_bg.png]"
      "image[6,2.85;1,1;gui_hb_bg.png]image[7,2.85;1,1;gui_hb_bg.png]";
  EXPECT_EQ(api.tables().find<vessels::Vessels>("vessels")->shelf_formspec, expected);
  // The same text has to be in the placed block's metadata, since on_construct copies it there.
  EXPECT_EQ(api.map().find_meta(kShelf)->get_string("formspec"), expected);
  EXPECT_EQ(inv().get_size("vessels"), 16);
}

TEST_F(VesselsTest, TheShelfTakesOneVesselPerEmptySlot) {
  // Fills slot 3, which makes it the occupied slot of the fifth case and the source of the first
  // moves.
  inv().set_stack("vessels", 3, ItemStack("vessels:glass_bottle"));
  struct Case {
    const char* item;
    int count, index;
    const char* list;
    int allowed;
  };
  // In order: a stack of five is cut to one, the last slot (15) is usable, a foreign vessel fits,
  // a plain item does not, slot 3 is taken, and a list with another name is refused.
  const Case cases[] = {
      {"vessels:glass_bottle", 5, 0, "vessels", 1}, {"vessels:steel_bottle", 1, 15, "vessels", 1},
      {"test:flask", 1, 0, "vessels", 1},           {"test:pebble", 1, 0, "vessels", 0},
      {"vessels:glass_bottle", 1, 3, "vessels", 0}, {"vessels:drinking_glass", 1, 0, "other", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(put(ItemStack(c.item, c.count), c.index, c.list), c.allowed) << c.item;

  // Written straight into the inventory, because the put rule would refuse a pebble.
  inv().set_stack("vessels", 4, ItemStack("test:pebble"));
  // The count and the player do not enter the rule, so 1 and null will do.
  auto move = [&](int from, int to) {
    return shelf->allow_metadata_inventory_move(kShelf, "vessels", from, "vessels", to, 1, nullptr);
  };
  EXPECT_EQ(move(3, 0), 1);
  EXPECT_EQ(move(3, 4), 0);  // occupied target
  EXPECT_EQ(move(4, 0), 0);  // not a vessel in the source slot
  EXPECT_EQ(move(7, 0), 0);  // nothing in the source slot
}

TEST_F(VesselsTest, OnlyAnEmptyShelfMayBeDug) {
  EXPECT_TRUE(shelf->can_dig(kShelf, nullptr));
  // The last slot is used so that a check of only the first slots would fail here.
  inv().set_stack("vessels", 15, ItemStack("vessels:glass_bottle"));
  EXPECT_FALSE(shelf->can_dig(kShelf, nullptr));
}

TEST_F(VesselsTest, EveryMovePutAndTakeIsLogged) {
  // The capture has to exist before the callbacks run. They are called by hand with no item really
  // moved, as the log text depends only on the player, the kind of action and the position.
  LogCapture log(LogLevel::action);
  auto ann = make_player(api, "ann");
  ItemStack bottle("vessels:glass_bottle");
  shelf->on_metadata_inventory_move(kShelf, "vessels", 0, "vessels", 1, 1, ann);
  shelf->on_metadata_inventory_put(kShelf, "vessels", 0, bottle, ann);
  shelf->on_metadata_inventory_take(kShelf, "vessels", 0, bottle, ann);
  EXPECT_EQ(log.at(LogLevel::action), (std::vector<std::string>{"ann moves stuff in vessels shelf at (1,2,3)",
                                                                "ann moves stuff to vessels shelf at (1,2,3)",
                                                                "ann takes stuff from vessels shelf at (1,2,3)"}));
}

TEST_F(VesselsTest, VesselsAndRecipes) {
  const NodeDef* steel = api.registry().find_node("vessels:steel_bottle");
  // Stops the test here on a missing block, since the lines below follow the pointer.
  ASSERT_TRUE(steel);
  EXPECT_EQ(steel->description, "Heavy Steel Bottle (empty)");
  EXPECT_EQ(steel->inventory_image, "vessels_steel_bottle_inv.png");
  EXPECT_EQ(steel->wield_image, "vessels_steel_bottle.png");
  EXPECT_FALSE(steel->walkable);
  EXPECT_EQ(steel->selection_box.fixed.at(0), (Box{-0.25, -0.5, -0.25, 0.25, 0.4, 0.25}));
  EXPECT_EQ(get_group(steel->groups, "attached_node"), 1);
  EXPECT_EQ(api.registry().find_item("vessels:glass_fragments")->description, "Pile of Glass Fragments");
  EXPECT_EQ(shelf->tiles.at(2).name, "default_wood.png^vessels_shelf.png");

  // The result is in order of registration and includes the recipes that only consume vessels,
  // such as the two cooking ones. The indexes used below depend on that order.
  const auto recipes = testing_world::recipes_of(api, "vessels:");
  std::vector<std::string> outputs;
  for (const CraftDef& c : recipes) outputs.push_back(craft_type_name(c.type) + " " + c.output);
  EXPECT_EQ(outputs, (std::vector<std::string>{
                         "shaped vessels:shelf", "shaped vessels:glass_bottle 10", "shaped vessels:drinking_glass 14",
                         "shaped vessels:steel_bottle 5", "shapeless vessels:glass_fragments",
                         "shapeless vessels:glass_fragments", "cooking default:glass", "cooking default:steel_ingot"}));
  // Index 2 is the drinking glass, whose bottom row is full; index 3 is the steel bottle, with
  // only the middle of that row filled.
  EXPECT_EQ(recipes[2].recipe[2], (std::vector<std::string>(3, "default:glass")));
  EXPECT_EQ(recipes[3].recipe[2], (std::vector<std::string>{"", "default:steel_ingot", ""}));
  EXPECT_EQ(recipes[5].items, (std::vector<std::string>(2, "vessels:drinking_glass")));
  EXPECT_FALSE(recipes[6].cooktime);
}

TEST_F(VesselsTest, VesselsAreRecycled) {
  // A normal craft is laid out three wide and cooking one wide. A craft without a match becomes
  // the word "nothing", so it can be compared like a result.
  auto craft = [&](CraftMethod m, std::vector<ItemStack> in) {
    auto r = api.craft().get_craft_result({m, m == CraftMethod::normal ? 3 : 1, std::move(in)});
    return r ? r->item.to_string() : std::string("nothing");
  };
  const ItemStack none;
  // The bottles lie in the second and fourth slots: a shapeless recipe ignores both places and
  // gaps.
  EXPECT_EQ(craft(CraftMethod::normal, {none, ItemStack("vessels:glass_bottle"), none, ItemStack("vessels:glass_bottle")}),
            "vessels:glass_fragments");
  EXPECT_EQ(craft(CraftMethod::normal, {ItemStack("vessels:drinking_glass"), ItemStack("vessels:drinking_glass")}),
            "vessels:glass_fragments");
  // A mixed pair matches neither of the two fragment recipes.
  EXPECT_EQ(craft(CraftMethod::normal, {ItemStack("vessels:glass_bottle"), ItemStack("vessels:drinking_glass")}),
            "nothing");
  EXPECT_EQ(craft(CraftMethod::cooking, {ItemStack("vessels:glass_fragments")}), "default:glass");
  EXPECT_EQ(craft(CraftMethod::cooking, {ItemStack("vessels:steel_bottle")}), "default:steel_ingot");
  const ItemStack g("default:glass");
  // Read in rows of three this is glass, gap, glass twice, then a single glass in the middle: the
  // bottle's shape.
  EXPECT_EQ(craft(CraftMethod::normal, {g, none, g, g, none, g, none, g, none}), "vessels:glass_bottle 10");
}

}  // namespace

TEST(VesselsConsole, AShelfTakesOneBottlePerSlot) {
  scenario::Scenario s({"default", "vessels"});
  s.ok({"join ann", "set 0,0,0 vessels:shelf", "give ann vessels:glass_bottle 5", "rightclick ann 0,0,0", "log"});
  // Five bottles are asked for and one is moved, so four stay in the player's first slot; the
  // shelf then holds a vessel and cannot be dug.
  nlohmann::json j = s.run("move ann current_player main 0 nodemeta:0,0,0 vessels 0 5");
  EXPECT_EQ(j["moved"], 1);
  EXPECT_EQ(s.run("inv player:ann main")["lists"]["main"]["items"][0], "vessels:glass_bottle 4");
  EXPECT_EQ(s.run("log")["lines"], nlohmann::json::array({"ann moves stuff to vessels shelf at (0,0,0)"}));
  EXPECT_EQ(s.run("dig ann 0,0,0")["dug"], false);
}
