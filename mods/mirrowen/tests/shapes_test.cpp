/*
 * Checks the castle set from its registered definitions up to the slabs and stairs a player
 * places. The shape and merge tables are read directly, while definitions, drops, recipes and
 * placement are tested in a world built with the base, stairs and castle packages. Placement cases
 * put a block on the map, let the player place a stack against it, then compare the cells and the
 * count left over. Cases that reuse the same coordinates build a new world each time, so no block
 * carries over. The last test drives the same behaviour through console commands.
 */
#include <gtest/gtest.h>

#include "engine/mapgen/light.h"
#include "engine/world/world.h"
#include "mods/mirrowen/mirrowen.h"
#include "mods/mirrowen/shapes.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"
#include "tests/scenario.h"

using namespace engine;
using namespace mirrowen;
using testing_world::name_at;

namespace {

// A world with the three packages enabled and one player in it. Each instance is a separate world,
// so a test that needs clean cells makes another instead of clearing this one.
struct Castle {
  testing_world::TestWorld w{{"default", "stairs", "mirrowen"}, {}, "singlenode"};
  PlayerPtr player;
  Castle() {
    testing_world::load_area(*w);
    player = testing_world::make_player(*w, "ann", 1.0);
  }
  Api& api() { return *w; }
  // The name must be registered, since the id lookup is dereferenced without a check.
  void set(Pos p, const std::string& name, uint8_t param2 = 0) {
    api().map().set_node(p, Node(*api().registry().content_id(name), 0, param2));
  }
  // Places `count` of `item` aimed at the face of `under` toward `above`; returns the stack left.
  ItemStack place(const std::string& item, Pos under, Pos above, int count = 10) {
    // The wielded stack is replaced first, so the returned count depends on this placement alone:
    // 10 given and 9 back means one item was used, 10 back means none was.
    player->set_wielded_item(ItemStack(item, count));
    api().world().player_place(player, under, above);
    return player->wielded_item();
  }
  // The facing a placed node is expected to hold in param2, worked out from the player's look
  // direction.
  int facing() const { return World::dir_to_facedir(player->look_dir()); }
};

// Adds up the boxes one by one without removing overlaps, so it equals a shape's real volume only
// while its boxes are disjoint. Normalizing orders the corners first; otherwise a box given with
// swapped corners could count as negative.
double volume(const std::vector<Box>& boxes) {
  double v = 0;
  for (const Box& b : boxes) {
    Box n = b.normalized();
    v += (n.x2 - n.x1) * (n.y2 - n.y1) * (n.z2 - n.z1);
  }
  return v;
}

}  // namespace

// The totals come from 22 materials: 22 x 27 shapes = 594 castle names, and 22 x 2 = 44 in the
// stairs namespace, a stair and a slab for each material. Adding a shape or a material changes
// these sums and the recipe count below.
TEST(CastleShapes, CountsAndTheLaterStairsRegistrationWins) {
  Castle c;
  Registry& reg = c.api().registry();
  size_t castle = 0, stairs_ns = 0;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  for (const auto& n : reg.items_in_order()) {
    if (n.rfind("mirrowen:", 0) == 0) ++castle;
    if (n.rfind("stairs:", 0) == 0) ++stairs_ns;
  }
  EXPECT_EQ(castle, 594u + 34u + 19u);  // shapes, castle blocks and items, furniture
  EXPECT_EQ(stairs_ns, 44u);  // the stairs package's six names are among the castle set's
  size_t shaped = 0;
  for (const auto& r : c.api().craft().all()) {
    bool ours = r.output.rfind("mirrowen:", 0) == 0;
    // Ingredients count as well as outputs, because some recipes turn castle shapes back into a
    // base block, as two stone slabs into default:stone.
    for (const auto& row : r.recipe)
      for (const auto& cell : row) ours = ours || cell.rfind("mirrowen:", 0) == 0;
    if (r.type == CraftType::shaped && ours) ++shaped;
  }
  // The shapes' and the furniture's; the six armchairs ask for wool, which is not enabled here.
  EXPECT_EQ(shaped, 1188u + 7u - 6u);

  // Loaded after the stairs package, the castle set's stairs:* definitions hold.
  EXPECT_EQ(reg.find_node("stairs:stair_wood")->groups, (Groups{{"cracky", 3}, {"not_in_creative_inventory", 1}}));
  EXPECT_EQ(reg.find_node("stairs:slab_stone")->drop.item, "mirrowen:slab_cobble");
  auto order = c.w.result.order;
  EXPECT_LT(std::find(order.begin(), order.end(), "stairs"), std::find(order.begin(), order.end(), "mirrowen"));

  // The stairs-namespace stair directly follows the plain stair in registration order.
  const auto& items = reg.items_in_order();
  auto at = std::find(items.begin(), items.end(), "mirrowen:stair_tree");
  // Stops the test here if the name is absent, before the iterator is advanced and read.
  ASSERT_NE(at, items.end());
  EXPECT_EQ(*(at + 1), "stairs:stair_tree");

  // Base planks re-registered whole: facing and snappy added.
  const NodeDef* wood = reg.find_node("default:wood");
  // The facing type matters to slab merging too: two wood slabs become this block and must keep
  // the placer's facing in param2.
  EXPECT_EQ(wood->paramtype2, ParamType2::facedir);
  EXPECT_EQ(get_group(wood->groups, "snappy"), 1);
}

