// The valley's own blocks, which exist in every world whatever version it recorded: the soils
// first, then the trees, plants and cave blocks.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/tolvane_mapgen/blocks.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

engine::SoundSet sounds(engine::Api& api, Sound s, const engine::SoundSet& partial) {
  const auto* d = api.tables().find<default_::Default>("default");
  if (!d || s == Sound::none) return partial;
  const default_::SoundFn* fn = nullptr;
  switch (s) {
    case Sound::none: break;
    case Sound::dirt: fn = &d->node_sound_dirt_defaults; break;
    case Sound::wood: fn = &d->node_sound_wood_defaults; break;
    case Sound::leaves: fn = &d->node_sound_leaves_defaults; break;
    case Sound::stone: fn = &d->node_sound_stone_defaults; break;
    case Sound::glass: fn = &d->node_sound_glass_defaults; break;
  }
  return fn && *fn ? (*fn)(partial) : partial;
}

engine::NodeDef cube(std::string description, std::vector<engine::Tile> tiles, engine::Groups groups,
                     engine::SoundSet snd) {
  engine::NodeDef def;
  def.description = std::move(description);
  def.tiles = std::move(tiles);
  def.groups = std::move(groups);
  def.sounds = std::move(snd);
  def.set_ground_content(true);
  return def;
}

engine::NodeDef plant(std::string description, const std::string& image, engine::Groups groups,
                      engine::SoundSet snd, engine::Box selection) {
  engine::NodeDef def;
  def.description = std::move(description);
  def.drawtype = engine::DrawType::plantlike;
  def.tiles = {image};
  def.inventory_image = image;
  def.paramtype = engine::ParamType::light;
  def.walkable = false;
  def.groups = std::move(groups);
  def.sounds = std::move(snd);
  def.selection_box = engine::NodeBox::fixed_box({selection});
  return def;
}

engine::NodeDef boxes(std::string description, std::vector<engine::Tile> tiles, engine::Groups groups,
                      engine::SoundSet snd, std::vector<engine::Box> shape) {
  engine::NodeDef def;
  def.description = std::move(description);
  def.drawtype = engine::DrawType::nodebox;
  def.tiles = std::move(tiles);
  def.paramtype = engine::ParamType::light;
  def.node_box = engine::NodeBox::fixed_box(std::move(shape));
  def.groups = std::move(groups);
  def.sounds = std::move(snd);
  return def;
}

std::optional<engine::NodeDef> Tlm::clone_node(std::string_view name) const {
  const engine::NodeDef* def = api->registry().find_node(name);
  if (!def) return std::nullopt;
  return *def;
}

void load_nodes(engine::Api& api, Tlm& t) {
  load_soils(api, t);
  load_species(api, t);
}

}  // namespace tlm
