// Leaves, the two base leaves registered again whole, and the giant mushroom's cap and pore.
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

// Registers the leaf blocks from one table, then the giant mushroom's cap and pore. Each row
// supplies what differs between leaves, such as groups, light and the sapling dropped, while
// load_leaves sets the rest alike for all and adds special cases by name for pine needles and
// healing tree leaves. The leaftype setting in the shared Solvenna table picks the drawing style,
// so it must be set before this runs.
struct Leaf {
  const char* name;
  const char* description;
  const char* image;
  bool leaves, flammable, puts_out_fire;
  const char* sapling;
  int sapling_rarity;
  int light;
  bool always_plant;
};

// A leading colon marks a base game name, which this package may register only in that form. Frost
// leaves are the one row outside the leaves group, so recipes asking for group:leaves, such as the
// vine's, do not accept them.
constexpr Leaf kLeaves[] = {
    {"solvenna:acacia_leaves", "Acacia Leaves", "quindle_acacia_leaves.png", true, true, false,
     "solvenna:acacia_sapling", 50, 0, false},
    {"solvenna:willow_twig", "Willow Twig", "willow_twig.png", true, true, false, "solvenna:willow_sapling", 50, 0, true},
    {"solvenna:redwood_leaves", "Redwood Leaves", "redwood_leaves.png", true, true, false, "solvenna:redwood_sapling",
     50, 0, false},
    {":default:leaves", "Leaves", "default_leaves.png", true, true, false, "solvenna:tree_sapling", 20, 0, false},
    {"solvenna:orange_leaves", "Orange Leaves", "orange_leaves.png", true, true, false, "solvenna:orange_tree_sapling",
     20, 0, false},
    {":default:jungleleaves", "Jungle Leaves", "default_jungleleaves.png", true, true, false,
     "solvenna:jungle_tree_sapling", 20, 0, false},
    {"solvenna:bananaleaves", "Banana Leaves", "banana_leaf.png", true, true, false, "solvenna:banana_tree_sapling", 20,
     0, false},
    {"solvenna:yellowleaves", "Healing Tree Leaves", "yellow_leaves.png", true, false, false,
     "solvenna:yellow_tree_sapling", 50, 9, false},
    {"solvenna:palmleaves", "Palm Leaves", "quindle_palm_leaves.png", true, true, false, "solvenna:palm_sapling", 20, 0,
     false},
    {"solvenna:pineleaves", "Pine Needles", "pine_leaves.png", true, true, false, "solvenna:pine_tree_sapling", 20, 0,
     false},
    {"solvenna:frost_leaves", "Frost Leaves", "solvenna_frost_leaves.png", false, false, true,
     "solvenna:frost_tree_sapling", 20, 9, false},
};

}  // namespace

void load_leaves(Api& api, Solvenna& s) {
  const DrawType style = s.leaftype == 0 ? DrawType::plantlike : DrawType::allfaces_optional;
  for (const Leaf& l : kLeaves) {
    NodeDef d;
    d.description = l.description;
    // Willow twig is the one row that ignores leaftype and is always drawn as a plant.
    d.drawtype = l.always_plant ? DrawType::plantlike : style;
    d.visual_scale = 1.2;
    d.waving = 1;
    d.tiles = {l.image};
    d.inventory_image = l.image;
    d.paramtype = ParamType::light;
    // Players pass through leaves rather than standing on them.
    d.walkable = false;
    d.light_source = l.light;
    d.groups = {{"snappy", 3}, {"leafdecay", 3}};
    if (l.leaves) d.groups["leaves"] = 1;
    if (l.flammable) d.groups["flammable"] = 2;
    if (l.puts_out_fire) d.groups["puts_out_fire"] = 1;
    // Drops and the comparisons below need the plain name: ":default:leaves" becomes
    // "default:leaves". Registration at the end of the loop still uses the form with the colon.
    const std::string self = Registry::strip_colon(l.name);
    // Pine needles alone have a second item, pine nuts, in their drop list.
    if (self == "solvenna:pineleaves")
      d.drop = one_of({{l.sapling, l.sapling_rarity}, {"solvenna:pine_nuts", 5}}, self);
    else
      d.drop = one_of({{l.sapling, l.sapling_rarity}}, self);
    d.sounds = sounds(api, Snd::leaves);
    if (self == "solvenna:yellowleaves") d.on_use = api.world().eat_callback(1);
    api.register_node(l.name, std::move(d));
  }

  NodeDef cap;
  cap.description = "Mushroom Cap";
  cap.tiles = {"mushroom_block.png"};
  cap.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
  cap.drop = one_of({{"solvenna:mushroom_sapling", 20}}, "solvenna:mushroom");
  cap.sounds = sounds(api, Snd::wood);
  api.register_node("solvenna:mushroom", std::move(cap));

  NodeDef pore;
  pore.description = "Mushroom Pore";
  pore.tiles = {"mushroom_pore.png"};
  // A fall damage change of -100 percent cancels the damage of landing here, and disable_jump
  // keeps players from jumping off it.
  pore.groups = {{"snappy", 3},       {"cracky", 3},
                 {"choppy", 3},       {"oddly_breakable_by_hand", 3},
                 {"disable_jump", 1}, {"fall_damage_add_percent", -100}};
  pore.sounds = sounds(api, Snd::dirt);
  api.register_node("solvenna:mushroom_pore", std::move(pore));

  fuel(api, "solvenna:mushroom", 10);
}

}  // namespace solvenna
