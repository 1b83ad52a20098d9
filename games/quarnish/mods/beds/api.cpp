// register_bed: a bed is a lower block the player places and an upper block behind it.
#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "engine/map/nodequery.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beds/beds.h"
#include "games/quarnish/mods/default/default.h"

namespace beds {

using engine::Node;
using engine::ObjectPtr;
using engine::Pos;

namespace {

engine::SoundSet wood_sounds(engine::Api& api) {
  const auto* d = api.tables().find<default_::Default>("default");
  return d && d->node_sound_wood_defaults ? d->node_sound_wood_defaults({}) : engine::SoundSet{};
}

// Completes a placed lower block with its upper block; true (item kept) when it cannot.
bool complete_bed(engine::Api& api, const std::string& top, Pos pos, const ObjectPtr& placer) {
  auto& map = api.map();
  std::optional<Node> lower = map.get_node_or_nothing(pos);
  if (!lower) {
    map.remove_node(pos);
    return true;
  }
  Pos upper = pos + engine::World::facedir_to_dir(lower->param2);
  // A protected upper position counts as blocked: placing there would write into someone's area.
  if (!engine::buildable_to_at(map, upper) || api.world().is_protected(upper, engine::player_name_of(placer))) {
    map.remove_node(pos);
    return true;
  }
  map.set_node(upper, top, lower->param2);
  return false;
}

// Whenever a lower block goes, its upper block goes with it.
void remove_top(engine::Api& api, Pos pos) {
  auto& map = api.map();
  Node lower = map.get_node(pos);
  Pos upper = pos + engine::World::facedir_to_dir(lower.param2);
  std::optional<Node> top = map.get_node_or_nothing(upper);
  if (!top || top->param2 != lower.param2) return;
  if (api.registry().get_group(api.registry().node_name(top->content), "bed") == 2) map.remove_node(upper);
}

}  // namespace

void register_bed(engine::Api& api, const std::string& name, const BedDef& def) {
  const std::string top_name = engine::Registry::strip_colon(name) + "_top";
  engine::Groups groups{{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"bed", 1}};

  engine::NodeDef bottom;
  bottom.description = def.description;
  bottom.inventory_image = def.inventory_image;
  bottom.wield_image = def.wield_image;
  bottom.drawtype = engine::DrawType::nodebox;
  bottom.tiles = def.tiles.bottom;
  bottom.paramtype = engine::ParamType::light;
  bottom.paramtype2 = engine::ParamType2::facedir;
  bottom.stack_max = 1;
  bottom.groups = groups;
  bottom.sounds = wood_sounds(api);
  bottom.node_box = engine::NodeBox::fixed_box(def.nodebox.bottom);
  bottom.selection_box = engine::NodeBox::fixed_box(def.selectionbox);
  bottom.after_place_node = [&api, top_name](Pos pos, ObjectPtr placer, const engine::ItemStack&,
                                             const engine::PointedThing&) {
    return complete_bed(api, top_name, pos, placer);
  };
  bottom.on_destruct = [&api](Pos pos) { remove_top(api, pos); };
  bottom.on_rightclick = [&api](Pos pos, Node, ObjectPtr clicker, engine::ItemStack,
                                const engine::PointedThing&) -> std::optional<engine::ItemStack> {
    if (const Beds* b = api.tables().find<Beds>("beds"); b && b->on_rightclick) b->on_rightclick(pos, clicker);
    return std::nullopt;
  };

  engine::NodeDef top;
  top.drawtype = engine::DrawType::nodebox;
  top.tiles = def.tiles.top;
  top.paramtype = engine::ParamType::light;
  top.paramtype2 = engine::ParamType2::facedir;
  top.groups = groups;
  top.groups["bed"] = 2;
  top.sounds = bottom.sounds;
  top.node_box = engine::NodeBox::fixed_box(def.nodebox.top);
  top.drop = engine::Drops::nothing();  // the bed comes back from its lower block
  // A box of no size: the upper block cannot be pointed at, so it is never dug or clicked alone.
  top.selection_box = engine::NodeBox::fixed_box({engine::Box{0, 0, 0, 0, 0, 0}});

  api.register_node(name + "_bottom", std::move(bottom));
  api.register_node(name + "_top", std::move(top));
  api.register_alias(engine::Registry::strip_colon(name), engine::Registry::strip_colon(name) + "_bottom");

  engine::CraftDef recipe;
  recipe.output = engine::Registry::strip_colon(name);
  recipe.recipe = def.recipe;
  api.register_craft(std::move(recipe));
}

}  // namespace beds
