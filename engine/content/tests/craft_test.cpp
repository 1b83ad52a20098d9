/*
 * Checks how recipes are matched, using a fixture that gives each test a fresh item registry and
 * an empty recipe list. A test registers recipes through shaped(), shapeless() or a CraftDef of
 * its own, passes a grid to get_craft_result(), often through make(), and compares the output,
 * time, reduced slots and leftovers. A later recipe beats an earlier one, so the order of
 * registrations within a test matters. The last test registers random recipes and compares the
 * answers with a plain scan written in the test itself.
 */
#include <gtest/gtest.h>

#include "engine/content/craft.h"
#include "engine/content/registry.h"

using namespace engine;

namespace {

using Grid = std::vector<std::vector<std::string>>;

// reg must stay above craft: members are built in declaration order, and craft is constructed from
// reg.
struct CraftFixture : ::testing::Test {
  Registry reg;
  CraftRegistry craft{reg};

  // The groups overlap, and the tests rely on it: both planks are wood and flammable, while the
  // stick and the paper are flammable but not wood.
  void SetUp() override {
    item("t:wood", {{"wood", 1}, {"flammable", 1}});
    item("t:junglewood", {{"wood", 1}, {"flammable", 1}});
    item("t:stick", {{"stick", 1}, {"flammable", 1}});
    item("t:paper", {{"flammable", 1}});
    item("t:stone", {{"stone", 1}});
    item("t:cobble", {{"stone", 1}});
    item("t:sand", {{"sand", 1}});
    item("t:ingot", {});
    item("t:copper", {});
    item("t:glass", {});
    item("t:bucket_empty", {});
    item("t:bucket_lava", {});
    // register_tool() takes the definition by value and sets name and kind itself, so one blank
    // ItemDef serves both tools.
    ItemDef pick;
    reg.register_tool("t:pick", pick);
    reg.register_tool("t:axe", pick);
  }
  void item(const std::string& name, Groups groups) {
    ItemDef d;
    d.groups = std::move(groups);
    reg.register_craftitem(name, d);
  }
  // Returns whether the recipe was accepted; callers assert it, since after a refusal the later
  // checks would mean nothing.
  bool shaped(std::string out, Grid grid, std::vector<std::pair<std::string, std::string>> repl = {}) {
    CraftDef d;
    d.output = std::move(out);
    d.recipe = std::move(grid);
    d.replacements = std::move(repl);
    return craft.register_craft(d);
  }
  bool shapeless(std::string out, std::vector<std::string> items) {
    CraftDef d;
    d.type = CraftType::shapeless;
    d.output = std::move(out);
    d.items = std::move(items);
    return craft.register_craft(d);
  }
  // A grid of `width` given as names ("" empty); the result's output text or "" for none.
  std::string make(std::vector<std::string> cells, int width = 3) {
    // to_string() adds a count other than 1, so an expected text such as "t:glass 3" checks the
    // amount too.
    auto r = craft.get_craft_result(input(cells, width));
    return r ? r->item.to_string() : "";
  }
  static CraftInput input(const std::vector<std::string>& cells, int width = 3, CraftMethod m = CraftMethod::normal) {
    CraftInput in;
    in.method = m;
    in.width = width;
    // An empty string parses to an empty stack that still takes its slot, which keeps the
    // following cells in their columns. A text such as "t:sand 5" sets the count as well.
    for (const auto& c : cells) in.items.push_back(ItemStack::from_string(c));
    return in;
  }
};

TEST_F(CraftFixture, ShapedGroupsTrimmingAndPosition) {
  ASSERT_TRUE(shaped("t:pick", {{"group:wood", "group:wood", "group:wood"}, {"", "group:stick", ""}, {"", "group:stick", ""}}));
  // A recipe whose grid has an empty first row and an empty first column.
  ASSERT_TRUE(shaped("t:glass 3", {{"", "", ""}, {"", "t:sand", "t:sand"}}));
  // A 2x2 recipe, as a two-by-two grid shows it.
  ASSERT_TRUE(shaped("t:stone 4", {{"t:cobble", "t:cobble"}, {"t:cobble", "t:cobble"}}));

  // Cells run row by row, so with width 3 index 4 is the middle of a 3x3 grid. An empty want means
  // that no recipe may match.
  struct Case {
    std::vector<std::string> cells;
    int width;
    std::string want;
  };
  // The sand recipe trims to one row of two: it matches at cells 0 and 1 or at 7 and 8, but not at
  // 0 and 3, which form a column. The cobble square matches at 4, 5, 7 and 8, and fills a grid of
  // width 2.
  const std::vector<Case> cases = {
      // Different members of one group in the cells of one grid.
      {{"t:wood", "t:junglewood", "t:wood", "", "t:stick", "", "", "t:stick", ""}, 3, "t:pick"},
      {{"t:wood", "t:wood", "t:paper", "", "t:stick", "", "", "t:stick", ""}, 3, ""},  // paper is no wood
      {{"t:sand", "t:sand", "", "", "", "", "", "", ""}, 3, "t:glass 3"},
      {{"", "", "", "", "", "", "", "t:sand", "t:sand"}, 3, "t:glass 3"},
      {{"t:sand", "", "", "t:sand", "", "", "", "", ""}, 3, ""},  // vertical is another shape
      {{"", "", "", "", "t:cobble", "t:cobble", "", "t:cobble", "t:cobble"}, 3, "t:stone 4"},
      {{"t:cobble", "t:cobble", "t:cobble", "t:cobble"}, 2, "t:stone 4"},
      {{"t:cobble", "t:cobble", "", "t:cobble", "t:cobble", ""}, 3, "t:stone 4"},
      {{"t:cobble", "t:cobble", "", "", "t:cobble", "t:cobble"}, 3, ""},  // a skewed square
      {{"t:cobble", "t:cobble", "t:cobble", "", "", "", "", "", ""}, 3, ""},
      {{"t:sand", "t:sand", "t:sand"}, 3, ""},  // an extra item spoils the match
  };
  for (const auto& c : cases) EXPECT_EQ(make(c.cells, c.width), c.want) << ::testing::PrintToString(c.cells);
}

TEST_F(CraftFixture, NoMirroringAndLaterWins) {
  ASSERT_TRUE(shaped("t:axe", {{"t:ingot", "t:ingot"}, {"t:ingot", "group:stick"}, {"", "group:stick"}}));
  EXPECT_EQ(make({"t:ingot", "t:ingot", "", "t:ingot", "t:stick", "", "", "t:stick", ""}), "t:axe");
  // The axe pattern mirrored left to right, with the sticks in the first column, must not match.
  EXPECT_EQ(make({"t:ingot", "t:ingot", "", "t:stick", "t:ingot", "", "t:stick", "", ""}), "");

  // The later of two recipes for one input wins, whatever kind or anchor each has.
  ASSERT_TRUE(shaped("t:paper", {{"t:wood", "t:wood"}}));
  ASSERT_TRUE(shaped("t:stick 2", {{"group:wood", "group:wood"}}));
  // Both recipes fit two planks; the group recipe wins because it came later, although the other
  // one names the exact item.
  EXPECT_EQ(make({"t:wood", "t:wood", ""}), "t:stick 2");
  // One plank fills the named ingredient and the other counts as flammable, so this recipe also
  // fits the same two planks.
  ASSERT_TRUE(shapeless("t:glass", {"t:wood", "group:flammable"}));
  EXPECT_EQ(make({"t:wood", "t:wood", ""}), "t:glass");
  // The t:paper recipe names t:wood as well, which leaves the group recipe as the match.
  EXPECT_EQ(make({"t:junglewood", "t:junglewood", ""}), "t:stick 2");  // the shapeless one needs t:wood
  ASSERT_TRUE(shaped("t:ingot", {{"t:wood", "t:wood"}}));
  EXPECT_EQ(make({"", "t:wood", "t:wood"}), "t:ingot");
  auto r = craft.get_craft_result(input({"t:wood", "t:wood"}, 2));
  ASSERT_TRUE(r);
  // Indices count from 0 in registration order: axe, paper, stick, glass, then this one.
  EXPECT_EQ(r->recipe_index, 4);
  EXPECT_EQ(craft.all()[4].output, "t:ingot");
}

TEST_F(CraftFixture, ShapelessFindsAnAssignmentAcrossOverlappingGroups) {
  ASSERT_TRUE(shapeless("t:glass", {"group:flammable", "group:flammable", "group:wood", "group:stick"}));
  ASSERT_TRUE(shapeless("t:ingot", {"t:copper", "t:stone"}));
  // Taking the planks for the two flammable ingredients first leaves none for wood.
  EXPECT_EQ(make({"t:wood", "t:junglewood", "", "", "t:stick", "t:paper"}), "t:glass");
  // The plank goes to wood, one stick to the stick ingredient and the other two sticks to the
  // flammable ones.
  EXPECT_EQ(make({"t:wood", "t:stick", "t:stick", "t:stick"}), "t:glass");
  EXPECT_EQ(make({"t:wood", "t:wood", "t:wood", "t:paper"}), "");  // no stick
  EXPECT_EQ(make({"t:wood", "t:stick", "t:paper"}), "");          // one short
  EXPECT_EQ(make({"t:stone", "", "", "", "", "", "", "", "t:copper"}), "t:ingot");
  // Each filled slot must be used up by an ingredient, and three items are one too many for a
  // recipe of two.
  EXPECT_EQ(make({"t:stone", "t:copper", "t:copper"}), "");
}

TEST_F(CraftFixture, ToolRepairJoinsRemainingLifeWithTheBonus) {
  CraftDef d;
  d.type = CraftType::toolrepair;
  // A negative value is a bonus that adds life to the joined tool; a positive one, used further
  // down, takes life away.
  d.additional_wear = -0.02;
  ASSERT_TRUE(craft.register_craft(d));
  auto join = [&](std::vector<ItemStack> items) {
    CraftInput in;
    in.items = std::move(items);
    // Pads the input to nine slots with empty stacks, which the repair has to pass over; the first
    // case also has one between its two tools.
    in.items.resize(9);
    auto r = craft.get_craft_result(in);
    return r ? std::optional<ItemStack>(r->item) : std::nullopt;
  };
  // Remaining 25535 + 35535, plus 0.02 of 65535 rounded (1311): wear 65535 - 62381.
  auto r = join({ItemStack("t:pick", 1, 40000), {}, ItemStack("t:pick", 1, 30000)});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, ItemStack("t:pick", 1, 3154));
  // Remaining 64535 + 63535 is 128070, more than a full 65535, so the wear stops at 0.
  EXPECT_EQ(join({ItemStack("t:pick", 1, 1000), ItemStack("t:pick", 1, 2000)})->wear, 0);  // no better than new
  EXPECT_FALSE(join({ItemStack("t:pick", 1, 100), ItemStack("t:axe", 1, 100)}));
  EXPECT_FALSE(join({ItemStack("t:stick"), ItemStack("t:stick")}));  // tools only
  EXPECT_FALSE(join({ItemStack("t:pick", 1, 100), ItemStack("t:pick", 1, 100), ItemStack("t:pick", 1, 100)}));

