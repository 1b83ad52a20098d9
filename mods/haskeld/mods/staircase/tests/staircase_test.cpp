/*
 * Checks the staircase package in a running world: what it registers, what its recipes yield, and
 * how a slab merges into a full block. The tests on the Stairs helper put nodes into the map, let
 * a player place an item, and then read back the cells and the wielded stack. The last test takes
 * the same path through console commands. Worlds are built anew per test, and per case in the
 * merge table, so no placed node carries over.
 */
#include <gtest/gtest.h>

#include "engine/world/world.h"
#include "mods/haskeld/mods/staircase/staircase.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"
#include "tests/scenario.h"

using namespace engine;
using testing_world::name_at;

namespace {

// A small world with a loaded area and one player. The world is declared before the player, so it
// is built first and destroyed last.
struct Stairs {
  testing_world::TestWorld w{{"haskeld", "staircase"}, {}, "singlenode"};
  PlayerPtr player;
  Stairs() {
    testing_world::load_area(*w);
    player = testing_world::make_player(*w, "ann", 0.3);
  }
  Api& api() { return *w; }
  // Writes param2 as 2 so that a later check can tell an untouched or restored node from a freshly
  // placed one. The name must be registered, as the content id is dereferenced unchecked.
  void set(Pos p, const std::string& name) { api().map().set_node(p, Node(*api().registry().content_id(name), 5, 2)); }
  // Starts from ten items each time and returns the stack left in the hand: 9 means one was used,
  // 10 that none was.
  ItemStack place(const std::string& item, Pos under, Pos above) {
    player->set_wielded_item(ItemStack(item, 10));
    api().world().player_place(player, under, above);
    return player->wielded_item();
  }
  // The cells are a 3x3 grid read row by row, with an empty text for an empty cell. Returns "none"
  // when no recipe matches.
  std::string craft(std::vector<std::string> cells) {
    CraftInput in;
    for (auto& s : cells) in.items.emplace_back(s, s.empty() ? 0 : 1);
    auto out = api().craft().get_craft_result(in);
    return out ? out->item.to_string() : std::string("none");
  }
};

}  // namespace

TEST(Staircase, CountsSupportsAndAliases) {
  Stairs s;
  Registry& reg = s.api().registry();
  int blocks = 0, supports = 0;
  for (const auto& n : reg.items_in_order())
    if (n.rfind("staircase:", 0) == 0) ++blocks, supports += n.rfind("staircase:support_", 0) == 0;
  // The 30 are 24 stairs and slabs plus the 6 supports; the 13 are the railing and catwalk kinds
  // listed in RailingAndCatwalkPieces.
  EXPECT_EQ(blocks, 30 + 13);
  EXPECT_EQ(supports, 6);
  // A support is registered only along with a slim stair, so this name must not exist.
  EXPECT_EQ(reg.find_node("staircase:support_goldstone2"), nullptr);
  int recipes = 0, fuels = 0;
  for (const auto& r : s.api().craft().all()) {
    // A recipe counts when the package's items appear as output or as ingredient. Looking at the
    // output alone would miss two slabs giving back a haskeld block.
    bool ours = r.output.rfind("staircase:", 0) == 0 || (!r.items.empty() && r.items[0].rfind("staircase:", 0) == 0);
    for (const auto& row : r.recipe)
      for (const auto& c : row) ours = ours || c.rfind("staircase:", 0) == 0;
    if (!ours) continue;
    (r.type == CraftType::fuel ? fuels : recipes) += 1;
  }
  // The registrars add two recipes for a stair and two for a slab, so 24 blocks give 48; the other
  // 31 belong to railings and catwalks.
  EXPECT_EQ(recipes, 48 + 31);
  EXPECT_EQ(fuels, 6);
  EXPECT_EQ(reg.resolve("staircase:bluewood_slab"), "staircase:slab_woodblue");
  // The fuel time has to be found through the alias as well as the real name.
  EXPECT_EQ(s.api().craft().fuel_time(ItemStack("staircase:bluewood_slab")), 16);
  // No alias of the package may lead to a name that is not registered.
  for (const auto& [a, t] : reg.aliases()) {
    if (a.rfind("staircase:", 0) == 0) {
      EXPECT_TRUE(reg.registered(reg.resolve(a))) << a;
    }
  }

  // Slim stairs: two treads, each on a beam.
  const NodeDef* slim = reg.find_node("staircase:hk4");
  // Asserted rather than expected, because the next line indexes the third box.
  ASSERT_EQ(slim->node_box.fixed.size(), 4u);
  EXPECT_EQ(slim->node_box.fixed[2], (Box{-0.5, 0.4, 0, 0.5, 0.5, 0.5}));
  EXPECT_EQ(reg.find_node("staircase:stone1")->node_box.fixed.size(), 2u);
  EXPECT_EQ(reg.find_node("staircase:support_hk4")->description, "metal stair support");
}

