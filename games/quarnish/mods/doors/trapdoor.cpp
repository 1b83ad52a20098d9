// One-block trapdoors that anyone toggles between a closed and an open form.
#include "engine/api/api.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/doors/doors.h"

namespace doors {

// `name` may carry a leading colon. It is stripped for `closed` and `open`, which are compared
// with and looked up as registered names, while the two registrations at the end pass `name` as
// given.
void register_trapdoor(engine::Api& api, const std::string& name, const TrapdoorDef& def) {
  const std::string closed = engine::Registry::strip_colon(name), open = closed + "_open";

  engine::NodeDef base;
  base.description = def.description;
  base.inventory_image = def.inventory_image;
  base.wield_image = def.wield_image;
  base.groups = def.groups;
  base.sounds = def.sounds;
  base.drawtype = engine::DrawType::nodebox;
  base.paramtype = engine::ParamType::light;
  base.paramtype2 = engine::ParamType2::facedir;
  // Runs long after this function has returned, so the names and `def` are captured by copy. `api`
  // is captured by reference and must outlive the registered nodes.
  base.on_rightclick = [&api, closed, open, def](engine::Pos p, engine::Node node, engine::ObjectPtr,
                                                 engine::ItemStack, const engine::PointedThing&)
      -> std::optional<engine::ItemStack> {
    bool was_closed = api.registry().node_name(node.content) == closed;
    const std::optional<std::string>& sound = was_closed ? def.sound_open : def.sound_close;
    if (sound) {
      engine::SoundParams params;
      params.gain = 0.3;
      params.max_hear_distance = 10;
      params.pos = engine::Vec3(p);
      api.world().sound_play(*sound, params);
    }
    // Carrying `param1` and `param2` over keeps the facing through a toggle. If the other form has
    // no content id the node stays as it is, though the sound has already been started.
    if (auto id = api.registry().content_id(was_closed ? open : closed))
      api.map().set_node(p, engine::Node(*id, node.param1, node.param2));
    return std::nullopt;
  };

  // Copied before `base` is moved from below, so both forms share the click handler.
  engine::NodeDef opened = base;
  // An upright panel 0.1 thick at the +z side; the closed box is equally thick but lies on the
  // floor, from y -0.5 to -0.4.
  const engine::Box open_box{-0.5, -0.5, 0.4, 0.5, 0.5, 0.5};
  opened.node_box = engine::NodeBox::fixed_box({open_box});
  opened.selection_box = opened.node_box;
  opened.tiles = {def.tile_side, def.tile_side, def.tile_side, def.tile_side, def.tile_front, def.tile_front};
  // Digging the open form gives the closed item, so the open one stays out of inventories.
  opened.drop = engine::Drops::of(closed);
  opened.groups["not_in_creative_inventory"] = 1;

  engine::NodeDef shut = std::move(base);
  const engine::Box closed_box{-0.5, -0.5, -0.5, 0.5, -0.4, 0.5};
  shut.node_box = engine::NodeBox::fixed_box({closed_box});
  shut.selection_box = shut.node_box;
  shut.tiles = {def.tile_front, def.tile_front, def.tile_side, def.tile_side, def.tile_side, def.tile_side};

  api.register_node(name + "_open", std::move(opened));
  api.register_node(name, std::move(shut));
}

}  // namespace doors