  // A penalty that would leave no life offers nothing.
  d.additional_wear = 0.5;
  ASSERT_TRUE(craft.register_craft(d));
  // The later repair recipe replaces the bonus one, which would give 23154 here. Remaining 25535 +
  // 15535 = 41070, less 32768 (half of 65535, rounded), leaves 8302, so the wear is 65535 - 8302 =
  // 57233.
  EXPECT_EQ(join({ItemStack("t:pick", 1, 40000), ItemStack("t:pick", 1, 50000)})->wear, 57233);
  // The remaining 31070 is below the penalty of 32768, and the earlier bonus recipe must not step
  // in instead.
  EXPECT_FALSE(join({ItemStack("t:pick", 1, 50000), ItemStack("t:pick", 1, 50000)}));
}

TEST_F(CraftFixture, CookingAndFuelWithReplacements) {
  CraftDef cook;
  cook.type = CraftType::cooking;
  cook.output = "t:glass";
  cook.items = {"group:sand"};
  ASSERT_TRUE(craft.register_craft(cook));
  // The same CraftDef is filled in again. The sand recipe was registered before cooktime was set,
  // so it keeps the default time checked below.
  cook.output = "t:stone";
  cook.items = {"t:cobble"};
  cook.cooktime = 7.5;
  cook.replacements = {{"t:cobble", "t:sand"}};
  ASSERT_TRUE(craft.register_craft(cook));
  CraftDef fuel;
  fuel.type = CraftType::fuel;
  fuel.items = {"t:bucket_lava"};
  fuel.burntime = 60;
  fuel.replacements = {{"t:bucket_lava", "t:bucket_empty"}};
  ASSERT_TRUE(craft.register_craft(fuel));
  fuel.items = {"group:wood"};
  fuel.burntime = 7;
  // Without this the wood recipe would carry over the lava bucket's replacement pair.
  fuel.replacements.clear();
  ASSERT_TRUE(craft.register_craft(fuel));

  auto r = craft.get_craft_result(input({"t:sand 5"}, 1, CraftMethod::cooking));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->item, ItemStack("t:glass"));
  EXPECT_EQ(r->time, CraftRegistry::kDefaultCookTime);
  // One craft uses one item, so 5 sand leave 4 in the slot.
  EXPECT_EQ(r->decremented, std::vector<ItemStack>{ItemStack("t:sand", 4)});
  r = craft.get_craft_result(input({"t:cobble"}, 1, CraftMethod::cooking));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->time, 7.5);
  // The single cobble is used up, which frees its slot for the replacement.
  EXPECT_EQ(r->decremented, std::vector<ItemStack>{ItemStack("t:sand")});
  // Wood is registered as fuel but not for cooking, and the method keeps the two apart; the next
  // check tries it the other way round.
  EXPECT_FALSE(craft.get_craft_result(input({"t:wood"}, 1, CraftMethod::cooking)));
  EXPECT_FALSE(craft.get_craft_result(input({"t:sand"}, 1, CraftMethod::fuel)));  // cooking is not fuel

  // The lava bucket burns 60 s and leaves the empty bucket in its slot.
  r = craft.get_craft_result(input({"t:bucket_lava"}, 1, CraftMethod::fuel));
  ASSERT_TRUE(r);
  // A fuel recipe yields no item; its result is the burn time in time.
  EXPECT_TRUE(r->item.empty());
  EXPECT_EQ(r->time, 60);
  EXPECT_EQ(r->decremented, std::vector<ItemStack>{ItemStack("t:bucket_empty")});
  EXPECT_TRUE(r->leftovers.empty());
  // When the slot still holds items the replacement comes back as a leftover.
  r = craft.get_craft_result(input({"t:bucket_lava 2"}, 1, CraftMethod::fuel));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->decremented, std::vector<ItemStack>{ItemStack("t:bucket_lava")});
  EXPECT_EQ(r->leftovers, std::vector<ItemStack>{ItemStack("t:bucket_empty")});
  // The junglewood is found through group:wood. An item that is no fuel and an empty stack both
  // give 0.
  EXPECT_EQ(craft.fuel_time(ItemStack("t:junglewood")), 7);
  EXPECT_EQ(craft.fuel_time(ItemStack("t:stone")), 0);
  EXPECT_EQ(craft.fuel_time(ItemStack()), 0);
}