// Runs the choices of place_slab: merge at the node aimed at, merge at the cell in front of it, or
// ordinary placement. Refusal and creative play follow, where the node and the stack must be
// judged separately.
TEST(Staircase, SlabMergeCases) {
  struct Case {
    const char* existing;  // at (0,2,0)
    Pos under, above;      // where the player aims
    const char* at_slab;   // what (0,2,0) holds afterwards
    Pos other;             // a cell to check
    const char* other_name;
    // Items left of the ten in hand.
    int left;
  };
  const Case cases[] = {
      {"staircase:slab_wood", {0, 2, 0}, {0, 3, 0}, "haskeld:wood", {0, 3, 0}, "air", 9},       // on top
      {"staircase:slab_wood", {0, 2, 0}, {1, 2, 0}, "haskeld:wood", {1, 2, 0}, "air", 9},       // at a side
      {"staircase:slab_wood", {1, 2, 0}, {0, 2, 0}, "haskeld:wood", {1, 2, 0}, "haskeld:stone1", 9},  // through a neighbour
      {"staircase:slab_stoneblue", {0, 2, 0}, {1, 2, 0}, "staircase:slab_stoneblue", {1, 2, 0}, "staircase:slab_wood",
       9},  // another material: placed beside it
  };
  for (const Case& c : cases) {
    Stairs s;
    s.set({1, 2, 0}, "haskeld:stone1");
    // The stone at (1,2,0) is needed only where the player aims through it at the slab's cell. In
    // the other cases that cell must be air, so that a slab wrongly placed there would show.
    if (c.under == Pos{0, 2, 0}) s.api().map().remove_node({1, 2, 0});
    s.set({0, 2, 0}, c.existing);
    EXPECT_EQ(s.place("staircase:slab_wood", c.under, c.above).count, c.left) << c.existing;
    EXPECT_EQ(name_at(s.api(), {0, 2, 0}), c.at_slab);
    EXPECT_EQ(name_at(s.api(), c.other), c.other_name);
  }
  // Refused (protected): the slab is back as it was, the stack whole.
  Stairs s;
  s.set({0, 2, 0}, "staircase:slab_wood");
  // Everything is protected, so the merge reports nothing taken and place_slab leaves all ten.
  s.api().world().is_protected = [](Pos, const std::string&) { return true; };
  EXPECT_EQ(s.place("staircase:slab_wood", {0, 2, 0}, {0, 3, 0}).count, 10);
  EXPECT_EQ(name_at(s.api(), {0, 2, 0}), "staircase:slab_wood");
  // The 2 comes from set(), so the whole node was kept or put back and not only its name.
  EXPECT_EQ(s.api().map().get_node({0, 2, 0}).param2, 2);
  // Creative: the engine keeps placed items; the merge holds and nothing is taken.
  Stairs k;
  // Returning true tells the engine to keep the item. The full block then stands while the stack
  // still holds ten, which is why the count alone cannot tell success from refusal.
  k.api().world().register_on_placenode(
      [](Pos, Node, ObjectPtr, Node, const ItemStack&, const PointedThing&) { return true; });
  k.set({0, 2, 0}, "staircase:slab_wood");
  EXPECT_EQ(k.place("staircase:slab_wood", {0, 2, 0}, {0, 3, 0}).count, 10);
  EXPECT_EQ(name_at(k.api(), {0, 2, 0}), "haskeld:wood");
  // Calling the handler directly with a default pointed thing must hand back all three slabs.
  EXPECT_EQ(k.api().registry().find_item("staircase:slab_wood")->on_place(ItemStack("staircase:slab_wood", 3),
                                                                          k.player, PointedThing{})->count, 3);
}