// Guards the hand-written size of each shape against its boxes. The 27 checked at the end is the
// factor behind the 594 names counted above.
TEST(CastleShapes, BoxVolumesMatchTheirSizes) {
  for (const auto* family : {&stair_shapes(), &slab_shapes(), &panel_shapes(), &micro_shapes()})
    for (const Shape& s : *family) EXPECT_NEAR(volume(s.boxes), s.size, 1e-9) << s.suffix;
  EXPECT_EQ(stair_shapes().size() + slab_shapes().size() + panel_shapes().size() + micro_shapes().size(), 27u);
}

// A shape without a drop suffix drops itself; the others drop that suffix of the same family under
// the drop sub-name, here cobble. So slab_stone_quarter_inverted gives slab_cobble_quarter: the
// material changes and the inverted form falls back to the upright one. The stairs-namespace slab
// also drops into the castle namespace.
TEST(CastleShapes, StoneDropsFollowTheDropSubname) {
  Castle c;
  struct Case {
    const char* shape;
    const char* drop;  // "" itself
  };
  const Case cases[] = {
      {"mirrowen:stair_stone", ""},
      {"mirrowen:stair_stone_half", ""},
      {"mirrowen:stair_stone_right_half_inverted", ""},
      {"mirrowen:stair_stone_inverted", "mirrowen:stair_cobble"},
      {"mirrowen:stair_stone_wall", "mirrowen:stair_cobble"},
      {"mirrowen:stair_stone_inner_inverted", "mirrowen:stair_cobble_inner"},
      {"mirrowen:slab_stone", "mirrowen:slab_cobble"},
      {"mirrowen:slab_stone_quarter_inverted", "mirrowen:slab_cobble_quarter"},
      {"mirrowen:slab_stone_three_quarter_inverted", "mirrowen:slab_cobble_three_quarter"},
      {"mirrowen:panel_stone_vertical", "mirrowen:panel_cobble_bottom"},
      {"mirrowen:micro_stone_top", "mirrowen:micro_cobble_top"},
      {"stairs:stair_stone", ""},
      {"stairs:slab_stone", "mirrowen:slab_cobble"},
  };
  for (const Case& k : cases) {
    auto drops = c.api().world().node_drops(k.shape, "");
    ASSERT_EQ(drops.size(), 1u) << k.shape;
    // An empty drop string has the terminator as its first character, so the expected name becomes
    // the shape's own.
    EXPECT_EQ(drops[0].name, *k.drop ? k.drop : k.shape);
  }
}

