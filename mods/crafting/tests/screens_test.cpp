/*
 * Compares the forms of the crafting screens with their exact text and checks what happens around
 * them: chest widening, the thrown craft grid, the armor wrapper and the workbench. The tests
 * build a small world, change nodes, inventories or armor records, and then call a form function
 * or step the game time. The expected strings are written out here from shared pieces, so a
 * changed layout constant makes them fail. Random throws are scripted to make positions exact.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/entities/entities.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/crafting/crafting.h"
#include "mods/tarvick/tests/armor_world.h"

using namespace engine;
using armor_testing::ArmorWorld;
using armor_testing::Options;

namespace {

// The armor option adds the "tarvick" package, whose presence at load time makes the screens
// include armor slots.
Options screens(bool armor, bool creative = false) {
  Options o;
  o.packages = {"default", "playermodel", "simplehand", "crafting"};
  if (armor) o.packages.insert(o.packages.end(), {"tarvick", "pennrick"});
  if (creative) o.settings = {{"creative_mode", "true"}};
  return o;
}

// Left without its closing bracket, so that a case can add the armor background before closing the
// element.
const std::string kHead = "size[9,8.75]background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory.png";
const std::string kColours = "bgcolor[#080808BB;true]listcolors[#9990;#FFF7;#FFF0;#160816;#D4D2FF]";
const std::string kRows = "list[current_player;main;0,4.5;9,3;9]list[current_player;main;0,7.74;9,1;]";
const std::string kCraft =
    "list[current_player;craft;4,1;2,1;1]list[current_player;craft;4,2;2,1;4]"
    "list[current_player;craftpreview;7.05,1.53;1,1;]inv";

// Cells in rows 0 to 3 show start indices 1 to 4 of the one "armor" list, the layout used when the
// player has a record.
std::string armor_lists(const std::string& name) {
  std::string out;
  for (int i = 1; i <= 4; ++i)
    out += "list[detached:" + name + "_armor;armor;2," + std::to_string(i - 1) + ";1,1;" + std::to_string(i) + "]";
  return out;
}

}  // namespace

TEST(Screens, SurvivalAndWorkbenchForms) {
  struct Case {
    const char* what;
    bool armor;
    std::string preview;  // set on the armor's record; "-" for no record at all
    std::string expected;
  };
  // Expected when the player has no armor record: four separate lists in the same four cells.
  const std::string legacy =
      "list[detached:ann_armor;armor_head;2,0;1,1;]list[detached:ann_armor;armor_torso;2,1;1,1;]"
      "list[detached:ann_armor;armor_legs;2,2;1,1;]list[detached:ann_armor;armor_feet;2,3;1,1;]";
  const Case cases[] = {
      {"no armor", false, "", kHead + "]" + kColours + "image[0,0;3,4;crafting_inventory_player.png]" + kRows + kCraft},
      {"armor without a record", true, "-",
       kHead + "^crafting_inventory_armor.png]" + kColours + "image[0,0;3,4;crafting_inventory_player.png]" + legacy +
           kRows + kCraft},
      {"default preview with a piece", true, "character_preview.png^tarvick_helmet_steel_preview.png",
       kHead + "^crafting_inventory_armor.png]" + kColours +
           "image[0,0;2,4;crafting_player2d.png^tarvick_helmet_steel_preview.png]" + armor_lists("ann") + kRows +
           kCraft},
      {"another skin's preview", true, "alien_preview.png^x.png",
       kHead + "^crafting_inventory_armor.png]" + kColours + "image[0,0;2,4;alien_preview.png^x.png]" +
           armor_lists("ann") + kRows + kCraft},
  };
  for (const Case& c : cases) {
    // A new world for each case, so that altered armor records do not carry over.
    ArmorWorld w(screens(c.armor));
    PlayerPtr p = w.join("ann");
    if (c.armor) {
      if (c.preview == "-") {
        // Both records have to go: the missing definition selects the separate lists, and the
        // missing texture selects the plain player image.
        w.armor().def.erase("ann");
        w.armor().textures.erase("ann");
      } else {
        w.armor().textures["ann"].preview = c.preview;
      }
    }
    // Called directly because the armor records were edited after joining, so the stored form may
    // not reflect them.
    EXPECT_EQ(crafting::inventory_form(w.api(), *p, c.armor), c.expected) << c.what;
    // Without armor nothing has changed since the join, so the stored form must be this very text.
    if (!c.armor) {
      EXPECT_EQ(p->inventory_formspec, c.expected);
    }
    EXPECT_EQ(p->inventory.get_size("main"), 36);
    EXPECT_EQ(p->inventory.get_width("craft"), 3);
  }
  EXPECT_EQ(crafting::workbench_form(),
            "size[9,8.75]background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory_workbench.png]" +
                kColours + kRows + "list[current_player;craft;2,0.5;3,3;]list[current_player;craftpreview;6.05,1.5;1,1;]wob");
}

TEST(Screens, BaseTableEntries) {
  ArmorWorld w(screens(false));
  auto& d = *w.api().tables().find<default_::Default>("default");
  const std::string rows = "list[current_player;main;0,4.5;9,3;9]list[current_player;main;0,7.74;9,1;]";
  EXPECT_EQ(d.furnace_inactive_formspec,
            "size[9,8.75]background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory_furnace.png]" +
                kColours + rows +
                "list[current_name;src;2,0.5;1,1;]image[2,1.5;1,1;crafting_furnace_fire_bg.png]"
                "list[current_name;fuel;2,2.5;1,1;]list[current_name;dst;5,1.5;1,1;]");
  Map& map = w.api().map();
  // Two blocks are needed: the furnace at y = 10 lies in block 0 and the locked chest at y = -2 in
  // block -1.
  map.create_block({0, 0, 0});
  map.create_block({0, -1, 0});
  ASSERT_TRUE(map.set_node({0, 10, 0}, "default:furnace"));
  Inventory& dst = map.get_meta({0, 10, 0})->inventory();
  // The third slot is filled and the first two stay empty, so the trimming has to go by the last
  // occupied index rather than by the number of stacks.
  dst.set_stack("dst", 2, ItemStack::from_string("default:glass 5"));
  std::string active = d.get_furnace_active_formspec({0, 10, 0}, 30);
  EXPECT_NE(active.find("image[2,1.5;1,1;crafting_furnace_fire_bg.png^[lowpart:70:default_furnace_fire_fg.png]"),
            std::string::npos);
  EXPECT_EQ(dst.get_size("dst"), 3);  // down to the last stack, never dropping it
  dst.set_stack("dst", 2, ItemStack());
  // Called for its effect on the list, so the returned text is ignored. With no stacks left, one
  // slot remains.
  d.get_furnace_active_formspec({0, 10, 0}, 0);
  EXPECT_EQ(dst.get_size("dst"), 1);
  const std::string chest_rows = "list[current_player;main;0,5.5;9,3;9]list[current_player;main;0,8.74;9,1;]";
  EXPECT_EQ(d.chest_formspec, "size[9,9.75]background[-0.19,-0.25;9.41,10.48;crafting_inventory_chest.png]" + kColours +
                                  "list[current_name;main;0,0.3;9,4;]" + chest_rows);
  ASSERT_TRUE(map.set_node({1, -2, 3}, "default:chest_locked"));
  EXPECT_EQ(d.get_locked_chest_formspec({1, -2, 3}),
            "size[9,9.75]background[-0.19,-0.25;9.41,10.48;crafting_inventory_chest.png]" + kColours +
                "list[nodemeta:1,-2,3;main;0,0.3;9,4;]" + chest_rows);
  // No time has been stepped, so the widening must come from asking for the form.
  EXPECT_EQ(map.find_meta({1, -2, 3})->inventory().get_size("main"), 36);
}

// Three chests separate the conditions: a new one grows to 36, one stamped with the current
// version keeps its 32 slots, and a locked one is passed over because the ABM does not name it.
TEST(Screens, ChestWideningOnceASecond) {
  ArmorWorld w(screens(false));
  Map& map = w.api().map();
  map.create_block({0, 0, 0});
  ASSERT_TRUE(map.set_node({0, 10, 0}, "default:chest"));
  ASSERT_TRUE(map.set_node({2, 10, 0}, "default:chest"));
  map.get_meta({2, 10, 0})->set_int("chest_inv_ver", 2);  // already at version 2: left alone
  ASSERT_TRUE(map.set_node({4, 10, 0}, "default:chest_locked"));
  // Just over the ABM's one second interval.
  w.step(1.1);
  EXPECT_EQ(map.find_meta({0, 10, 0})->inventory().get_size("main"), 36);
  EXPECT_EQ(map.find_meta({0, 10, 0})->get_int("chest_inv_ver"), 2);
  EXPECT_EQ(map.find_meta({2, 10, 0})->inventory().get_size("main"), 32);
  EXPECT_EQ(map.find_meta({4, 10, 0})->inventory().get_size("main"), 32);
}

TEST(Screens, ClosingAFormThrowsTheWholeGrid) {
  ArmorWorld w(screens(false));
  PlayerPtr p = w.join("ann");
  p->set_pos({0, 10, 0});
  // The sticks are in slots 0, 4 and 8 with counts 1, 5 and 9, so the count tells which slot an
  // entity came from.
  for (int i : {0, 4, 8}) p->inventory.set_stack("craft", i, ItemStack::from_string("default:stick " + std::to_string(i + 1)));
  // Two draws per stack, x first, each times 0.2: (1, 2) gives 0.2 and 0.4, (3, 1) gives 0.6 and
  // 0.2, and (2, 3) gives 0.4 and 0.6. The height is 10 + 1.2 = 11.2.
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{1, 2, 3, 1, 2, 3}));
  w.api().players().submit_fields("ann", "", {{"quit", "true"}});
  auto items = w.api().entities().active();
  ASSERT_EQ(items.size(), 3u);
  const Vec3 at[] = {{0.2, 11.2, 0.4}, {0.6, 11.2, 0.2}, {0.4, 11.2, 0.6}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(items[i]->get_pos().x, at[i].x, 1e-9);
    EXPECT_NEAR(items[i]->get_pos().y, at[i].y, 1e-9);
    EXPECT_NEAR(items[i]->get_pos().z, at[i].z, 1e-9);
    EXPECT_NEAR(items[i]->velocity.y, 2, 1e-9);  // looking along +z: (0, 0, 4) + (0, 2, 0)
    EXPECT_NEAR(items[i]->velocity.z, 4, 1e-9);
  }
  EXPECT_EQ(items[2]->item.to_string(), "default:stick 9");
  EXPECT_TRUE(p->inventory.is_empty("craft"));
  EXPECT_TRUE(p->inventory_formspec.ends_with("inv"));

  // No entity for the stack: it stays in its slot.
  EntityDef refuse;
  // The item entity removes itself as it activates, so item_drop gets no entity and reports false.
  refuse.on_activate = [](Entity& e, const std::string&, double) { e.remove(); };
  w.api().entities().register_entity(Entities::kItemEntity, refuse);
  p->inventory.set_stack("craft", 1, ItemStack("default:stick"));
  w.api().players().submit_fields("ann", "", {{"quit", "true"}});
  EXPECT_EQ(p->inventory.get_stack("craft", 1).to_string(), "default:stick");
}

TEST(Screens, ClosingInCreativeModeThrowsNothingAndOneWrapperForManyJoins) {
  ArmorWorld w(screens(true, true));
  PlayerPtr ann = w.join("ann");
  w.join("bob");
  w.join("cyd");
  // Long enough for the delayed hotbar calls, the wrapper's installation and the creative form.
  w.step(2);
  EXPECT_TRUE(ann->inventory_formspec.ends_with("p1"));
  EXPECT_EQ(ann->hotbar_itemcount, 9);
  EXPECT_EQ(ann->hotbar_image, "crafting_hotbar.png");
  // With a form ending in "p1", on_fields returns before the grid is touched.
  ann->inventory.set_stack("craft", 0, ItemStack("default:stick"));
  w.api().players().submit_fields("ann", "", {{"quit", "true"}});
  EXPECT_TRUE(w.api().entities().active().empty());
  // One recomputation rebuilds the form once: one creative form call queued.
  size_t before = w.api().world().pending_calls();
  // If the three joins had nested three wrappers, this call would queue three creative forms
  // instead of one.
  w.armor().set_player_armor(w.armor(), ann);
  EXPECT_EQ(w.api().world().pending_calls(), before + 1);
  // The survival form is in place until the queued call runs.
  EXPECT_TRUE(ann->inventory_formspec.ends_with("inv"));
}

TEST(Screens, WorkbenchRightClickAndRecipe) {
  ArmorWorld w(screens(false));
  PlayerPtr p = w.join("ann");
  ASSERT_TRUE(w.api().map().set_node({0, 9, 0}, "crafting:workbench"));
  EXPECT_TRUE(w.api().world().player_rightclick(p, {0, 9, 0}));
  ASSERT_FALSE(p->shown_forms.empty());
  EXPECT_EQ(p->shown_forms.front().formname, "main");
  // The form is shown under the name "main"; it is not written to the player's inventory form.
  EXPECT_EQ(p->shown_forms.front().formspec, crafting::workbench_form());
  const NodeDef* wb = w.api().registry().find_node("crafting:workbench");
  EXPECT_EQ(wb->groups, (Groups{{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}));
  // The 2x2 recipe is made in the inventory's two-by-two view (grid slots 2, 3, 5, 6).
  for (int i : {1, 2, 4, 5}) p->inventory.set_stack("craft", i, ItemStack("default:wood"));
  w.api().players().update_craft_preview(*p);
  EXPECT_EQ(p->inventory.get_stack("craftpreview", 0).to_string(), "crafting:workbench");
}