TEST_F(CraftFixture, ShapedReplacementsAreMatchedInOrder) {
  // Two pairs name the same item and each serves one slot: the first bucket turns into an empty
  // bucket, the second into a stick.
  ASSERT_TRUE(shaped("t:glass", {{"t:bucket_lava", "t:sand", "t:bucket_lava"}},
                     {{"t:bucket_lava", "t:bucket_empty"}, {"t:bucket_lava", "t:stick"}}));
  auto r = craft.get_craft_result(input({"t:bucket_lava", "t:sand 3", "t:bucket_lava 2"}));
  ASSERT_TRUE(r);
  // Slot 0 is emptied and takes its replacement. Slot 2 goes from 2 buckets to 1 and stays
  // occupied, so its stick ends up in the leftovers.
  EXPECT_EQ(r->decremented, (std::vector<ItemStack>{ItemStack("t:bucket_empty"), ItemStack("t:sand", 2),
                                                    ItemStack("t:bucket_lava")}));
  EXPECT_EQ(r->leftovers, std::vector<ItemStack>{ItemStack("t:stick")});
}

TEST_F(CraftFixture, AliasesInRecipesAndInputEvenWhenRegisteredLater) {
  ASSERT_TRUE(shaped("lamp 2", {{"old_sand"}, {"t:sand"}}));
  // old_sand leads nowhere yet, so the recipe was accepted but cannot match. With width 3, cells 0
  // and 3 put one sand above the other.
  EXPECT_EQ(make({"t:sand", "", "", "t:sand"}), "");
  reg.register_alias("old_sand", "t:sand");
  reg.register_alias("lamp", "t:glass");
  reg.register_alias("sandy", "t:sand");
  // The recipe registered earlier now matches without being registered again, and its output
  // appears under the alias's target, not as "lamp".
  EXPECT_EQ(make({"t:sand", "", "", "t:sand"}), "t:glass 2");
  EXPECT_EQ(make({"sandy", "", "", "old_sand"}), "t:glass 2");
  ASSERT_EQ(craft.recipes_for("t:glass").size(), 1u);
  // An alias and its target find the same recipe, and clearing by the alias removes it.
  EXPECT_EQ(craft.recipes_for("lamp").size(), 1u);
  EXPECT_EQ(craft.clear_craft_output("lamp"), 1);
  EXPECT_EQ(make({"t:sand", "", "", "t:sand"}), "");
}

