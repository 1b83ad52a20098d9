// Liquids and the torch; the building and decorative blocks. None of them has a callback of its
// own: the engine acts on their properties.
#include <optional>

#include "engine/api/api.h"
#include "games/quarnish/mods/default/nodes.h"

namespace default_ {

using namespace engine;

namespace {

// The engine's generated inventory cube of one image.
std::string cube_image(const std::string& img) { return "[inventorycube{" + img + "{" + img + "{" + img; }

// One row holds what sets a liquid apart from the others. register_liquid reads it twice, once for
// the still block and once for the moving one, so the fields come in source and flowing pairs. The
// texts are plain pointers and must outlive the row, as the literals below do.
struct Liquid {
  const char* key;  // default:<key>_source and default:<key>_flowing
  const char* source_description;
  const char* flowing_description;
  int viscosity;
  // Empty and false are different here. The optional goes on to the block definition as it is, so
  // water states nothing about renewal while river water and lava state false. The range works the
  // same way: river water gives 2 and the other two give none.
  std::optional<bool> renewable;
  std::optional<int> range;
  // Picks one of the two property sets at the end of register_liquid: light, damage and igniting
  // groups, or transparency and the group that puts out fire.
  bool lava;
  const char* source_animation;
  double source_length;
  const char* flowing_image;
  const char* flowing_animation;
  double flowing_length;
  const char* inventory;
};

// River water shares its images, timings and viscosity with water and differs in key,
// descriptions, renewal and range. Another liquid needs just a row here, as long as one of the two
// property sets fits it.
const Liquid kLiquids[] = {
    {"water", "Water Source", "Flowing Water", 1, std::nullopt, std::nullopt, false,
     "default_water_source_animated.png", 2.0, "default_water.png", "default_water_flowing_animated.png", 0.8,
     "default_water.png"},
    {"river_water", "River Water Source", "Flowing River Water", 1, false, 2, false,
     "default_water_source_animated.png", 2.0, "default_water.png", "default_water_flowing_animated.png", 0.8,
     "default_water.png"},
    {"lava", "Lava Source", "Flowing Lava", 7, false, std::nullopt, true, "default_lava_source_animated.png", 3.0,
     "default_lava.png", "default_lava_flowing_animated.png", 3.3, "default_lava.png"},
};

// Builds one of a liquid's two blocks in three steps: the source flag picks drawing and liquid
// type, the middle part is the same for both forms, and the lava flag picks light, colour and
// groups.
void register_liquid(Api& api, const Default& d, const Liquid& l, bool source) {
  std::string prefix = std::string("default:") + l.key;
  NodeDef def;
  def.description = source ? l.source_description : l.flowing_description;
  if (source) {
    def.drawtype = DrawType::liquid;
    def.liquidtype = LiquidType::source;
    def.tiles = {Tile::animated(l.source_animation, l.source_length)};
    def.special_tiles = {Tile::animated(l.source_animation, l.source_length, 16, 16, false)};
  } else {
    def.drawtype = DrawType::flowingliquid;
    def.liquidtype = LiquidType::flowing;
    def.paramtype2 = ParamType2::flowingliquid;
    def.tiles = {Tile(l.flowing_image)};
    def.special_tiles = {Tile::animated(l.flowing_animation, l.flowing_length, 16, 16, false),
                         Tile::animated(l.flowing_animation, l.flowing_length, 16, 16, true)};
  }
  def.inventory_image = cube_image(l.inventory);
  def.paramtype = ParamType::light;
  def.walkable = false;
  def.pointable = false;
  def.diggable = false;
  // Pointing and digging are both off, so this is what lets a placed block take the liquid's
  // position.
  def.buildable_to = true;
  def.set_ground_content(false);
  def.drop = Drops::nothing();
  def.drowning = 1;
  // Both forms name both partners, themselves included: with key lava, each block holds
  // default:lava_flowing and default:lava_source. The links go by name, so these endings must
  // match the ones in the register_node call below. The source names its flowing partner before
  // that one is registered.
  def.liquid_alternative_flowing = prefix + "_flowing";
  def.liquid_alternative_source = prefix + "_source";
  def.liquid_viscosity = l.viscosity;
  def.liquid_renewable = l.renewable;
  def.liquid_range = l.range;
  if (l.lava) {
    def.light_source = d.LIGHT_MAX - 1;
    def.damage_per_second = 8;
    def.post_effect_color = {192, 255, 64, 0};
    def.groups = {{"lava", 3}, {"liquid", 2}, {"hot", 3}, {"igniter", 1}};
  } else {
    def.alpha = 160;
    def.post_effect_color = {64, 100, 100, 200};
    def.groups = {{"water", 3}, {"liquid", 3}, {"puts_out_fire", 1}};
  }
  // Has to come after the two branches, because each of them assigns the whole group set and would
  // wipe out a mark added earlier.
  if (!source) def.groups["not_in_creative_inventory"] = 1;
  api.register_node(prefix + (source ? "_source" : "_flowing"), std::move(def));
}

void torch(NodeDef& def, Api&, Default& d) {
  def.drawtype = DrawType::torchlike;
  wall_mounted(def, "default_torch_on_floor.png");
  def.sunlight_propagates = true;
  def.light_source = d.LIGHT_MAX - 1;
  // The boxes go ceiling, floor, wall: the first reaches the top of the block at 0.5, the second
  // starts at the bottom at -0.5, the third starts at the side at x = -0.5. The torch's tiles are
  // listed floor first, going by their image names, so don't match the two lists by index.
  def.selection_box = NodeBox::wallmounted_box({-0.1, -0.1, -0.1, 0.1, 0.5, 0.1}, {-0.1, -0.5, -0.1, 0.1, 0.1, 0.1},
                                               {-0.5, -0.3, -0.1, -0.2, 0.3, 0.1});
}

void ladder(NodeDef& def, Api&, Default&) {
  def.drawtype = DrawType::signlike;
  wall_mounted(def, "default_ladder.png");
  def.climbable = true;
  def.selection_box.type = NodeBox::Type::wallmounted;  // the engine's own wall-mounted boxes
}

void fence(NodeDef& def, Api&, Default&) {
  def.drawtype = DrawType::fencelike;
  // The wood lies between two copies of the overlay, and makealpha then turns the colour
  // 255,126,126 transparent. That colour in the overlay therefore marks what is cut out of the
  // picture.
  def.inventory_image = def.wield_image =
      "default_fence_overlay.png^default_wood.png^default_fence_overlay.png^[makealpha:255,126,126";
  def.paramtype = ParamType::light;
  // A post 2/7 of a block wide, about 0.29, and one block high. It sets the selection alone and
  // leaves collision untouched.
  def.selection_box = NodeBox::fixed_box({{-1.0 / 7, -0.5, -1.0 / 7, 1.0 / 7, 0.5, 1.0 / 7}});
}

// The part that glass, obsidian glass and the mese lamp share. The caller sets the draw type.
void glass_like(NodeDef& def) {
  def.paramtype = ParamType::light;
  def.sunlight_propagates = true;
}

void glass(NodeDef& def, Api&, Default&) {
  def.drawtype = DrawType::glasslike_framed_optional;
  def.inventory_image = cube_image("default_glass.png");
  glass_like(def);
}

// Obsidian glass and the mese lamp.
void plain_glass(NodeDef& def, Api&, Default&) {
  def.drawtype = DrawType::glasslike;
  glass_like(def);
}

void rail(NodeDef& def, Api&, Default&) {
  def.drawtype = DrawType::raillike;
  def.inventory_image = def.wield_image = "default_rail.png";
  def.paramtype = ParamType::light;
  def.walkable = false;
  // A strip 1/16 of a block high, from -0.5 to -0.4375, across the whole floor of the block.
  def.selection_box = NodeBox::fixed_box({{-0.5, -0.5, -0.5, 0.5, -7.0 / 16, 0.5}});
}

// Used by the cat's trail, which takes the facing without the legacy flag that facing_simple adds
// for the cat itself.
void facing(NodeDef& def, Api&, Default&) { def.paramtype2 = ParamType2::facedir; }
void cat_facing(NodeDef& def, Api&, Default&) { facing_simple(def); }

constexpr Ground N = Ground::no;

}  // namespace

void register_liquids_and_torch(Api& api, Default& d) {
  for (const Liquid& l : kLiquids) {
    // Registration follows the table, source before flowing, so six liquid blocks come before the
    // torch. Reordering kLiquids reorders them.
    register_liquid(api, d, l, true);
    register_liquid(api, d, l, false);
  }
  static const Row torch_row[] = {
      {"default:torch", "Torch",
       {Tile::animated("default_torch_on_floor_animated.png", 3.0),
        Tile::animated("default_torch_on_ceiling_animated.png", 3.0), Tile::animated("default_torch_animated.png", 3.0)},
       {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1}}, nullptr, Sound::plain, {}, N,
       Shape::cube, 0, torch},
  };
  register_rows(api, d, torch_row);
}

