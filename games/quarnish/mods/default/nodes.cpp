// The block catalogue: terrain, tree, ore and plant blocks; liquids and the torch; the storage
// blocks; then the building blocks. Names, groups and drops are stored in worlds and read by other
// packages, so each row is transcribed as given.
#include "engine/api/api.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/nodes.h"

namespace default_ {

using namespace engine;

// Turns catalogue rows into registered block definitions. register_rows fills a definition from
// the plain fields, apply_shape adds what the shape implies, and the row's own `special` function
// has the last word before registration. The sounds and the leaf callback come from the shared
// table, so load_functions must have filled it before rows are registered. The small helpers set
// groups of fields that blocks have in common.
SoundSet sounds_of(const Default& d, Sound s, const SoundSet& partial) {
  switch (s) {
    case Sound::none: return {};
    case Sound::plain: return d.node_sound_defaults(partial);
    case Sound::stone: return d.node_sound_stone_defaults(partial);
    case Sound::dirt: return d.node_sound_dirt_defaults(partial);
    case Sound::sand: return d.node_sound_sand_defaults(partial);
    case Sound::wood: return d.node_sound_wood_defaults(partial);
    case Sound::leaves: return d.node_sound_leaves_defaults(partial);
    case Sound::glass: return d.node_sound_glass_defaults(partial);
  }
  // Reached only by a value outside the listed cases, which gets no sounds.
  return {};
}

void facing_simple(NodeDef& def) {
  def.paramtype2 = ParamType2::facedir;
  def.legacy_facedir_simple = true;
}

void wall_mounted(NodeDef& def, const std::string& image) {
  def.inventory_image = def.wield_image = image;
  def.paramtype = ParamType::light;
  def.paramtype2 = ParamType2::wallmounted;
  def.legacy_wallmounted = true;
  def.walkable = false;
}

// The returned callback owns `fill` but holds only a pointer to the api, so the api must outlive
// the registered block. A position without metadata is skipped.
std::function<void(Pos)> meta_constructor(Api& api, std::function<void(NodeMeta&)> fill) {
  Api* a = &api;
  return [a, fill = std::move(fill)](Pos pos) {
    if (NodeMeta* meta = a->map().get_meta(pos)) fill(*meta);
  };
}

// Plant-like, walked through, its image also in the hand.
static void plant(NodeDef& def, const Row& row, Box selection) {
  def.drawtype = DrawType::plantlike;
  // Needs at least one tile in the row, since the first is read unchecked.
  def.inventory_image = def.wield_image = row.tiles.front().name;
  def.paramtype = ParamType::light;
  def.walkable = false;
  def.selection_box = NodeBox::fixed_box({selection});
}

static void apply_shape(NodeDef& def, const Row& row, Api& api, const Default& d) {
  switch (row.shape) {
    case Shape::cube: break;
    case Shape::trunk: {
      def.paramtype2 = ParamType2::facedir;
      Api* a = &api;
      def.on_place = [a](ItemStack stack, ObjectPtr placer, const PointedThing& pt) -> std::optional<ItemStack> {
        return a->world().rotate_and_place(std::move(stack), std::move(placer), pt);
      };
      break;
    }
    // Here the row's `drop` names the sapling, so a leaves row must have one; register_rows leaves
    // this shape's drop to this case.
    case Shape::leaves:
      def.drawtype = DrawType::allfaces_optional;
      def.waving = 1;
      def.visual_scale = 1.3;
      def.paramtype = ParamType::light;
      // At most one item: the sapling one time in 20, else the leaves themselves.
      def.drop = Drops::of_table(1, {{{row.drop}, 20}, {{row.name}, 0}});
      // Copies the callback as it stands now; replacing it in the table later does not affect
      // blocks already registered.
      def.after_place_node = d.after_place_leaves;
      break;
    case Shape::sapling:
      plant(def, row, {-0.3, -0.5, -0.3, 0.3, 0.35, 0.3});
      def.visual_scale = 1.0;
      break;
    case Shape::herb:
      // The selection box is 0.1875 of a block high, from -0.5 to -0.3125.
      plant(def, row, {-0.5, -0.5, -0.5, 0.5, -0.3125, 0.5});
      def.waving = 1;
      def.buildable_to = true;
      break;
  }
}

void register_rows(Api& api, Default& d, std::span<const Row> rows) {
  for (const Row& row : rows) {
    NodeDef def;
    def.description = row.description;
    def.tiles = row.tiles;
    def.groups = row.groups;
    // Null keeps the definition's default drop, an empty name means the block drops nothing, and
    // another name drops that item.
    if (row.drop && row.shape != Shape::leaves) def.drop = *row.drop ? Drops::of(row.drop) : Drops::nothing();
    def.sounds = sounds_of(d, row.sound, row.partial_sound);
    // Unset leaves the engine's default, which is why the row has three states and not a bool.
    if (row.ground != Ground::unset) def.set_ground_content(row.ground == Ground::yes);
    if (row.light) {
      def.light_source = row.light;
      def.paramtype = ParamType::light;
    }
    apply_shape(def, row, api, d);
    // Runs after the shape so that it can override what was set so far: the lit furnace's row has
    // light 0, and its function then sets 8.
    if (row.special) row.special(def, api, d);
    api.register_node(row.name, std::move(def));
  }
}

namespace {

// The colours maps draw the ground in: soils, stones, sands, leaves and liquids.
constexpr Api::MapColor kMapColors[] = {
    {"default:stone", 0x7f7f7f},           {"default:cobble", 0x6e6e6e},
    {"default:mossycobble", 0x5f7052},     {"default:desert_stone", 0xa0563e},
    {"default:desert_cobble", 0x8c4c38},   {"default:sandstone", 0xd8c99a},
    {"default:obsidian", 0x1c1b24},        {"default:gravel", 0x86807a},
    {"default:dirt", 0x7a5534},            {"default:dirt_with_grass", 0x4f9a35},
    {"default:dirt_with_grass_footsteps", 0x4f9a35}, {"default:dirt_with_snow", 0xe8eef2},
    {"default:snow", 0xf2f6f8},            {"default:snowblock", 0xf0f4f7},
    {"default:ice", 0xa8d0ec},             {"default:clay", 0xa3a8b4},
    {"default:sand", 0xdccf96},            {"default:desert_sand", 0xcf9d68},
    {"default:leaves", 0x2f7a24},          {"default:jungleleaves", 0x1f5f1c},
    {"default:pine_needles", 0x1c4a2a},    {"default:water_source", 0x2a5fae},
    {"default:water_flowing", 0x3a6fbe},   {"default:river_water_source", 0x3c7fc4},
    {"default:river_water_flowing", 0x4c8fd0}, {"default:lava_source", 0xe2591b},
    {"default:lava_flowing", 0xe86a24},
};

}  // namespace

void load_nodes(Api& api, Default& d) {
  register_terrain_nodes(api, d);
  register_liquids_and_torch(api, d);
  register_storage_nodes(api, d);
  register_building_nodes(api, d);
  // Set once the four groups have been registered, as the colours refer to blocks by name.
  api.set_map_colors(kMapColors);
}

}  // namespace default_
