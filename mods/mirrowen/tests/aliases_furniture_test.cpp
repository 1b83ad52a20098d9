/*
 * Checks the old-name aliases, the furniture and the curtain naming against literal expectations.
 * Apart from one baseline world without the castle set, the tests load the full package list, and
 * each builds its own, so nothing registered or placed in one test reaches another. The alias
 * tests sort the alias table into groups and follow single names to their end. The furniture tests
 * read block definitions, craft from grids and register the curtains again with a translator. The
 * last test plays through the console, where its steps depend on their order.
 */
#include <gtest/gtest.h>

#include "engine/content/craft.h"
#include "mods/mirrowen/mirrowen.h"
#include "tests/fixture.h"
#include "tests/scenario.h"

using namespace engine;
using nlohmann::json;

namespace {

// Keeps the alias names and drops their targets, so a name present in both worlds counts as known
// even if its target differs.
std::set<std::string> alias_names(Api& api) {
  std::set<std::string> out;
  for (const auto& [a, t] : api.registry().aliases()) out.insert(a);
  return out;
}

// Judges only the text after the first colon, so the old package's name plays no part:
// "kelterin:slab_stonesquare_quarter_inverted" is tested as "slab_stonesquare_quarter_inverted"
// and matches. A name without a colon, such as "ironstone", does not count as a shape.
bool is_shape_alias(const std::string& name) {
  size_t c = name.find(':');
  if (c == std::string::npos) return false;
  std::string rest = name.substr(c + 1);
  for (const char* p : {"slab_", "stair_", "panel_", "micro_"})
    if (rest.rfind(p, 0) == 0) return true;
  return false;
}

}  // namespace

TEST(CastleAliases, CountsByOriginAndDanglingNames) {
  // The baseline is the same package list without the castle set; subtracting its aliases leaves
  // those that the castle set brings.
  testing_world::TestWorld base({"default", "stairs", "wool"}, {}, "singlenode");
  testing_world::TestWorld w({"default", "stairs", "wool", "mirrowen"}, {}, "singlenode");
  std::set<std::string> before = alias_names(*base);
  Registry& reg = w->registry();
  int shapes = 0, castle = 0, base_items = 0, furniture = 0, dangling = 0, other = 0;
  for (const auto& [a, t] : reg.aliases()) {
    // Without the exception "stick" would be skipped as a baseline name and missing from the group
    // totals.
    if (before.count(a) && a != "stick") continue;  // the base package has "stick" too
    bool resolves = reg.registered(reg.resolve(a));
    // The order of the branches decides the counts. Furniture goes by the alias's own name and
    // comes first; shapes come before the target checks, since a shape alias pointing at a
    // "mirrowen:" name would otherwise count as castle.
    if (a.rfind("bellamoor:", 0) == 0 || a.rfind("mirrowendecor:", 0) == 0 || a == "armchair") {
      ++furniture;
      EXPECT_TRUE(resolves) << a;
    } else if (is_shape_alias(a)) {
      // Shape aliases may lead nowhere, so these are counted rather than failed; the bool adds 0
      // or 1.
      ++shapes;
      dangling += !resolves;
    } else if (t.rfind("mirrowen:", 0) == 0) {
      ++castle;
      EXPECT_TRUE(resolves) << a;
    } else if (t.rfind("default:", 0) == 0) {
      ++base_items;
      EXPECT_TRUE(resolves) << a << " -> " << t;
    } else {
      ++other;
    }
    // Only a definition carrying the alias's own name is a clash; one found under another name is
    // not.
    EXPECT_FALSE(reg.find_item(a) && reg.find_item(a)->name == a) << a << " is also an item";
  }
  // 1026 is 38 times the 27 shapes. The dangling ones come in whole sets too: 12 * 27 = 324, which
  // leaves 702 that resolve.
  EXPECT_EQ(shapes, 1026);
  EXPECT_EQ(castle, 53);
  EXPECT_EQ(base_items, 40);
  EXPECT_EQ(furniture, 40);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(dangling, 12 * 27);
}

