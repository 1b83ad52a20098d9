// Trunks and planks.
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

// One row per trunk node. The name has no mod prefix; load_wood adds it.
struct Trunk {
  const char* name;
  const char* description;
  const char* top;
  const char* side;
  const char* group;  // flammable 2, put_out_fire 1 or flammable 1
  int level;
};
constexpr Trunk kTrunks[] = {
    {"acacia_trunk", "Acacia Trunk", "quindle_acacia_trunk_top.png", "quindle_acacia_trunk.png", "flammable", 2},
    {"willow_trunk", "Willow Trunk", "willow_trunk_top.png", "willow_trunk.png", "flammable", 2},
    {"redwood_trunk", "Redwood Trunk", "redwood_trunk_top.png", "redwood_trunk.png", "flammable", 2},
    {"frost_tree", "Frost Tree", "solvenna_frost_tree_top.png", "solvenna_frost_tree.png", "put_out_fire", 1},
    {"yellow_trunk", "Healing Tree Trunk", "yellow_tree_top.png", "yellow_tree.png", "put_out_fire", 1},
    {"palm_trunk", "Palm Trunk", "quindle_palm_trunk_top.png", "quindle_palm_trunk.png", "flammable", 2},
    {"banana_trunk", "Banana Trunk", "banana_trunk_top.png", "banana_trunk.png", "flammable", 2},
    {"scorched_tree", "Scorched Tree", "scorched_tree_top.png", "scorched_tree.png", "flammable", 1},
    {"mushroom_trunk", "Mushroom", "mushroom_trunk_top.png", "mushroom_trunk.png", "flammable", 2},
};

// trunk must match a name in kTrunks, because it becomes the ingredient of the plank recipe.
struct Planks {
  const char* name;
  const char* description;
  const char* image;
  const char* group;  // flammable 3 or put_out_fire 1
  int level;
  const char* trunk;
};
// Scorched and mushroom trunks have no row here, so no planks are made from them.
constexpr Planks kPlanks[] = {
    {"acacia_wood", "Acacia Wood", "quindle_acacia_wood.png", "flammable", 3, "acacia_trunk"},
    {"willow_wood", "Willow Wood", "willow_wood.png", "flammable", 3, "willow_trunk"},
    {"redwood_wood", "Redwood Wood", "redwood_wood.png", "flammable", 3, "redwood_trunk"},
    {"frost_wood", "Frost Wood", "frost_wood.png", "put_out_fire", 1, "frost_tree"},
    {"yellow_wood", "Healing Tree Wood", "yellow_wood.png", "put_out_fire", 1, "yellow_trunk"},
    {"palm_wood", "Palm Wood", "quindle_palm_wood.png", "flammable", 3, "palm_trunk"},
    {"banana_wood", "Banana Wood", "banana_wood.png", "flammable", 3, "banana_trunk"},
};

}  // namespace

// Registers the trunks before the planks, whose recipes name them. A new wood needs just a row in
// each table.
void load_wood(Api& api, Solvenna&) {
  for (const Trunk& t : kTrunks) {
    NodeDef d;
    d.description = t.description;
    // The order is top, bottom, sides; the last image also serves the remaining side faces.
    d.tiles = {t.top, t.top, t.side};
    d.paramtype2 = ParamType2::facedir;
    // The last group comes from the row: acacia_trunk gets flammable 2, while frost_tree gets
    // put_out_fire 1 and no flammable group at all.
    d.groups = {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {t.group, t.level}};
    d.sounds = sounds(api, Snd::wood);
    api.register_node(std::string("solvenna:") + t.name, std::move(d));
  }
  for (const Planks& p : kPlanks) {
    NodeDef d;
    d.description = p.description;
    d.tiles = {p.image};
    d.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"wood", 1}, {p.group, p.level}};
    d.sounds = sounds(api, Snd::wood);
    // The full name is kept in a variable because the recipe below needs it once more after the
    // node is registered.
    const std::string name = std::string("solvenna:") + p.name;
    api.register_node(name, std::move(d));
    // A single trunk in one cell gives four planks: acacia_trunk yields "solvenna:acacia_wood 4".
    shaped(api, name + " 4", {{std::string("solvenna:") + p.trunk}});
  }
}

}  // namespace solvenna