void register_building_nodes(Api& api, Default& d) {
  // Fields are given by position, so a row that needs a late one must spell out those before it:
  // the mese lamp writes its ground and Shape::cube to reach light 12 and plain_glass. Brick stops
  // after its ground and takes Row's defaults for the rest. A field added in the middle of Row
  // would shift these lists.
  static const Row rows[] = {
      {"default:ladder", "Ladder", {"default_ladder.png"},
       {{"choppy", 2}, {"oddly_breakable_by_hand", 3}, {"flammable", 2}}, nullptr, Sound::wood, {}, N, Shape::cube, 0,
       ladder},
      {"default:fence_wood", "Wooden Fence", {"default_wood.png"},
       {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}, nullptr, Sound::wood, {}, N, Shape::cube, 0,
       fence},
      {"default:glass", "Glass", {"default_glass.png", "default_glass_detail.png"},
       {{"cracky", 3}, {"oddly_breakable_by_hand", 3}}, nullptr, Sound::glass, {}, N, Shape::cube, 0, glass},
      {"default:obsidian_glass", "Obsidian Glass", {"default_obsidian_glass.png"},
       {{"cracky", 3}, {"oddly_breakable_by_hand", 3}}, nullptr, Sound::glass, {}, N, Shape::cube, 0, plain_glass},
      {"default:rail", "Rail",
       {"default_rail.png", "default_rail_curved.png", "default_rail_t_junction.png", "default_rail_crossing.png"},
       {{"bendy", 2}, {"dig_immediate", 2}, {"attached_node", 1}}, nullptr, Sound::none, {}, N, Shape::cube, 0, rail},
      {"default:brick", "Brick Block", {"default_brick.png"}, {{"cracky", 3}}, nullptr, Sound::stone, {}, N},
      {"default:meselamp", "Mese Lamp", {"default_meselamp.png"}, {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
       nullptr, Sound::glass, {}, N, Shape::cube, 12, plain_glass},
      {"default:cloud", "Cloud", {"default_cloud.png"}, {{"not_in_creative_inventory", 1}}, nullptr, Sound::plain, {},
       Ground::unset},
      {"default:rainbowcat", "Rainbow Cat",
       {"default_nc_side.png", "default_nc_side.png", "default_nc_side.png", "default_nc_side.png", "default_nc_back.png",
        "default_nc_front.png"},
       {{"cracky", 2}}, nullptr, Sound::plain, {}, N, Shape::cube, 0, cat_facing},
      {"default:rainbowcat_trail", "Rainbow Cat Trail",
       {"default_nc_rb.png^[transformR90", "default_nc_rb.png^[transformR90", "default_nc_rb.png"}, {{"cracky", 2}},
       nullptr, Sound::plain, {}, N, Shape::cube, 0, facing},
  };
  register_rows(api, d, rows);
}

}  // namespace default_