TEST(CastleAliases, Resolutions) {
  testing_world::TestWorld w({"default", "stairs", "wool", "mirrowen"}, {}, "singlenode");
  Registry& reg = w->registry();
  const std::pair<const char*, const char*> cases[] = {
      {"grenwick:stair_cobble_outer_inverted", "mirrowen:stair_cobble_outer_inverted"},
      {"kelterin:micro_mirrowenwood_top", "mirrowen:micro_mirrowenwood_top"},
      {"kelterin:panel_stonesquare_vertical", "mirrowen:panel_stone_tile_vertical"},
      {"kelterin:slab_stonesquare_quarter_inverted", "mirrowen:slab_stone_tile_quarter_inverted"},
      {"kelterin:stair_stonebrick", "mirrowen:stair_stonebrick"},
      {"kelterin:stonebrick", "default:stonebrick"},
      {"ironstone", "mirrowen:ironstonebricks"},
      {"kelterin:ironstone", "mirrowen:ironstone"},
      {"steelpick", "default:pick_steel"},
      {"ironpick", "default:pick_steel"},
      {"grass", "default:dirt_with_grass"},
      {"default:mirrowenstone", "mirrowen:mirrowenstone"},
      // Two aliases in a row.
      {"bellamoor:curtain_blue", "mirrowen:curtain_blue"},
      {"mirrowendecor:curtain_blue", "mirrowen:curtain_blue"},
      {"armchair", "mirrowen:armchair_black"},
      {"mirrowendecor:armchair", "mirrowen:armchair_black"},
      {"bellamoor:nightstand_mahogany_two_drawerst", "mirrowen:nightstand_2"},
      {"bellamoor:torch_wall", "mirrowen:torch_wall"},
  };
  // The comparison is with the end of the chain, so an alias of an alias must not stop at the name
  // in between.
  for (auto [alias, target] : cases) EXPECT_EQ(reg.resolve(alias), target) << alias;
  // These aliases have no block behind them. Resolving still yields a name, so the test asks
  // whether that name is registered.
  for (const char* gone : {"kelterin:slab_coalstone", "grenwick:stair_brick"})
    EXPECT_FALSE(reg.registered(reg.resolve(gone))) << gone;
}

TEST(CastleFurniture, BlocksAndRecipes) {
  testing_world::TestWorld w({"default", "stairs", "wool", "mirrowen"}, {}, "singlenode");
  Registry& reg = w->registry();
  EXPECT_EQ(reg.find_node("mirrowen:curtain_dark_green")->description, "Curtains (dark_green)");
  EXPECT_EQ(reg.find_node("mirrowen:armchair_dark_green")->node_box.fixed.size(), 16u);
  EXPECT_EQ(reg.find_node("mirrowen:torch_wall")->light_source, 14);
  EXPECT_EQ(reg.find_node("mirrowen:torch_wall")->tiles[2].animation.aspect_w, 40);
  // Takes nine cells row by row; an empty name becomes a stack of count 0. The result is the
  // item's text form, with its count when above one, or "none" if no recipe fits.
  auto craft = [&](std::vector<std::string> cells) {
    CraftInput in;
    for (auto& s : cells) in.items.emplace_back(s, s.empty() ? 0 : 1);
    auto out = w->craft().get_craft_result(in);
    return out ? out->item.to_string() : std::string("none");
  };
  const std::string W = "default:wood", R = "wool:red";
  // Read as rows: one wool at the top left, two planks below it, two wool at the bottom, and
  // nothing in the right column.
  EXPECT_EQ(craft({R, "", "", W, W, "", R, R, ""}), "mirrowen:armchair_red 2");
  EXPECT_EQ(craft({"", "default:coal_lump", "", "", "default:steel_ingot", "", "", "", ""}), "mirrowen:torch_wall 10");
}