TEST_F(CraftFixture, MalformedRecipesAreRefusedWithAReason) {
  // Fills in an output, items, a recipe and a burn time, then lets edit() spoil one field, so that
  // a refusal points to that field. The parameter is generic because each lambda has a type of its
  // own.
  auto with = [](CraftType t, auto&& edit) {
    CraftDef d;
    d.type = t;
    d.output = "t:glass";
    d.items = {"t:sand"};
    d.recipe = {{"t:sand"}};
    d.burntime = 1;
    edit(d);
    return d;
  };
  // In the uneven case the first row has two cells and the second has one. The last case uses a
  // number that stands for no craft type.
  const std::vector<CraftDef> bad = {
      with(CraftType::shaped, [](CraftDef& d) { d.output = ""; }),
      with(CraftType::shaped, [](CraftDef& d) { d.recipe = {}; }),
      with(CraftType::shaped, [](CraftDef& d) { d.recipe = {{"", ""}, {"", ""}}; }),
      with(CraftType::shaped, [](CraftDef& d) { d.recipe = {{"t:sand", "t:sand"}, {"t:sand"}}; }),
      with(CraftType::shaped, [](CraftDef& d) { d.recipe = {{"group:"}}; }),
      with(CraftType::shapeless, [](CraftDef& d) { d.items = {}; }),
      with(CraftType::shapeless, [](CraftDef& d) { d.items = {"t:sand", ""}; }),
      with(CraftType::cooking, [](CraftDef& d) { d.items = {"t:sand", "t:sand"}; }),
      with(CraftType::cooking, [](CraftDef& d) { d.cooktime = -1; }),
      with(CraftType::fuel, [](CraftDef& d) { d.burntime = 0; }),
      with(CraftType::shaped, [](CraftDef& d) { d.replacements = {{"t:sand", ""}}; }),
      with(static_cast<CraftType>(42), [](CraftDef&) {}),
  };
  for (const auto& d : bad) {
    // A new string for each case, so a reason left by an earlier refusal cannot satisfy the check.
    std::string err;
    EXPECT_FALSE(craft.register_craft(d, &err)) << craft_type_name(d.type);
    EXPECT_FALSE(err.empty());
  }
  // A refused recipe must leave nothing behind in the list.
  EXPECT_TRUE(craft.all().empty());
  EXPECT_FALSE(craft.get_craft_result(input({"t:sand"}, 0)));  // a bad width is no match, not a crash
}