// The facing mode governs only the horizontal slabs: stone's plain slab stores no facing, yet its
// wall slab does. The stairs-namespace slab stores none even for wood, whose castle slab keeps it.
TEST(CastleShapes, FacingModesAndGroups) {
  Castle c;
  Registry& reg = c.api().registry();
  EXPECT_EQ(reg.find_node("mirrowen:slab_wood")->paramtype2, ParamType2::facedir);
  EXPECT_EQ(reg.find_node("mirrowen:slab_stone")->paramtype2, ParamType2::none);
  EXPECT_EQ(reg.find_node("mirrowen:slab_redblock_three_quarter")->paramtype2, ParamType2::none);
  EXPECT_EQ(reg.find_node("mirrowen:slab_stone_wall")->paramtype2, ParamType2::facedir);
  EXPECT_EQ(reg.find_node("stairs:slab_wood")->paramtype2, ParamType2::none);
  EXPECT_EQ(get_group(reg.find_node("mirrowen:micro_stonebrick_top")->groups, "not_in_creative_inventory"), 1);
  // The castle slab keeps the material's own groups, while the stairs-namespace stair of the same
  // material does not carry the tree group.
  EXPECT_EQ(get_group(reg.find_node("mirrowen:slab_tree")->groups, "tree"), 1);
  EXPECT_EQ(get_group(reg.find_node("stairs:stair_tree")->groups, "tree"), 0);
}

TEST(CastleShapes, RecipesOfEachFamily) {
  Castle c;
  // Takes the nine grid cells row by row and returns the result as an item string. A count of one
  // is left out of that string, so a single block compares equal to its bare name; no match gives
  // "none".
  auto craft = [&](std::vector<std::string> cells) {
    CraftInput in;
    for (auto& s : cells) in.items.emplace_back(s, s.empty() ? 0 : 1);
    auto out = c.api().craft().get_craft_result(in);
    return out ? out->item.to_string() : std::string("none");
  };
  const std::string W = "default:wood", S = "default:stone";
  EXPECT_EQ(craft({W, "", "", W, W, "", W, W, W}), "mirrowen:stair_wood 8");  // beats the stairs package's grid
  EXPECT_EQ(craft({"mirrowen:stair_wood", "mirrowen:stair_wood", "", "", "", "", "", "", ""}),
               "mirrowen:stair_wood_wall 2");
  EXPECT_EQ(craft({"mirrowen:slab_stone", "", "", "mirrowen:slab_stone", "", "", "", "", ""}), S);
  EXPECT_EQ(craft({S, S, S, "", "", "", "", "", ""}), "mirrowen:slab_stone 6");
  // Two blocks side by side make panels where three make slabs, so the two recipes must stay
  // distinct by width.
  EXPECT_EQ(craft({"", S, S, "", "", "", "", "", ""}), "mirrowen:panel_stone_bottom 8");
  EXPECT_EQ(craft({"default:stick", "", "", S, "", "", "", "", ""}), "mirrowen:micro_stone_bottom 8");
  EXPECT_EQ(craft({"mirrowen:micro_wood_top", "", "", "", "", "", "", "", ""}), "mirrowen:micro_wood_bottom");
  // Nothing makes the stairs-namespace blocks.
  for (const auto& r : c.api().craft().all()) {
    EXPECT_NE(r.output.rfind("stairs:stair_mirrowen", 0), 0u);
    EXPECT_NE(r.output.rfind("stairs:slab_redblock", 0), 0u);
  }
}

