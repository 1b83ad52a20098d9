// The farming package as crop packages see it: its edition, the seed placement, soil, hoes and
// the farm items recipes name.
#include "games/quarnish/mods/farming/farming.h"
#include "games/quarnish/mods/farming/soil.h"
#include "games/quarnish/mods/farming/wheat.h"

#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/map/nodequery.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"

namespace farming {

using namespace engine;

namespace {

// The checks come before any change to the map or the stack, so a refused planting returns nothing
// and alters neither. Any non-zero soil rating passes: farming:soil (2) and farming:soil_wet (3),
// but also ground of rating 1 that no hoe has tilled.
std::optional<ItemStack> place_seed(Api& api, ItemStack stack, ObjectPtr placer, const PointedThing& pt,
                                    const std::string& plant) {
  if (pt.type != PointedThing::Type::node || stack.empty()) return std::nullopt;
  Map& map = api.map();
  const NodeDef* under = node_def_at(map, pt.under);
  if (!under || get_group(under->groups, "soil") == 0) return std::nullopt;
  std::optional<Node> above = map.get_node_or_nothing(pt.above);
  // Only the top face counts: for soil at (0, 0, 0) the pointed cell must be (0, 1, 0), so
  // pointing at a side, which gives for example (1, 0, 0), plants nothing.
  if (!above || above->content != CONTENT_AIR || pt.above != pt.under + Pos{0, 1, 0}) return std::nullopt;
  if (api.world().is_protected(pt.above, player_name_of(placer))) return std::nullopt;
  if (!map.set_node(pt.above, plant)) return std::nullopt;
  // Taken only after the node is set, so a plant name the map refuses costs no seed. In creative
  // mode the stack comes back whole.
  if (!api.settings().get_bool_or("creative_mode", false)) stack.take(1);
  return stack;
}

// The crop stages other editions' decorations place; only the "drellon" edition has them.
constexpr const char* kDrellonStages[] = {"carrot_7",    "cucumber_4", "potato_3",  "tomato_7",
                                          "corn_8",      "coffee_5",   "raspberry_4", "rhubarb_3",
                                          "blueberry_4", "melon_8",    "pumpkin_8"};

}  // namespace

void load(Api& api) {
  Farming& f = api.tables().create<Farming>("farming");
  f.edition = api.settings().get_or("farming_edition", "");
  Api* a = &api;
  f.place_seed = [a](ItemStack stack, ObjectPtr placer, const PointedThing& pt, const std::string& plant) {
    return place_seed(*a, std::move(stack), std::move(placer), pt, plant);
  };
  // Null when there is no such table; the nodes registered below then keep the sounds a NodeDef
  // starts with.
  const default_::Default* base = api.tables().find<default_::Default>("default");

  register_soil(api);

  struct Item {
    const char* name;
    const char* description;
  };
  for (Item it : {Item{"string", "String"}, Item{"cotton", "Cotton"}, Item{"flour", "Flour"}}) {
    ItemDef d;
    d.description = it.description;
    d.inventory_image = std::string("farming_") + it.name + ".png";
    api.register_craftitem(std::string("farming:") + it.name, std::move(d));
  }
  register_wheat(api);

  if (f.edition == "drellon") {
    for (const char* stage : kDrellonStages) {
      NodeDef d;
      d.drawtype = DrawType::plantlike;
      d.tiles = {std::string("farming_") + stage + ".png"};
      d.paramtype = ParamType::light;
      d.sunlight_propagates = true;
      d.walkable = false;
      d.buildable_to = true;
      // The plant group is what makes the soil action keep dry farming:soil under these stages
      // instead of turning it to dirt.
      d.groups = {{"snappy", 3}, {"flammable", 2}, {"plant", 1}, {"attached_node", 1}, {"not_in_creative_inventory", 1}};
      // From -0.5 to -0.3125 is 3/16 of a block, so the selection is a low slab over the whole
      // base.
      d.selection_box = NodeBox::fixed_box({{-0.5, -0.5, -0.5, 0.5, -0.3125, 0.5}});
      if (base) d.sounds = base->node_sound_leaves_defaults({});
      api.register_node(std::string("farming:") + stage, std::move(d));
    }
  }
}

}  // namespace farming
