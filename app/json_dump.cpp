/*
 * Converts registered items, recipes and world-generation records into JSON by reading a
 * definition and returning a new value, with no state kept between calls. ordered_json keeps keys
 * in insertion order, so the order of statements here decides the order of keys in the output.
 * Item definitions leave out many fields that hold their default, while the world-generation
 * records keep the key and write null for a noise that is not set. Static helpers build nested
 * pieces such as tiles, sounds and drops; nodebox_json and noise_json are both helpers and entry
 * points.
 */
#include "app/json_dump.h"

#include <cstdio>

#include "engine/core/numtext.h"

namespace app {

using nlohmann::ordered_json;
using namespace engine;

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a new DrawType that lacks a name here.
static const char* drawtype_name(DrawType d) {
  switch (d) {
    case DrawType::normal: return "normal";
    case DrawType::airlike: return "airlike";
    case DrawType::liquid: return "liquid";
    case DrawType::flowingliquid: return "flowingliquid";
    case DrawType::glasslike: return "glasslike";
    case DrawType::glasslike_framed: return "glasslike_framed";
    case DrawType::glasslike_framed_optional: return "glasslike_framed_optional";
    case DrawType::allfaces: return "allfaces";
    case DrawType::allfaces_optional: return "allfaces_optional";
    case DrawType::torchlike: return "torchlike";
    case DrawType::signlike: return "signlike";
    case DrawType::plantlike: return "plantlike";
    case DrawType::firelike: return "firelike";
    case DrawType::fencelike: return "fencelike";
    case DrawType::raillike: return "raillike";
    case DrawType::nodebox: return "nodebox";
    case DrawType::mesh: return "mesh";
    case DrawType::plantlike_rooted: return "plantlike_rooted";
  }
  // Reached only by a value without a case above, which then reads the same as DrawType::normal in
  // the dump.
  return "normal";
}

static const char* paramtype2_name(ParamType2 p) {
  switch (p) {
    case ParamType2::none: return "none";
    case ParamType2::wallmounted: return "wallmounted";
    case ParamType2::facedir: return "facedir";
    case ParamType2::flowingliquid: return "flowingliquid";
    case ParamType2::leveled: return "leveled";
    case ParamType2::degrotate: return "degrotate";
    case ParamType2::meshoptions: return "meshoptions";
  }
  return "none";
}

static ordered_json sound_json(const SimpleSound& s) { return ordered_json{{"name", s.name}, {"gain", s.gain}}; }

// Gives one of two shapes, and readers must accept both: a plain string when the tile has only a
// name, or an object once it has an animation or a culling setting. A tile "a.png" with
// backface_culling set to false becomes {"name": "a.png", "backface_culling": false}.
static ordered_json tile_json(const Tile& t) {
  // This tests whether backface_culling was set, not its value, so an explicit false still takes
  // the object form below.
  if (t.animation.type.empty() && !t.backface_culling) return t.name;
  ordered_json j{{"name", t.name}};
  if (!t.animation.type.empty())
    j["animation"] = {{"type", t.animation.type},
                      {"aspect_w", t.animation.aspect_w},
                      {"aspect_h", t.animation.aspect_h},
                      {"length", t.animation.length}};
  if (t.backface_culling) j["backface_culling"] = *t.backface_culling;
  return j;
}

// A flat array of six numbers, the first corner's coordinates before the second's. nodebox_json
// uses it for each box it writes.
ordered_json box_json(const Box& b) { return ordered_json::array({b.x1, b.y1, b.z1, b.x2, b.y2, b.z2}); }

// The type is written first, then whichever boxes are present. Presence alone decides, so a box
// that the type does not call for still appears.
ordered_json nodebox_json(const NodeBox& b) {
  ordered_json j;
  switch (b.type) {
    case NodeBox::Type::regular: j["type"] = "regular"; break;
    case NodeBox::Type::fixed: j["type"] = "fixed"; break;
    case NodeBox::Type::wallmounted: j["type"] = "wallmounted"; break;
    case NodeBox::Type::leveled: j["type"] = "leveled"; break;
    case NodeBox::Type::connected: j["type"] = "connected"; break;
  }
  // A list of boxes stays a list even with one entry, giving [[x1, y1, z1, x2, y2, z2]] and never
  // a bare box.
  if (!b.fixed.empty()) {
    ordered_json a = ordered_json::array();
    for (auto& x : b.fixed) a.push_back(box_json(x));
    j["fixed"] = a;
  }
  if (b.wall_top) j["wall_top"] = box_json(*b.wall_top);
  if (b.wall_bottom) j["wall_bottom"] = box_json(*b.wall_bottom);
  if (b.wall_side) j["wall_side"] = box_json(*b.wall_side);
  return j;
}

// The JSON shape tells the kinds apart: a single item is a string and a table is an object with an
// "items" array. item_json skips the self kind, so the null for it does not reach an item's dump.
static ordered_json drops_json(const Drops& d) {
  switch (d.kind) {
    case Drops::Kind::self: return nullptr;
    case Drops::Kind::none: return "";
    case Drops::Kind::item: return d.item;
    case Drops::Kind::table: {
      ordered_json j;
      // Zero is left out here and for rarity below, so a missing key stands for 0.
      if (d.max_items) j["max_items"] = d.max_items;
      ordered_json items = ordered_json::array();
      for (auto& e : d.table) {
        ordered_json ej{{"items", e.items}};
        if (e.rarity) ej["rarity"] = e.rarity;
        items.push_back(ej);
      }
      j["items"] = items;
      return j;
    }
  }
  return nullptr;
}

// Writes the fields common to all items, then the free-form extras, then the node fields, and the
// callback names last. Assigning to a key that exists replaces its value but keeps its position,
// so an extra can override a common field of the same name, and a node field written later can
// override an extra.
ordered_json item_json(const ItemDef& def) {
  ordered_json j;
  j["name"] = def.name;
  j["kind"] = item_kind_name(def.kind);
  j["description"] = def.description;
  // Started as an explicit object because a default-constructed JSON value is null; an item
  // without groups therefore shows {} instead of null.
  ordered_json groups = ordered_json::object();
  for (auto& [g, v] : def.groups) groups[g] = v;
  j["groups"] = groups;
  if (!def.inventory_image.empty()) j["inventory_image"] = def.inventory_image;
  if (!def.wield_image.empty()) j["wield_image"] = def.wield_image;
  // A missing stack_max means 99; a value such as 1 or 64 is written.
  if (def.stack_max != 99) j["stack_max"] = def.stack_max;
  if (def.liquids_pointable) j["liquids_pointable"] = true;
  // The range is written whenever it was set, even as 0, unlike the light value on the next line,
  // where 0 drops the key.
  if (def.range) j["range"] = *def.range;
  if (def.item_light_source) j["light_source"] = def.item_light_source;
  if (def.tool_capabilities) {
    const ToolCaps& t = *def.tool_capabilities;
    ordered_json tc{{"full_punch_interval", t.full_punch_interval}, {"max_drop_level", t.max_drop_level}};
    ordered_json gc = ordered_json::object();
    for (auto& [g, c] : t.groupcaps) {
      ordered_json times = ordered_json::object();
      // JSON object keys are strings, so the numeric level is turned into text: level 2 with time
      // 0.5 becomes "2": 0.5.
      for (auto& [lvl, s] : c.times) times[std::to_string(lvl)] = s;
      gc[g] = {{"times", times}, {"uses", c.uses}, {"maxlevel", c.maxlevel}};
    }
    tc["groupcaps"] = gc;
    // Empty damage groups drop their key, whereas groupcaps above is written even when it is an
    // empty object.
    if (!t.damage_groups.empty()) tc["damage_groups"] = t.damage_groups;
    j["tool_capabilities"] = tc;
  }
  // Collected separately so that "sounds" is added only when at least one event has a sound.
  ordered_json sounds = ordered_json::object();
  if (def.sounds.footstep) sounds["footstep"] = sound_json(*def.sounds.footstep);
  if (def.sounds.dig) sounds["dig"] = sound_json(*def.sounds.dig);
  if (def.sounds.dug) sounds["dug"] = sound_json(*def.sounds.dug);
  if (def.sounds.place) sounds["place"] = sound_json(*def.sounds.place);
  if (def.sounds.place_failed) sounds["place_failed"] = sound_json(*def.sounds.place_failed);
  if (!sounds.empty()) j["sounds"] = sounds;
  // Functions have no JSON form, so only the names of those that are set are listed. The array
  // stays open until the end of the function because nodes add their own names to it.
  ordered_json callbacks = ordered_json::array();
  if (def.on_place) callbacks.push_back("on_place");
  if (def.on_use) callbacks.push_back("on_use");
  if (def.on_secondary_use) callbacks.push_back("on_secondary_use");
  if (def.on_drop) callbacks.push_back("on_drop");
  // Free-form fields are kept as text; one that is a number is written as one.
  for (auto& [k, v] : def.extra) {
    // The whole-number test comes first so that "5" is written as an integer; text it rejects,
    // such as "0.5", is then tried as a general number, and "wood" stays a string.
    if (auto whole = engine::parse_int(v)) j[k] = *whole;
    else if (auto number = engine::parse_number(v)) j[k] = *number;
    else j[k] = v;
  }

  // The kind alone justifies the static_cast, with no check at run time: a definition whose kind
  // is node must really be a NodeDef, or reading the fields below is undefined behaviour.
  if (def.kind == ItemKind::node) {
    const auto& n = static_cast<const NodeDef&>(def);
    // Fields compared with this object follow a changed default in NodeDef by themselves. Those
    // tested directly, such as waving or walkable, have the default built into the condition,
    // which must be changed along with the struct.
    NodeDef d;  // defaults
    if (n.drawtype != d.drawtype) j["drawtype"] = drawtype_name(n.drawtype);
    if (n.visual_scale != d.visual_scale) j["visual_scale"] = n.visual_scale;
    // The tile order is kept, and one array may mix strings and objects, as tile_json decides for
    // each tile.
    if (!n.tiles.empty()) {
      ordered_json a = ordered_json::array();
      for (auto& t : n.tiles) a.push_back(tile_json(t));
      j["tiles"] = a;
    }
    if (!n.special_tiles.empty()) {
      ordered_json a = ordered_json::array();
      for (auto& t : n.special_tiles) a.push_back(tile_json(t));
      j["special_tiles"] = a;
    }
    if (!n.mesh.empty()) j["mesh"] = n.mesh;
    if (n.alpha != d.alpha) j["alpha"] = n.alpha;
    // One differing channel is enough to write all four, so a reader never has to fill in part of
    // a colour.
    if (!(n.post_effect_color == d.post_effect_color))
      j["post_effect_color"] = {{"a", n.post_effect_color.a}, {"r", n.post_effect_color.r},
                                {"g", n.post_effect_color.g}, {"b", n.post_effect_color.b}};
    if (n.waving) j["waving"] = n.waving;
    if (n.paramtype == ParamType::light) j["paramtype"] = "light";
    if (n.paramtype2 != d.paramtype2) j["paramtype2"] = paramtype2_name(n.paramtype2);
    // Whether the value was given is tracked separately, so an explicit true or false is written
    // even if it equals the default.
    if (n.is_ground_content_set) j["is_ground_content"] = n.is_ground_content;
    if (n.sunlight_propagates) j["sunlight_propagates"] = true;
    // For these three flags a missing key means true; for the flags after them it means false.
    if (!n.walkable) j["walkable"] = false;
    if (!n.pointable) j["pointable"] = false;
    if (!n.diggable) j["diggable"] = false;
    if (n.climbable) j["climbable"] = true;
    if (n.buildable_to) j["buildable_to"] = true;
    if (n.floodable) j["floodable"] = true;
    if (n.legacy_facedir_simple) j["legacy_facedir_simple"] = true;
    if (n.legacy_wallmounted) j["legacy_wallmounted"] = true;
    if (n.legacy_mineral) j["legacy_mineral"] = true;
    // This is the same key that item_light_source fills above. A non-zero node value replaces that
    // one: 3 from the item and 14 from the node give 14, while 0 from the node leaves 3.
    if (n.light_source) j["light_source"] = n.light_source;
    if (n.map_color) {
      char hex[8];
      // The buffer holds exactly "#", six digits and the terminating zero. The mask keeps the low
      // 24 bits so that the text fits: 0xff00aa33 becomes "#00aa33", where eight digits would be
      // cut off at the wrong end.
      std::snprintf(hex, sizeof hex, "#%06x", (unsigned)(*n.map_color & 0xffffff));
      j["map_color"] = hex;
    }
    if (n.damage_per_second) j["damage_per_second"] = n.damage_per_second;
    if (n.drowning) j["drowning"] = n.drowning;
    // For a liquid, the alternatives and viscosity are written whatever they hold; renewable and
    // range appear only when set. A node that is no liquid gets none of these keys, even if the
    // fields have values.
    if (n.liquidtype != LiquidType::none) {
      j["liquidtype"] = n.liquidtype == LiquidType::source ? "source" : "flowing";
      j["liquid_alternative_flowing"] = n.liquid_alternative_flowing;
      j["liquid_alternative_source"] = n.liquid_alternative_source;
      j["liquid_viscosity"] = n.liquid_viscosity;
      if (n.liquid_renewable) j["liquid_renewable"] = *n.liquid_renewable;
      if (n.liquid_range) j["liquid_range"] = *n.liquid_range;
    }
    // Only the type is tested, so boxes stored under the regular type do not appear in the dump.
    if (n.node_box.type != NodeBox::Type::regular) j["node_box"] = nodebox_json(n.node_box);
    if (n.selection_box.type != NodeBox::Type::regular) j["selection_box"] = nodebox_json(n.selection_box);
    if (n.collision_box.type != NodeBox::Type::regular) j["collision_box"] = nodebox_json(n.collision_box);
    if (n.drop.kind != Drops::Kind::self) j["drop"] = drops_json(n.drop);
    if (n.on_construct) callbacks.push_back("on_construct");
    if (n.on_destruct) callbacks.push_back("on_destruct");
    if (n.after_destruct) callbacks.push_back("after_destruct");
    if (n.after_place_node) callbacks.push_back("after_place_node");
    if (n.can_dig) callbacks.push_back("can_dig");
    if (n.after_dig_node) callbacks.push_back("after_dig_node");
    if (n.on_dig) callbacks.push_back("on_dig");
    if (n.on_punch) callbacks.push_back("on_punch");
    if (n.on_rightclick) callbacks.push_back("on_rightclick");
    if (n.on_timer) callbacks.push_back("on_timer");
    if (n.on_receive_fields) callbacks.push_back("on_receive_fields");
    if (n.allow_metadata_inventory_move) callbacks.push_back("allow_metadata_inventory_move");
    if (n.allow_metadata_inventory_put) callbacks.push_back("allow_metadata_inventory_put");
    if (n.allow_metadata_inventory_take) callbacks.push_back("allow_metadata_inventory_take");
    if (n.on_metadata_inventory_move) callbacks.push_back("on_metadata_inventory_move");
    if (n.on_metadata_inventory_put) callbacks.push_back("on_metadata_inventory_put");
    if (n.on_metadata_inventory_take) callbacks.push_back("on_metadata_inventory_take");
  }
  // Written after the node section, since that may have added names; the key is missing when no
  // callback is set.
  if (!callbacks.empty()) j["callbacks"] = callbacks;
  return j;
}

// The form of "recipe" depends on the type: shapeless takes the item list, cooking and fuel a
// single string, and toolrepair has neither recipe nor output.
ordered_json recipe_json(const CraftDef& def) {
  ordered_json j;
  j["type"] = craft_type_name(def.type);
  switch (def.type) {
    case CraftType::shaped:
      j["output"] = def.output;
      j["recipe"] = def.recipe;
      break;
    case CraftType::shapeless:
      j["output"] = def.output;
      j["recipe"] = def.items;
      break;
    case CraftType::toolrepair:
      j["additional_wear"] = def.additional_wear;
      break;
    case CraftType::cooking:
      j["output"] = def.output;
      // Only the first item counts for cooking, as for fuel below. The check for an empty list is
      // needed because items[0] would then read past the end.
      j["recipe"] = def.items.empty() ? std::string() : def.items[0];
      j["cooktime"] = def.cooktime.value_or(CraftRegistry::kDefaultCookTime);
      // Tells a time filled in from kDefaultCookTime apart from an explicit one: a recipe that
      // sets that very number itself lacks this key.
      if (!def.cooktime) j["cooktime_default"] = true;
      break;
    case CraftType::fuel:
      j["recipe"] = def.items.empty() ? std::string() : def.items[0];
      j["burntime"] = def.burntime;
      break;
  }
  if (!def.replacements.empty()) {
    ordered_json r = ordered_json::array();
    // Each replacement is a two-element array instead of an object entry, so their order and any
    // repeated left-hand name survive.
    for (auto& [a, b] : def.replacements) r.push_back({a, b});
    j["replacements"] = r;
  }
  return j;
}

ordered_json noise_json(const NoiseParams& np) {
  // Names follow the order of the tests below, so the eased and absvalue bits together give
  // ["eased", "absvalue"]. Starting from an array makes a value with no known bit give [] instead
  // of null.
  ordered_json flags = ordered_json::array();
  if (np.flags & NOISE_FLAG_DEFAULTS) flags.push_back("defaults");
  if (np.flags & NOISE_FLAG_EASED) flags.push_back("eased");
  if (np.flags & NOISE_FLAG_ABSVALUE) flags.push_back("absvalue");
  return ordered_json{{"offset", np.offset},
                      {"scale", np.scale},
                      {"spread", {np.spread.x, np.spread.y, np.spread.z}},
                      {"seed", np.seed},
                      {"octaves", np.octaves},
                      {"persistence", np.persistence},
                      {"lacunarity", np.lacunarity},
                      {"flags", flags}};
}

static const char* ore_type_name(OreDef::Type t) {
  switch (t) {
    case OreDef::Type::scatter: return "scatter";
    case OreDef::Type::sheet: return "sheet";
    case OreDef::Type::blob: return "blob";
    case OreDef::Type::puff: return "puff";
    case OreDef::Type::vein: return "vein";
    case OreDef::Type::stratum: return "stratum";
  }
  return "scatter";
}

// Null keeps the key in the record, so ores and decorations have the same set of noise keys
// whether or not a noise was given.
static ordered_json optional_noise(const std::optional<NoiseParams>& np) {
  return np ? noise_json(*np) : ordered_json(nullptr);
}

ordered_json ore_json(const OreDef& d, int duplicate_of) {
  ordered_json j{{"ore_type", ore_type_name(d.type)},
                 {"ore", d.ore},
                 {"ore_param2", d.ore_param2},
                 {"wherein", d.wherein},
                 {"clust_scarcity", d.clust_scarcity},
                 {"clust_num_ores", d.clust_num_ores},
                 {"clust_size", d.clust_size},
                 {"y_min", d.y_min},
                 {"y_max", d.y_max},
                 {"noise_threshold", d.noise_threshold},
                 {"noise_params", optional_noise(d.noise_params)},
                 {"random_factor", d.random_factor},
                 {"biomes", d.biomes}};
  // Index 0 is a valid earlier record, hence the test for >= 0. This is the one key of an ore that
  // may be missing.
  if (duplicate_of >= 0) j["duplicate_of"] = duplicate_of;
  return j;
}

// Copies values without comparing them to defaults, so a field added to BiomeDef appears in the
// dump only once it is listed here.
ordered_json biome_json(const BiomeDef& d) {
  return ordered_json{{"name", d.name},
                      {"node_dust", d.node_dust},
                      {"node_top", d.node_top},
                      {"depth_top", d.depth_top},
                      {"node_filler", d.node_filler},
                      {"depth_filler", d.depth_filler},
                      {"node_stone", d.node_stone},
                      {"node_water_top", d.node_water_top},
                      {"depth_water_top", d.depth_water_top},
                      {"node_water", d.node_water},
                      {"node_river_water", d.node_river_water},
                      {"node_riverbed", d.node_riverbed},
                      {"depth_riverbed", d.depth_riverbed},
                      {"y_min", d.y_min},
                      {"y_max", d.y_max},
                      {"heat_point", d.heat_point},
                      {"humidity_point", d.humidity_point}};
}

// Fields of both decoration types are written whichever type it is. "schematic" holds the path and
// "schematic_loaded" whether a schematic object is attached, so a path with false beside it shows
// one that has no data.
ordered_json decoration_json(const DecorationDef& d) {
  ordered_json replacements = ordered_json::object();
  for (auto& [from, to] : d.replacements) replacements[from] = to;
  return ordered_json{{"deco_type", d.type == DecorationDef::Type::simple ? "simple" : "schematic"},
                      {"name", d.name},
                      {"place_on", d.place_on},
                      {"sidelen", d.sidelen},
                      {"fill_ratio", d.fill_ratio},
                      {"noise_params", optional_noise(d.noise_params)},
                      {"biomes", d.biomes},
                      {"y_min", d.y_min},
                      {"y_max", d.y_max},
                      {"decoration", d.decoration},
                      {"height", d.height},
                      {"height_max", d.height_max},
                      {"spawn_by", d.spawn_by},
                      {"num_spawn_by", d.num_spawn_by},
                      {"param2", d.param2},
                      {"schematic", d.schematic_path},
                      {"schematic_loaded", d.schematic != nullptr},
                      {"place_center_x", d.place_center_x},
                      {"place_center_y", d.place_center_y},
                      {"place_center_z", d.place_center_z},
                      {"force_placement", d.force_placement},
                      {"rotation", d.rotation},
                      {"replacements", replacements}};
}

}  // namespace app