// Feeds one grid or more per family to the crafting code and compares the whole result text, count
// included.
TEST(Staircase, RecipesOfEachFamily) {
  Stairs s;
  const std::string W = "haskeld:wood", R = "haskeld:stick_metal", F = "staircase:slab_metal";
  EXPECT_EQ(s.craft({W, "", "", W, W, "", W, W, W}), "staircase:wood 4");
  EXPECT_EQ(s.craft({"", "", W, "", W, W, W, W, W}), "staircase:wood 4");
  EXPECT_EQ(s.craft({"", "", "", W, W, W, "", "", ""}), "staircase:slab_wood 6");
  // The slabs sit one above the other in the left column, matching the two-row grid of
  // register_slab.
  EXPECT_EQ(s.craft({"staircase:slab_wood", "", "", "staircase:slab_wood", "", "", "", "", ""}), W);
  EXPECT_EQ(s.craft({"", "", "", "", "", "", R, R, R}), "staircase:railing_metal");
  EXPECT_EQ(s.craft({"staircase:railing_metal", "", "", "", "", "", "", "", ""}), "staircase:urailing_metal");
  // Left and right catwalks turn into each other, one for one, so neither is a dead end for the
  // player.
  EXPECT_EQ(s.craft({"staircase:leftcatwalk_metal", "", "", "", "", "", "", "", ""}), "staircase:rightcatwalk_metal");
  EXPECT_EQ(s.craft({"staircase:rightcatwalk_metal", "", "", "", "", "", "", "", ""}), "staircase:leftcatwalk_metal");
  EXPECT_EQ(s.craft({R, F, R, R, F, R, R, F, R}), "staircase:catwalk_metal 3");
  EXPECT_EQ(s.craft({"staircase:hrailing_metal", "", "", F, "", "", F, "", ""}), "staircase:deadcatwalk_metal 2");
  EXPECT_EQ(s.craft({R, "", "", R, "", "", R, R, ""}), "staircase:supcatwalk_metal");
}

TEST(Staircase, RailingAndCatwalkPieces) {
  Stairs s;
  Registry& reg = s.api().registry();
  // The thirteen kinds with the light rule expected of each. Among the railings only hrailing
  // blocks sunlight, and all the catwalk kinds do.
  const std::pair<const char*, bool> sunlight[] = {
      {"railing", true},      {"urailing", true},     {"crailing", true},    {"ucrailing", true},
      {"hrailing", false},    {"uhrailing", true},    {"supcatwalk", false}, {"catwalk", false},
      {"leftcatwalk", false}, {"rightcatwalk", false}, {"tjuncatwalk", false}, {"crosscatwalk", false},
      {"deadcatwalk", false},
  };
  for (auto [kind, sun] : sunlight) {
    const NodeDef* d = reg.find_node(std::string("staircase:") + kind + "_metal");
    // Stops the test here if a kind is absent, since the following lines dereference d.
    ASSERT_NE(d, nullptr) << kind;
    EXPECT_EQ(d->sunlight_propagates, sun) << kind;
    EXPECT_EQ(d->sounds.footstep->name, "haskeld_metal_footstep") << kind;
  }
  const NodeDef* walk = reg.find_node("staircase:catwalk_metal");
  EXPECT_EQ(walk->node_box.fixed[0].y2, -0.45);  // the floor plate one stands on
  // One box up to y 0.3 replaces the drawn boxes for aiming.
  EXPECT_EQ(walk->selection_box.fixed, (std::vector<Box>{{-0.5, -0.5, -0.5, 0.5, 0.3, 0.5}}));
  // get_group gives 0 for a group the node lacks; the railing below does carry it.
  EXPECT_EQ(get_group(walk->groups, "snappy"), 0);
  EXPECT_EQ(get_group(reg.find_node("staircase:railing_metal")->groups, "snappy"), 1);
  EXPECT_EQ(reg.find_node("staircase:railing_metal")->description, "black metal railing");
  EXPECT_EQ(reg.find_node("staircase:supcatwalk_metal")->selection_box.fixed.size(), 2u);
}

// Three slabs are given: the first lands on the stone at y 10 and the second turns it into wood,
// leaving one.
TEST(Staircase, SlabMergeThroughTheConsole) {
  scenario::Scenario s({"haskeld", "staircase"});
  s.ok({"join ann", "give ann staircase:slab_wood 3", "set 0,9,0 haskeld:stone1", "place ann 0,9,0 0,10,0",
        "place ann 0,10,0 0,11,0"});
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "haskeld:wood");
  EXPECT_EQ(s.ok({"node 0,11,0"})["name"], "air");
  EXPECT_EQ(s.ok({"inv player:ann main"})["lists"]["main"]["items"][0], "staircase:slab_wood");
  // The last slab is aimed at another material, so it goes into the neighbouring cell and both
  // slabs remain.
  s.ok({"set 3,10,0 staircase:slab_stoneblue", "place ann 3,10,0 2,10,0"});
  EXPECT_EQ(s.ok({"node 2,10,0"})["name"], "staircase:slab_wood");
  EXPECT_EQ(s.ok({"node 3,10,0"})["name"], "staircase:slab_stoneblue");
}
