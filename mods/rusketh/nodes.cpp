// The land generator's blocks: the cloud and the three temporary saplings.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/rusketh/rusketh.h"

namespace rusketh {

void load_nodes(engine::Api& api) {
  // May be null when the base table is absent; the saplings below then go without leaf sounds.
  const default_::Default* base = api.tables().find<default_::Default>("default");

  engine::NodeDef cloud;
  cloud.description = "Cloud";
  cloud.drawtype = engine::DrawType::glasslike;
  cloud.tiles = {"rusketh_cloud.png"};
  cloud.paramtype = engine::ParamType::light;
  cloud.sunlight_propagates = true;
  // Players pass through the cloud and cannot point at it or dig it; being buildable_to, it gives
  // way to a block placed in its cell.
  cloud.walkable = false;
  cloud.pointable = false;
  cloud.diggable = false;
  cloud.buildable_to = true;
  cloud.set_ground_content(false);
  cloud.groups = {{"not_in_creative_inventory", 1}};
  cloud.post_effect_color = {0, 255, 255, 255};
  api.register_node("rusketh:cloud", std::move(cloud));

  struct Sapling {
    const char* name;
    const char* description;
    const char* image;
    // False means the setter is not called at all, which differs from passing false.
    bool ground_content_set;
  };
  // The jungle sapling leaves ground content at the engine's default.
  const Sapling saplings[] = {
      {"rusketh:sapling", "Temporary Sapling", "default_sapling.png", true},
      {"rusketh:junglesapling", "Temporary Jungle Sapling", "default_junglesapling.png", false},
      {"rusketh:pine_sapling", "Temporary Pine Sapling", "default_pine_sapling.png", true},
  };
  // The names must match those the growth rules in abms.cpp look for, or the saplings would never
  // turn into trees.
  for (const Sapling& s : saplings) {
    engine::NodeDef d;
    d.description = s.description;
    d.drawtype = engine::DrawType::plantlike;
    d.tiles = {s.image};
    d.inventory_image = d.wield_image = s.image;
    d.paramtype = engine::ParamType::light;
    d.walkable = false;
    // A box 0.6 wide that starts at the cell's floor and is 0.85 high, so the pointer meets the
    // plant and not the whole cell.
    d.selection_box = engine::NodeBox::fixed_box({{-0.3, -0.5, -0.3, 0.3, 0.35, 0.3}});
    d.groups = {{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}, {"attached_node", 1}, {"sapling", 1}};
    if (s.ground_content_set) d.set_ground_content(true);
    // Both the table and its function slot are checked, since calling an unset one would throw.
    if (base && base->node_sound_leaves_defaults) d.sounds = base->node_sound_leaves_defaults({});
    api.register_node(s.name, std::move(d));
  }
}

}  // namespace rusketh