TEST_F(CraftFixture, ClearRemovesByOutputOrByInput) {
  ASSERT_TRUE(shaped("t:glass", {{"t:sand"}}));
  ASSERT_TRUE(shapeless("t:glass 2", {"t:sand", "t:sand"}));
  ASSERT_TRUE(shaped("t:stone", {{"t:cobble"}}));
  CraftDef fuel;
  fuel.type = CraftType::fuel;
  fuel.items = {"t:wood"};
  fuel.burntime = 5;
  ASSERT_TRUE(craft.register_craft(fuel));
  // Clearing goes by item name: the outputs "t:glass" and "t:glass 2" both go, one shaped and one
  // shapeless.
  EXPECT_EQ(craft.clear_craft_output("t:glass"), 2);
  EXPECT_EQ(make({"t:sand"}), "");
  EXPECT_EQ(make({"t:cobble"}), "t:stone");
  // The fuel recipe has no output, so the name is matched against its input.
  EXPECT_EQ(craft.clear_craft_output("t:wood"), 1);
  EXPECT_EQ(craft.fuel_time(ItemStack("t:wood")), 0);
  // What is left is the stone recipe, which neither call named.
  EXPECT_EQ(craft.all().size(), 1u);
}

}  // namespace

namespace {

// The index must answer what a plain scan of every recipe answers (the latest match).
TEST_F(CraftFixture, IndexAgreesWithAPlainScan) {
  // The repeated empty strings weight the draw: about 2 of 13 recipe cells come out blank, and
  // about 3 of 9 input cells with the list below.
  const std::vector<std::string> vocab = {"",        "",           "t:wood",         "t:junglewood", "t:stick",
                                          "t:stone", "t:cobble",   "group:wood",     "group:stone",  "group:flammable",
                                          "t:paper", "group:stick", "group:wood,flammable"};
  const std::vector<std::string> things = {"", "", "", "t:wood", "t:junglewood", "t:stick", "t:stone", "t:cobble", "t:paper"};
  // The fixed seed gives the same recipes and inputs on each run, so a failure can be repeated.
  uint64_t seed = 12345;
  auto rnd = [&](size_t n) {
    // The unsigned product wraps around, which is part of the generator. The shift below drops the
    // low bits, because those repeat in short cycles.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (size_t)(seed >> 33) % n;
  };
  auto cell_ok = [&](const std::string& cell, const std::string& item) {
    // An empty cell asks for an empty slot, and a plain name must be equal to the item's.
    if (cell.empty()) return item.empty();
    if (item.empty()) return false;
    if (cell.rfind("group:", 0) != 0) return cell == item;
    std::string gs = cell.substr(6);
    // An item needs all the groups listed: "wood,flammable" is cut into "wood" and "flammable".
    // Without a further comma, min() gives the end of the text, and the next p lies past it and
    // ends the loop.
    for (size_t p = 0; p <= gs.size();) {
      size_t c = std::min(gs.find(',', p), gs.size());
      if (reg.get_group(item, gs.substr(p, c - p)) == 0) return false;
      p = c + 1;
    }
    return true;
  };
  // Both grids trimmed to their filled cells, then compared cell by cell.
  auto trim = [](const std::vector<std::string>& cells, int w) {
    // The bounds start inside out, so a blank grid leaves y0 above y1 and yields no rows. With
    // width 3 and cells 7 and 8 filled, x runs from 1 to 2 and y is 2, which gives one row of two.
    int h = (int)cells.size() / w, x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int i = 0; i < w * h; ++i)
      if (!cells[i].empty()) x0 = std::min(x0, i % w), x1 = std::max(x1, i % w), y0 = std::min(y0, i / w), y1 = std::max(y1, i / w);
    Grid g;
    for (int y = y0; y <= y1; ++y) {
      g.emplace_back();
      for (int x = x0; x <= x1; ++x) g.back().push_back(cells[y * w + x]);
    }
    return g;
  };
  for (int n = 0; n < 400; ++n) {
    int w = 1 + (int)rnd(3), h = 1 + (int)rnd(3);
    std::vector<std::string> cells;
    for (int i = 0; i < w * h; ++i) cells.push_back(vocab[rnd(vocab.size())]);
    // A recipe without a filled cell would be refused and fail the assertion below, so one cell is
    // filled.
    if (trim(cells, w).empty()) cells[0] = "t:stick";
    // Four ingredients have at most 24 orders.
    if (w * h <= 4 && rnd(3) == 0) {  // small, so the scan may try every order
      std::vector<std::string> items;
      for (auto& c : cells)
        if (!c.empty()) items.push_back(c);
      ASSERT_TRUE(shapeless("t:glass " + std::to_string(n + 1), items));
    } else {
      Grid g(h);
      for (int i = 0; i < w * h; ++i) g[i / w].push_back(cells[i]);
      ASSERT_TRUE(shaped("t:glass " + std::to_string(n + 1), g));
    }
  }
  std::vector<Grid> trimmed;
  // trimmed shares its index with craft.all(), so a shapeless recipe, which has no grid, gets an
  // empty one to keep the two in step.
  for (const CraftDef& d : craft.all()) {
    std::vector<std::string> rc;
    for (auto& row : d.recipe) rc.insert(rc.end(), row.begin(), row.end());
    trimmed.push_back(rc.empty() ? Grid{} : trim(rc, (int)d.recipe[0].size()));
  }
  int hits = 0;
  for (int t = 0; t < 3000; ++t) {
    std::vector<std::string> in(9);
    for (auto& c : in) c = things[rnd(things.size())];
    // For about half of the inputs, six random picks blank a slot, possibly the same one twice;
    // small recipes would seldom match a fuller grid.
    if (rnd(2)) for (int k = 0; k < 6; ++k) in[rnd(9)] = "";
    Grid ti = trim(in, 3);
    std::vector<std::string> flat;
    for (auto& row : ti) flat.insert(flat.end(), row.begin(), row.end());
    int want = -1;
    // Runs from the newest recipe down and stops at the first match, which is the rule that the
    // later recipe wins; -1 stays when none fits.
    for (int i = (int)craft.all().size() - 1; i >= 0 && want < 0; --i) {
      const CraftDef& d = craft.all()[i];
      if (d.type == CraftType::shaped) {
        const Grid& tr = trimmed[i];
        // A blank input has no rows while a shaped recipe has at least one, so the first test ends
        // the check before ti[0] is read.
        if (tr.size() != ti.size() || tr[0].size() != ti[0].size()) continue;
        bool ok = true;
        for (size_t y = 0; y < tr.size() && ok; ++y)
          for (size_t x = 0; x < tr[0].size() && ok; ++x) ok = cell_ok(tr[y][x], ti[y][x]);
        if (ok) want = i;
      } else {
        std::vector<std::string> items;
        for (auto& c : flat)
          if (!c.empty()) items.push_back(c);
        // Unequal counts can never match, and dropping them here also keeps the search below to
        // four items or fewer.
        if (items.size() != d.items.size()) continue;
        // next_permutation() goes upward from the current order and stops after the last one, so
        // the items must start sorted for the loop to reach all the orders.
        std::sort(items.begin(), items.end());
        do {
          bool ok = true;
          for (size_t k = 0; k < items.size() && ok; ++k) ok = cell_ok(d.items[k], items[k]);
          if (ok) want = i;
        } while (want < 0 && std::next_permutation(items.begin(), items.end()));
      }
    }
    auto r = craft.get_craft_result(input(in));
    // Compares the recipe's index rather than its output, with -1 for no match on either side, and
    // prints the grid at the first difference.
    ASSERT_EQ(r ? r->recipe_index : -1, want) << ::testing::PrintToString(in);
    hits += want >= 0;
  }
  EXPECT_GT(hits, 100);  // the random grids do exercise matches
}

}  // namespace
