/*
 * Checks the creative screens at three levels: the form text and item filter as plain functions,
 * the callbacks in a world with a joined player, and the separate creative_inventory package alone
 * and beside them. The world tests send form fields or move items, then read the player's stored
 * form and the shared detached "creative" list. Joining sets up the screens' part and a delayed
 * call puts its form in place, so those tests step past half a second before they look at it.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "mods/crafting/crafting.h"
#include "mods/haskeld/mods/creative_inventory/creative_inventory.h"
#include "mods/tarvick/tests/armor_world.h"

using namespace engine;
using armor_testing::ArmorWorld;
using armor_testing::Options;

namespace {

// Extra packages are appended after "crafting". With on set to false the creative_mode setting is
// left out altogether, rather than set to "false".
Options creative(std::vector<std::string> extra = {}, bool on = true) {
  Options o;
  o.packages = {"default", "simplehand", "crafting"};
  o.packages.insert(o.packages.end(), extra.begin(), extra.end());
  if (on) o.settings = {{"creative_mode", "true"}};
  return o;
}

// Cuts out the slider element from its x position up to and including the closing bracket, or
// returns an empty string when the form has no slider.
std::string slider(const std::string& form) {
  auto at = form.find("image[9.05,");
  return at == std::string::npos ? "" : form.substr(at, form.find(']', at) - at + 1);
}

// Dereferences the lookup directly, so the list must have been created before this is called.
Inventory& shared_list(ArmorWorld& w) { return *w.api().players().detached_inventory("creative"); }

}  // namespace

TEST(Creative, FormPagesAndSlider) {
  struct Case {
    int size, page;
    const char* slider;
  };
  // The slider's track is 4 high from y = 2.25 and is divided by the number of 45-item pages. With
  // 46 items there are two pages, so page 2 sits at 2.25 + 2 with height 2; with 180 there are
  // four, so page 3 sits at 2.25 + 2 × 1 with height 1. An empty list counts as one page.
  const Case cases[] = {{0, 1, "image[9.05,2.25;0.8,4;crafting_slider.png]"},
                        {45, 1, "image[9.05,2.25;0.8,4;crafting_slider.png]"},
                        {46, 2, "image[9.05,4.25;0.8,2;crafting_slider.png]"},
                        {180, 3, "image[9.05,4.25;0.8,1;crafting_slider.png]"}};
  for (const Case& c : cases) {
    std::string f = crafting::creative_form(c.size, 0, c.page, "nix");
    EXPECT_EQ(slider(f), c.slider) << c.size;
    EXPECT_TRUE(f.ends_with("field[5.3,1.3;2.6,1;suche;;]p" + std::to_string(c.page))) << c.size;
  }
  // A fractional page is cut down, so 1.7 ends in "p1". This tab's form runs from the trash image
  // straight to the page marker, without the search field that the "nix" form has between them.
  std::string food = crafting::creative_form(10, 0, 1.7, "food");
  EXPECT_TRUE(food.ends_with("crafting_creative_trash.png]p1"));
  EXPECT_NE(food.find("image[0,7.25;1,1;crafting_creative_active.png^[transformfy]"), std::string::npos);
  EXPECT_NE(food.find("crafting_creative_bg.png^crafting_food.png;food;]"), std::string::npos);
  EXPECT_NE(food.find("label[-5,-5;food]"), std::string::npos);
  EXPECT_NE(food.find("fnt_food.png"), std::string::npos);
  // The "inv" tab shows the player's own slots, from index 9 on, where other tabs show the shared
  // list.
  std::string inv = crafting::creative_form(10, 0, 1, "inv");
  EXPECT_NE(inv.find("list[current_player;main;0.02,1.75;9,3;9]"), std::string::npos);
  EXPECT_EQ(inv.find("detached:creative;"), std::string::npos);
}

// A step past either end of the list must leave the player on the page they were on.
TEST(Creative, PagingCorrections) {
  ArmorWorld w(creative());
  PlayerPtr p = w.join("ann");
  w.step(0.6);
  auto* t = w.api().tables().find<crafting::Crafting>("crafting");
  ASSERT_NE(t, nullptr);
  // With 100 slots the pages start at 0, 45 and 90. Going on from 90 would give 135, beyond the
  // list, so 90 stays; going back from 0 stays at 0.
  shared_list(w).set_size("main", 100);
  struct Case {
    int from;
    const char* field;
    int to;
  };
  const Case cases[] = {{90, "creative_next", 90}, {0, "creative_prev", 0}, {45, "creative_prev", 0},
                        {0, "creative_next", 45}, {45, "creative_next", 90}};
  for (const Case& c : cases) {
    // Puts the player on a known page before the button is sent, so no case depends on the one
    // before it. A start of 90 gives page 90 / 45 + 1 = 3.
    t->set_creative_formspec(p, c.from, c.from / 45 + 1, std::nullopt);
    w.api().players().submit_fields("ann", "", {{c.field, "x"}});
    EXPECT_NE(p->inventory_formspec.find("list[detached:creative;main;0.02,1.75;9,5;" + std::to_string(c.to) + "]"),
              std::string::npos)
        << c.from << " " << c.field;
    EXPECT_TRUE(p->inventory_formspec.ends_with("p" + std::to_string(c.to / 45 + 1)));
  }
}

// The helper builds a NodeDef for tools and craft items as well, so one type carries node fields
// such as walkable; the kind field tells them apart.
TEST(Creative, FiltersOverItems) {
  auto item = [](ItemKind kind, const char* name, const char* desc, bool tool = false, Groups groups = {}) {
    auto d = std::make_shared<NodeDef>();
    d->kind = kind;
    d->name = name;
    d->description = desc;
    d->groups = std::move(groups);
    if (tool) d->tool_capabilities = ToolCaps{};
    return d;
  };
  auto sword = item(ItemKind::tool, "default:sword_steel", "Steel Sword", true);
  auto plate = item(ItemKind::craft, "x:armor_plate", "Plate");
  auto ingot = item(ItemKind::craft, "default:steel_ingot", "Steel Ingot");
  auto dirt = item(ItemKind::node, "default:dirt", "Dirt");
  auto odd = item(ItemKind::craft, "x:odd", "Odd [box]");
  auto bread = item(ItemKind::craft, "x:loaf", "Bread");
  auto grass = item(ItemKind::node, "x:grass", "Grass");
  // Being non-walkable is what separates this node from dirt: it falls under "#deco" and not under
  // "#blocks".
  grass->walkable = false;
  // A filter starting with "#" names a tab, and other text is searched for. The bracket of "Odd
  // [box]" occurs in the description alone, so descriptions are searched, and as literal text. An
  // empty filter matches nothing, "all" matches the sword although neither of its texts contains
  // that word, and the plate shows that one item may belong to two tabs.
  const std::tuple<std::shared_ptr<NodeDef>, const char*, bool> cases[] = {
      {sword, "#combat", true}, {sword, "#tools", false}, {plate, "#combat", true},   {ingot, "#misc", false},
      {ingot, "#matr", true},   {dirt, "dirt", true},     {dirt, "#blocks", true},    {grass, "#deco", true},
      {grass, "#blocks", false}, {odd, "[", true},         {odd, "%", false},         {bread, "#food", true},
      {dirt, "", false},        {plate, "#misc", true},   {sword, "all", true},
  };
  for (auto& [def, filter, want] : cases)
    EXPECT_EQ(crafting::creative_filter(*def, filter), want) << def->name << " " << filter;
}

TEST(Creative, SearchTabsAndTheSharedList) {
  ArmorWorld w(creative());
  PlayerPtr p = w.join("ann");
  w.step(0.6);
  auto* t = w.api().tables().find<crafting::Crafting>("crafting");
  // The full size is kept so that the last step can tell that the filter has been lifted.
  int all = shared_list(w).get_size("main");
  EXPECT_EQ(t->creative_inventory_size, all);
  std::vector<std::string> names;
  for (const ItemStack& s : shared_list(w).get_list("main")) names.push_back(s.name);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_TRUE(std::find(names.begin(), names.end(), "default:furnace_active") == names.end());

  // Upper case input has to find lower case names, so the search ignores case.
  w.api().players().submit_fields("ann", "", {{"suche", "DIRT"}});
  for (const ItemStack& s : shared_list(w).get_list("main")) EXPECT_NE(s.name.find("dirt"), std::string::npos);
  // The form is shown again by a delayed call, and the shown text must equal the one stored on the
  // player.
  w.step(0.6);
  ASSERT_FALSE(p->shown_forms.empty());
  EXPECT_EQ(p->shown_forms.front().formname, "detached:creative");
  EXPECT_EQ(p->shown_forms.front().formspec, p->inventory_formspec);

  // The size of the filtered list, compared after the switch to the "inv" tab.
  int dirt = shared_list(w).get_size("main");
  w.api().players().submit_fields("ann", "", {{"inv", ""}});
  EXPECT_EQ(shared_list(w).get_size("main"), dirt);  // not refilled
  EXPECT_NE(p->inventory_formspec.find("label[-5,-5;inv]"), std::string::npos);
  // The "default" button refills the list with everything offered and returns to the "nix" tab.
  w.api().players().submit_fields("ann", "", {{"default", ""}});
  EXPECT_EQ(shared_list(w).get_size("main"), all);
  EXPECT_NE(p->inventory_formspec.find("label[-5,-5;nix]"), std::string::npos);
}

// Follows one item out of the shared list and into the trash, then digs and places as a creative
// player.
TEST(Creative, EndlessTakeTrashDigAndPlace) {
  ArmorWorld w(creative());
  PlayerPtr p = w.join("ann");
  w.step(0.6);
  LogCapture out;
  InvLocation list{InvLocation::Type::detached, "creative", {}}, trash{InvLocation::Type::detached, "creative_trash", {}},
      own{InvLocation::Type::player, "ann", {}};
  // Kept for comparison: taking the item must leave the source slot exactly as it was.
  ItemStack first = shared_list(w).get_stack("main", 0);
  EXPECT_EQ(w.api().players().move_item(p, list, "main", 0, own, "main", 20, 0), 1);
  EXPECT_EQ(shared_list(w).get_stack("main", 0), first);
  EXPECT_EQ(p->inventory.get_stack("main", 20).name, first.name);
  EXPECT_TRUE(out.contains("ann takes item from creative inventory; listname=\"main\", index=0, stack="));
  // A refused move returns 0 and leaves the item in slot 20, where the move to the trash picks it
  // up.
  EXPECT_EQ(w.api().players().move_item(p, own, "main", 20, list, "main", 3, 0), 0);  // no put
  EXPECT_EQ(w.api().players().move_item(p, own, "main", 20, trash, "main", 0, 0), 1);
  EXPECT_TRUE(p->inventory.get_stack("main", 20).empty());
  // The trash accepts the stack and then clears its slot, so nothing can be taken back out.
  EXPECT_TRUE(w.api().players().detached_inventory("creative_trash")->is_empty("main"));

  // The drop is three cobble, while the player is to end up with one. Two such nodes are dug, so
  // the second dig also shows that an item already carried is not added again.
  NodeDef rubble;
  rubble.description = "Rubble";
  rubble.groups = {{"cracky", 1}, {"level", 3}};
  rubble.drop = Drops::of("default:cobble 3");
  w.api().register_node("x:rubble", rubble);
  Map& map = w.api().map();
  for (int x : {1, 2}) ASSERT_TRUE(map.set_node({x, 9, 0}, "x:rubble"));
  EXPECT_DOUBLE_EQ(w.api().world().dig_params(rubble.groups, ItemStack()).time, 0.5);  // the creative hand
  EXPECT_TRUE(w.api().world().player_dig(p, {1, 9, 0}));
  EXPECT_TRUE(w.api().world().player_dig(p, {2, 9, 0}));
  EXPECT_EQ(p->inventory.get_list("main")[0].to_string(), "default:cobble");  // one, once

  p->inventory.set_stack("main", 0, ItemStack::from_string("default:dirt 5"));
  p->wield_index = 0;
  // Stone at y = 8 is the node pointed at; the space above it was freed by the first dig.
  ASSERT_TRUE(map.set_node({1, 8, 0}, "default:stone"));
  EXPECT_TRUE(w.api().world().player_place(p, {1, 8, 0}, {1, 9, 0}));
  EXPECT_EQ(w.api().registry().node_name(map.get_node({1, 9, 0}).content), "default:dirt");
  // Still five after placing one, since placing in creative mode does not use up the stack.
  EXPECT_EQ(p->wielded_item().to_string(), "default:dirt 5");
}

// Both creative packages are loaded with the mode switched off. The survival form must survive
// creative fields unchanged, the "crafting" table must not exist, and nothing can be moved out of
// a creative list.
TEST(Creative, NothingOutsideCreativeMode) {
  ArmorWorld w(creative({"creative_inventory"}, false));
  PlayerPtr p = w.join("ann");
  w.step(1);
  std::string form = p->inventory_formspec;
  EXPECT_TRUE(form.ends_with("inv"));
  EXPECT_EQ(w.api().tables().find<crafting::Crafting>("crafting"), nullptr);
  w.api().players().submit_fields("ann", "", {{"creative_next", "x"}, {"suche", "dirt"}});
  EXPECT_EQ(p->inventory_formspec, form);
  InvLocation list{InvLocation::Type::detached, "creative", {}}, own{InvLocation::Type::player, "ann", {}};
  EXPECT_EQ(w.api().players().move_item(p, list, "main", 0, own, "main", 20, 0), 0);
}

TEST(CreativeInventory, FormPagingAndStartIndex) {
  using creative_inventory::creative_form;
  // A page here is 4 by 6, or 24 items. An empty list gives a message in place of the grid, 24
  // items need no paging buttons, and 25 give a second page.
  EXPECT_EQ(creative_form(0, 0, 1),
            "size[8,7.5]list[current_player;main;0,3.5;8,4;]list[current_player;craft;3,0;3,3;]"
            "list[current_player;craftpreview;7,1;1,1;]label[0,1.5;The creative inventory is empty.]"
            "label[0,1.5;Trash:]list[detached:creative_trash;main;0,2;1,1;]");
  EXPECT_EQ(creative_form(24, 0, 1).find("creative_next"), std::string::npos);
  std::string two = creative_form(25, 0, 1);
  EXPECT_NE(two.find("label[1.3,6.55;1/2]button[0.3,6.5;1,0.5;creative_prev;<<]button[2.7,6.5;1,0.5;creative_next;>>]"),
            std::string::npos);
  EXPECT_NE(two.find("list[detached:creative;main;0.3,0.5;4,6;0]"), std::string::npos);
  // The start index is read back from the stored form's text and checked against a list of 30
  // items. A number with trailing text, a negative one, one beyond the list, a damaged position or
  // a missing list all fall back to 0.
  const std::pair<std::string, int> starts[] = {
      {"list[detached:creative;main;0.3,0.5;4,6;24]", 24}, {"list[detached:creative;main;0.3,0.5;4,6;24x]", 0},
      {"list[detached:creative;main;0.3,0.5;4,6;-3]", 0},  {"list[detached:creative;main;0.3,0.5;4,6;99]", 0},
      {"list[detached:creative;main;a,0.5;4,6;24]", 0},    {"size[8,7.5]", 0},
      {"list[detached:creative;main;0.3,0.5;4,6;]", 0}};
  for (auto& [form, want] : starts) EXPECT_EQ(creative_inventory::start_index_of(form, 30), want) << form;
}

TEST(CreativeInventory, FullStacksPagingAndTheSizeLine) {
  LogCapture out;
  Options o;
  o.packages = {"default", "creative_inventory"};
  o.settings = {{"creative_mode", "true"}};
  ArmorWorld w(o);
  w.step(0.1);
  int size = shared_list(w).get_size("main");
  EXPECT_TRUE(out.contains("creative inventory size: " + std::to_string(size)));
  // This package offers full stacks, unlike the single items of the crafting screens.
  EXPECT_EQ(shared_list(w).get_stack("main", 0).count, w.api().registry().stack_max(shared_list(w).get_stack("main", 0).name));
  // Cut to 25 before the player joins, because the form built on joining already reports the
  // number of pages.
  shared_list(w).set_size("main", 25);
  PlayerPtr p = w.join("ann");
  EXPECT_NE(p->inventory_formspec.find("1/2"), std::string::npos);
  // The first press reaches the second page, starting at 24. The second would go past the 25 items
  // and so stays there.
  for (int i = 0; i < 2; ++i) w.api().players().submit_fields("ann", "", {{"creative_next", "x"}});
  EXPECT_NE(p->inventory_formspec.find("list[detached:creative;main;0.3,0.5;4,6;24]"), std::string::npos);
  EXPECT_NE(p->inventory_formspec.find("2/2"), std::string::npos);
}

// Both packages use the same detached list names, so order matters: the step lets the sub-package
// fill the list, and the first join then has the screens fill it again.
TEST(CreativeInventory, WithTheScreensCreativePartThatPartWins) {
  ArmorWorld w(creative({"creative_inventory"}));
  w.step(0.1);  // the sub-package's full stacks
  PlayerPtr p = w.join("ann");
  w.step(0.6);
  EXPECT_EQ(shared_list(w).get_stack("main", 0).count, 1);  // the screens' list: one item each
  EXPECT_TRUE(p->inventory_formspec.ends_with("p1"));
  // The "p2" ending shows that the button was answered with the screens' form, since the
  // sub-package's layout has no such marker.
  w.api().players().submit_fields("ann", "", {{"creative_next", "x"}});
  EXPECT_TRUE(p->inventory_formspec.ends_with("p2"));
  InvLocation trash{InvLocation::Type::detached, "creative_trash", {}}, own{InvLocation::Type::player, "ann", {}};
  // Dropping an item into the trash must still work and clear the slot with both packages loaded.
  p->inventory.set_stack("main", 3, ItemStack("default:dirt"));
  EXPECT_EQ(w.api().players().move_item(p, own, "main", 3, trash, "main", 0, 0), 1);
  EXPECT_TRUE(w.api().players().detached_inventory("creative_trash")->is_empty("main"));
}