// Aiming at an underside swaps the shape for its twin, with the placer's facing; any other face
// leaves it alone. The wall stair shows that a shape without a twin is placed unchanged even under
// a ceiling.
TEST(CastlePlacement, CeilingTwinForEachOfItsShapes) {
  const std::pair<const char*, const char*> twins[] = {
      {"stair_wood", "stair_wood_inverted"},
      {"stair_wood_half", "stair_wood_half_inverted"},
      {"stair_wood_right_half", "stair_wood_right_half_inverted"},
      {"stair_wood_wall_half", "stair_wood_wall_half_inverted"},
      {"stair_wood_inner", "stair_wood_inner_inverted"},
      {"stair_wood_outer", "stair_wood_outer_inverted"},
      {"micro_wood_bottom", "micro_wood_top"},
  };
  for (auto [shape, twin] : twins) {
    Castle c;
    std::string item = std::string("mirrowen:") + shape;
    c.set({0, 3, 0}, "default:stone");
    EXPECT_EQ(c.place(item, {0, 3, 0}, {0, 2, 0}).count, 9) << shape;  // aimed at the underside
    EXPECT_EQ(name_at(c.api(), {0, 2, 0}), std::string("mirrowen:") + twin);
    EXPECT_EQ(c.api().map().get_node({0, 2, 0}).param2, c.facing());
    // Target and pointed node are at the same height here, so the ceiling rule must not apply.
    EXPECT_EQ(c.place(item, {0, 3, 0}, {1, 3, 0}).count, 9);  // a side face: as it is
    EXPECT_EQ(name_at(c.api(), {1, 3, 0}), item);
  }
  Castle c;
  c.set({0, 3, 0}, "default:stone");
  c.place("mirrowen:stair_wood_wall", {0, 3, 0}, {0, 2, 0});
  EXPECT_EQ(name_at(c.api(), {0, 2, 0}), "mirrowen:stair_wood_wall");  // no twin of its own
}

// Runs every row of the table in stone. The result must replace the partner in its own cell, the
// aimed cell must stay air, and one item must be used.
TEST(CastlePlacement, SlabMergeTable) {
  for (const MergeRow& row : merge_rows()) {
    Castle c;
    // An inverted slab looks for its partner above the target cell, the others below it. With the
    // partner at y = 2, the aim is therefore y = 1 for an inverted slab and y = 3 otherwise.
    bool above_partner = std::string(row.placed).find("inverted") != std::string::npos;
    Pos p{0, 2, 0};
    Pos aim = above_partner ? p - Pos{0, 1, 0} : p + Pos{0, 1, 0};
    c.set(p, shape_name("mirrowen", "slab", "stone", row.partner));
    ItemStack left = c.place(shape_name("mirrowen", "slab", "stone", row.placed), p, aim);
    std::string expect = std::string(row.result) == "=" ? "default:stone" : shape_name("mirrowen", "slab", "stone", row.result);
    EXPECT_EQ(name_at(c.api(), p), expect) << row.placed << " on " << row.partner;
    EXPECT_EQ(name_at(c.api(), aim), "air");
    EXPECT_EQ(left.count, 9);
  }
}

