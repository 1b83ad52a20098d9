// The valley's own blocks, which exist in every world whatever version it recorded: the soils
// first, then the trees, plants and cave blocks.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/tolvane_mapgen/blocks.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

// Completes a partial sound set through the default mod's function for the material. The table is
// looked up at each call; a world without it, Sound::none and a function left unset all give the
// partial set back as it came.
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
  // The two tests differ: fn is null when no case chose a function, while *fn is false when the
  // table has the member but nothing was assigned to it. Both must pass before the call.
  return fn && *fn ? (*fn)(partial) : partial;
}

// Takes its arguments by value and moves them in, so temporaries cost no deep copy. Drawtype,
// paramtype and boxes keep the defaults of NodeDef; a caller that wants others changes the
// returned definition before registering it.
engine::NodeDef cube(std::string description, std::vector<engine::Tile> tiles, engine::Groups groups,
                     engine::SoundSet snd) {
  engine::NodeDef def;
  def.description = std::move(description);
  def.tiles = std::move(tiles);
  def.groups = std::move(groups);
  def.sounds = std::move(snd);
  // Of the three builders only this one sets the flag; plant and boxes leave it at the NodeDef
  // default.
  def.set_ground_content(true);
  return def;
}

// One image serves both as the only tile and as the inventory picture. The box limits only what
// can be pointed at, since the block itself is not walkable.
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

// The shape goes into node_box alone. No selection box is set here, unlike in plant, so a caller
// wanting a separate one must add it.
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

// Gives a copy, so changes to it never reach the registered block. The name must already be
// registered when this is called; otherwise the result is empty and the caller has to test it
// before use.
std::optional<engine::NodeDef> Tlm::clone_node(std::string_view name) const {
  const engine::NodeDef* def = api->registry().find_node(name);
  if (!def) return std::nullopt;
  return *def;
}

namespace {

// The colours maps draw the valley's own ground in: soils, stones, leaves.
constexpr engine::Api::MapColor kMapColors[] = {
    {"tolvane_mapgen:silt", 0xb7a47c},
    {"tolvane_mapgen:red_clay", 0xa8513a},
    {"tolvane_mapgen:dirt_clayey", 0x8a6448},
    {"tolvane_mapgen:dirt_clayey_with_grass", 0x4a8f38},
    {"tolvane_mapgen:dirt_clayey_with_dry_grass", 0xa39a4a},
    {"tolvane_mapgen:dirt_clayey_with_snow", 0xe6edf1},
    {"tolvane_mapgen:dirt_silty", 0x7f6a4a},
    {"tolvane_mapgen:dirt_silty_with_grass", 0x55a03a},
    {"tolvane_mapgen:dirt_silty_with_dry_grass", 0xad9f52},
    {"tolvane_mapgen:dirt_silty_with_snow", 0xe9eff3},
    {"tolvane_mapgen:dirt_sandy", 0x9c7f55},
    {"tolvane_mapgen:dirt_sandy_with_grass", 0x62a843},
    {"tolvane_mapgen:dirt_sandy_with_dry_grass", 0xb8a85e},
    {"tolvane_mapgen:dirt_sandy_with_snow", 0xecf1f4},
    {"tolvane_mapgen:glowing_fungal_stone", 0x5c6f7a},
    {"tolvane_mapgen:banana_leaves", 0x3f9a2a},
    {"tolvane_mapgen:birch_leaves", 0x6aa83c},
    {"tolvane_mapgen:cherry_blossom_leaves", 0xe8a6c4},
    {"tolvane_mapgen:fir_needles", 0x1e4a30},
    {"tolvane_mapgen:mangrove_leaves", 0x2e6b2a},
    {"tolvane_mapgen:willow_leaves", 0x5a9440},
    {"tolvane_mapgen:leaves2", 0x8aa030},
    {"tolvane_mapgen:leaves3", 0xc0a030},
    {"tolvane_mapgen:leaves4", 0xc86a28},
    {"tolvane_mapgen:leaves5", 0xa83a24},
};

}  // namespace

void load_nodes(engine::Api& api, Tlm& t) {
  load_soils(api, t);
  load_species(api, t);
  // The table is a constant with static storage, so its entries remain valid after this function
  // returns.
  api.set_map_colors(kMapColors);
}

}  // namespace tlm