TEST(CastleFurniture, PlaceholdersAndTranslatedCurtainNames) {
  using mirrowen::decor::fill_placeholders;
  // Only "%s" is filled, in order. In the fourth case "%d" and the lone "%" stay, and the single
  // argument "%s%s" goes in as plain text although it looks like two placeholders.
  const struct {
    const char* format;
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {"%s moves stuff to nightstand at %s", {"ann", "(1,2,3)"}, "ann moves stuff to nightstand at (1,2,3)"},
      {"%s at %s", {"ann"}, "ann at %s"},                    // too few: the rest stays
      {"%s", {"a", "b", "c"}, "a"},                          // too many: dropped
      {"%d %s %", {"%s%s"}, "%d %s%s %"},                    // inserted text is not read again
      {"no placeholder", {"x"}, "no placeholder"},
  };
  for (const auto& c : cases) EXPECT_EQ(fill_placeholders(c.format, c.args), c.out) << c.format;

  testing_world::TestWorld w({"default", "stairs", "wool", "mirrowen"}, {}, "singlenode");
  const std::map<std::string, std::string> words = {{"green", "verde"}, {"blue", "bleu clair"}, {"Curtains (%s)", "Rideaux (%s)"}};
  // Registers the curtains a second time in this world, now with translated words; a word not in
  // the map comes back unchanged.
  mirrowen::decor::register_curtains(*w, [&](const std::string& s) {
    auto it = words.find(s);
    return it == words.end() ? s : it->second;
  });
  Registry& reg = w->registry();
  // The block keeps its untranslated name and the translated one becomes an alias for it, so
  // stored names do not depend on the language.
  EXPECT_EQ(reg.resolve("mirrowen:curtain_verde"), "mirrowen:curtain_green");
  EXPECT_EQ(reg.find_node("mirrowen:curtain_blue")->description, "Rideaux (bleu clair)");
  // "bleu clair" has a space, which an item name cannot hold, so no alias may be made from it.
  for (const auto& [a, t] : reg.aliases()) EXPECT_EQ(a.find(' '), std::string::npos) << a;
}

TEST(CastleFurniture, NightstandThroughTheConsole) {
  scenario::Scenario s({"default", "stairs", "wool", "mirrowen"});
  // The nightstand lands in slot 0 and the sticks in slot 1, the slot the later moves name. The
  // closing "log" uses up the lines so far, so each later reading holds just the newest action.
  s.ok({"join ann", "give ann mirrowen:nightstand_1", "give ann default:stick 5", "set 0,9,0 default:stone",
        "place ann 0,9,0 0,10,0", "log"});
  json meta = s.ok({"meta 0,10,0"});
  EXPECT_EQ(meta["fields"]["infotext"], "Two-drawer Nightstand");
  EXPECT_EQ(meta["lists"]["main"]["size"], 16);
  s.ok({"move ann current_player main 1 nodemeta:0,10,0 main 0 2"});
  EXPECT_EQ(s.ok({"log"})["lines"], json::array({"ann moves stuff to nightstand at (0,10,0)"}));
  // A count of 0 moves the whole stack: both sticks go from slot 0 to slot 5, where the third move
  // picks them up.
  s.ok({"move ann nodemeta:0,10,0 main 0 nodemeta:0,10,0 main 5 0"});
  EXPECT_EQ(s.ok({"log"})["lines"], json::array({"ann moves stuff in nightstand at (0,10,0)"}));
  // The nightstand still holds the sticks, so digging is refused and the block must stay in place.
  EXPECT_EQ(s.ok({"dig ann 0,10,0"})["dug"], false);
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "mirrowen:nightstand_1");
  // Reading the log first clears whatever the refused dig may have written, so the next reading
  // shows the take alone.
  s.ok({"log", "move ann nodemeta:0,10,0 main 5 current_player main 1 0"});
  EXPECT_EQ(s.ok({"log"})["lines"], json::array({"ann takes stuff from nightstand at (0,10,0)"}));
  EXPECT_EQ(s.ok({"dig ann 0,10,0"})["dug"], true);
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "air");
}