TEST(CastlePlacement, MergeEdgeCases) {
  {  // two wood slabs: the re-registered planks, facing the second placer
    Castle c;
    c.set({0, 2, 0}, "mirrowen:slab_wood");
    c.place("mirrowen:slab_wood", {0, 2, 0}, {0, 3, 0});
    EXPECT_EQ(name_at(c.api(), {0, 2, 0}), "default:wood");
    EXPECT_EQ(c.api().map().get_node({0, 2, 0}).param2, c.facing());
  }
  {  // aimed at the side of a neighbour whose free cell is right above the slab
    Castle c;
    c.set({0, 2, 0}, "mirrowen:slab_stone_quarter");
    c.set({1, 3, 0}, "default:stone");
    // The pointed node is the stone, not the slab. The merge still happens because the partner is
    // sought from the target cell (0,3,0) downwards; two quarters make the half slab.
    c.place("mirrowen:slab_stone_quarter", {1, 3, 0}, {0, 3, 0});
    EXPECT_EQ(name_at(c.api(), {0, 2, 0}), "mirrowen:slab_stone");
  }
  {  // other material, a three-quarter slab, a wall slab: placed as usual
    for (const char* partner : {"mirrowen:slab_cobble", "mirrowen:slab_stone_three_quarter", "mirrowen:slab_stone_wall"}) {
      Castle c;
      c.set({0, 2, 0}, partner);
      c.place("mirrowen:slab_stone", {0, 2, 0}, {0, 3, 0});
      EXPECT_EQ(name_at(c.api(), {0, 2, 0}), partner);
      EXPECT_EQ(name_at(c.api(), {0, 3, 0}), "mirrowen:slab_stone");
    }
  }
  {  // refused by protection: the partner is back exactly, the stack whole
    Castle c;
    // The nonzero param2 makes a restore that put back only the name show up as a failure.
    c.api().map().set_node({0, 2, 0}, Node(*c.api().registry().content_id("mirrowen:slab_wood"), 7, 3));
    // Only the partner's cell is protected. The aimed cell is free, so a refusal must not fall
    // back to placing the slab there.
    c.api().world().is_protected = [](Pos p, const std::string&) { return p == Pos{0, 2, 0}; };
    EXPECT_EQ(c.place("mirrowen:slab_wood", {0, 2, 0}, {0, 3, 0}).count, 10);
    Node n = c.api().map().get_node({0, 2, 0});
    EXPECT_EQ(name_at(c.api(), {0, 2, 0}), "mirrowen:slab_wood");
    EXPECT_EQ(n.param2, 3);
    EXPECT_EQ(name_at(c.api(), {0, 3, 0}), "air");
  }
  {  // creative: the engine leaves placed items in the stack; the merge still holds
    Castle c;
    // Returning true from this callback tells the engine not to take the item, which is how the
    // count stays at 10.
    c.api().world().register_on_placenode(
        [](Pos, Node, ObjectPtr, Node, const ItemStack&, const PointedThing&) { return true; });
    c.set({0, 2, 0}, "mirrowen:slab_stone");
    EXPECT_EQ(c.place("mirrowen:slab_stone", {0, 2, 0}, {0, 3, 0}).count, 10);
    EXPECT_EQ(name_at(c.api(), {0, 2, 0}), "default:stone");
  }
  {  // aiming at nothing hands the stack back
    Castle c;
    ItemStack st("mirrowen:slab_stone", 5);
    const ItemDef* d = c.api().registry().find_item("mirrowen:slab_stone");
    // The handler is called directly because a default PointedThing names no cells that
    // player_place could be given.
    EXPECT_EQ(d->on_place(st, c.player, PointedThing{})->count, 5);
  }
}

TEST(CastleSet, RespawnAndGlowglassLight) {
  scenario::Scenario s({"default", "stairs", "mirrowen"});
  s.ok({"join ann"});
  // The player is moved far away first, so ending at (0,17,0) can only come from the respawn
  // handler, whose true return is reported as handled.
  auto r = s.ok({"tp ann 100,40,-3", "die ann", "respawn ann"});
  EXPECT_EQ(r["handled"], true);
  EXPECT_EQ(r["pos"], nlohmann::json::array({0, 17, 0}));

  // Through the console: a stair under a ceiling turns over; two wood slabs make planks.
  r = s.ok({"set 0,12,0 default:stone", "give ann mirrowen:stair_stone 2", "give ann mirrowen:slab_wood 2",
            "wield ann 0", "place ann 0,12,0 0,11,0", "node 0,11,0"});
  EXPECT_EQ(r["name"], "mirrowen:stair_stone_inverted");
  // The first slab lands on the stone at y = 11; the second is aimed at y = 12 but merges down
  // into y = 11, leaving the cell above empty.
  r = s.ok({"set 3,10,0 default:stone", "wield ann 1", "place ann 3,10,0 3,11,0", "place ann 3,11,0 3,12,0",
            "node 3,11,0"});
  EXPECT_EQ(r["name"], "default:wood");
  EXPECT_EQ(s.ok({"node 3,12,0"})["name"], "air");

  Registry& reg = s.api().registry();
  content_t glow = *reg.content_id("mirrowen:superglowglass");
  EXPECT_EQ(reg.node(glow).light_source, 15);  // declared as given
  // The table is built from the registry, and the cap on brightness appears here rather than in
  // the stored definition.
  LightTable t(reg);
  EXPECT_EQ(t.source(glow), LIGHT_MAX);  // lit at the maximum, never as sunlight
}
