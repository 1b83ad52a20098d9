#pragma once
// Definitions of nodes, craft items, tools and the hand, with defaults equal to the engine's.
// Callbacks are std::function members, empty when absent; packages capture what they need.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/itemstack.h"
#include "engine/core/pos.h"

namespace engine {

class Object;  // a player or an entity (engine/content/object.h)
using ObjectPtr = std::shared_ptr<Object>;

using content_t = uint16_t;
constexpr content_t CONTENT_AIR = 0;
constexpr content_t CONTENT_IGNORE = 1;
constexpr content_t CONTENT_UNKNOWN = 2;  // the definition every unregistered stored name maps to

struct Node {
  content_t content = CONTENT_IGNORE;
  uint8_t param1 = 0;
  uint8_t param2 = 0;
  constexpr Node() = default;
  constexpr Node(content_t c, uint8_t p1 = 0, uint8_t p2 = 0) : content(c), param1(p1), param2(p2) {}
  constexpr bool operator==(const Node&) const = default;
};

using Groups = std::map<std::string, int>;
int get_group(const Groups& g, const std::string& name);

using Fields = std::map<std::string, std::string>;  // form fields as submitted

struct PointedThing {
  enum class Type { nothing, node, object } type = Type::nothing;
  Pos under, above;
  ObjectPtr object;
  static PointedThing node(Pos under, Pos above) { return {Type::node, under, above, nullptr}; }
};

struct SimpleSound {
  std::string name;
  double gain = 1.0;
  bool operator==(const SimpleSound&) const = default;
};

// A block's sounds; an unset entry is silent.
struct SoundSet {
  std::optional<SimpleSound> footstep, dig, dug, place, place_failed;
  bool operator==(const SoundSet&) const = default;
};

struct ToolGroupCap {
  std::map<int, double> times;  // group level -> dig time in seconds
  int uses = 20;                // digs at the highest level before the tool breaks (0: never wears)
  int maxlevel = 1;
};

struct ToolCaps {
  double full_punch_interval = 1.0;
  int max_drop_level = 0;
  std::map<std::string, ToolGroupCap> groupcaps;
  std::map<std::string, int> damage_groups;
};

struct TileAnimation {
  std::string type;  // "vertical_frames" or empty
  int aspect_w = 16, aspect_h = 16;
  double length = 1.0;
};

struct Tile {
  std::string name;
  TileAnimation animation;
  std::optional<bool> backface_culling;
  Tile() = default;
  Tile(const char* n) : name(n) {}
  Tile(std::string n) : name(std::move(n)) {}
  static Tile animated(std::string n, double length, int w = 16, int h = 16, std::optional<bool> culling = {}) {
    Tile t(std::move(n));
    t.animation = {"vertical_frames", w, h, length};
    t.backface_culling = culling;
    return t;
  }
};

// A box in block units, the block's centre at 0, faces at -0.5 and 0.5. Corners may come in
// any order; normalized() orders them.
struct Box {
  double x1 = -0.5, y1 = -0.5, z1 = -0.5, x2 = 0.5, y2 = 0.5, z2 = 0.5;
  Box normalized() const;
  bool operator==(const Box&) const = default;
};

struct NodeBox {
  enum class Type { regular, fixed, wallmounted, leveled, connected } type = Type::regular;
  std::vector<Box> fixed;
  // wall-mounted: one box each; the side box is given for the wall on the -x side
  std::optional<Box> wall_top, wall_bottom, wall_side;
  static NodeBox fixed_box(std::vector<Box> b) { NodeBox n; n.type = Type::fixed; n.fixed = std::move(b); return n; }
  static NodeBox wallmounted_box(Box top, Box bottom, Box side) {
    NodeBox n; n.type = Type::wallmounted; n.wall_top = top; n.wall_bottom = bottom; n.wall_side = side; return n;
  }
};

enum class DrawType {
  normal, airlike, liquid, flowingliquid, glasslike, glasslike_framed, glasslike_framed_optional,
  allfaces, allfaces_optional, torchlike, signlike, plantlike, firelike, fencelike, raillike, nodebox, mesh,
  plantlike_rooted
};
enum class ParamType { none, light };
enum class ParamType2 { none, wallmounted, facedir, flowingliquid, leveled, degrotate, meshoptions };
enum class LiquidType { none, source, flowing };

struct DropItem {
  std::vector<std::string> items;  // item strings given together
  int rarity = 0;                  // 1 in rarity; 0 or 1: always
};

// What one dig yields: the node itself, nothing, one item string, or a table whose entries are
// tried in order, each drawn on its own, until max_items items were given (0: no limit).
struct Drops {
  enum class Kind { self, none, item, table } kind = Kind::self;
  std::string item;
  int max_items = 0;
  std::vector<DropItem> table;
  static Drops self() { return {}; }
  static Drops nothing() { Drops d; d.kind = Kind::none; return d; }
  static Drops of(std::string item) { Drops d; d.kind = Kind::item; d.item = std::move(item); return d; }
  static Drops of_table(int max_items, std::vector<DropItem> entries) {
    Drops d; d.kind = Kind::table; d.max_items = max_items; d.table = std::move(entries); return d;
  }
};

struct Color {
  int a = 0, r = 0, g = 0, b = 0;
  bool operator==(const Color&) const = default;
};

enum class ItemKind { none, node, craft, tool };

std::string item_kind_name(ItemKind k);

class NodeMeta;  // engine/map/nodemeta.h

struct ItemDef {
  ItemKind kind = ItemKind::none;
  std::string name;
  std::string description;
  Groups groups;
  std::string inventory_image, wield_image;
  std::array<double, 3> wield_scale{1, 1, 1};
  int stack_max = 99;
  bool liquids_pointable = false;
  std::optional<ToolCaps> tool_capabilities;
  std::string node_placement_prediction;
  std::optional<double> range;
  SoundSet sounds;
  int item_light_source = 0;
  // Fields that only a package reads (values the engine keeps but does not act on).
  std::map<std::string, std::string> extra;

  // Returns the stack left in the hand; nothing leaves it unchanged.
  std::function<std::optional<ItemStack>(ItemStack, ObjectPtr placer, const PointedThing&)> on_place;
  std::function<std::optional<ItemStack>(ItemStack, ObjectPtr user, const PointedThing&)> on_secondary_use;
  std::function<std::optional<ItemStack>(ItemStack, ObjectPtr user, const PointedThing&)> on_use;
  std::function<std::optional<ItemStack>(ItemStack, ObjectPtr dropper, Vec3 pos)> on_drop;

  virtual ~ItemDef() = default;
};

struct NodeDef : ItemDef {
  NodeDef() { kind = ItemKind::node; }

  DrawType drawtype = DrawType::normal;
  double visual_scale = 1.0;
  std::vector<Tile> tiles;          // top, bottom, +x, -x, +z, -z; the last repeats
  std::vector<Tile> special_tiles;
  std::string mesh;
  int alpha = 255;
  Color post_effect_color;
  int waving = 0;
  ParamType paramtype = ParamType::none;
  ParamType2 paramtype2 = ParamType2::none;
  bool is_ground_content_set = false;  // the engine default applies while unset
  bool is_ground_content = true;
  bool sunlight_propagates = false;
  bool walkable = true;
  bool pointable = true;
  bool diggable = true;
  bool climbable = false;
  bool buildable_to = false;
  bool floodable = false;
  bool legacy_facedir_simple = false;
  bool legacy_wallmounted = false;
  bool legacy_mineral = false;
  int light_source = 0;
  int damage_per_second = 0;
  int drowning = 0;
  LiquidType liquidtype = LiquidType::none;
  std::string liquid_alternative_flowing, liquid_alternative_source;
  int liquid_viscosity = 0;
  std::optional<bool> liquid_renewable;  // unset: renewable
  std::optional<int> liquid_range;       // unset: 8
  NodeBox node_box, selection_box, collision_box;
  Drops drop;
  bool unknown = false;  // placeholder for a stored name that nothing registers now
  // The colour a top-view map draws this node in (0xRRGGBB); unset: one derived from its name.
  std::optional<uint32_t> map_color;

  bool ground_content() const { return is_ground_content_set ? is_ground_content : true; }
  bool renewable() const { return liquid_renewable.value_or(true); }
  int range() const { return liquid_range.value_or(8); }
  void set_ground_content(bool v) { is_ground_content_set = true; is_ground_content = v; }

  // Callbacks. The map runs construct/destruct; the world runs the rest.
  std::function<void(Pos)> on_construct;
  std::function<void(Pos)> on_destruct;
  std::function<void(Pos, Node old)> after_destruct;
  // Returns true when the placed item is not to be taken from the stack.
  std::function<bool(Pos, ObjectPtr placer, const ItemStack&, const PointedThing&)> after_place_node;
  std::function<bool(Pos, ObjectPtr player)> can_dig;
  std::function<void(Pos, Node old, const NodeMeta* oldmeta, ObjectPtr digger)> after_dig_node;
  // Replaces the engine's dig when set; returns whether the node was dug.
  std::function<bool(Pos, Node, ObjectPtr digger)> on_dig;
  std::function<void(Pos, Node, ObjectPtr puncher, const PointedThing&)> on_punch;
  std::function<std::optional<ItemStack>(Pos, Node, ObjectPtr clicker, ItemStack, const PointedThing&)> on_rightclick;
  // Returns true to run the timer again with the same timeout.
  std::function<bool(Pos, double elapsed)> on_timer;
  std::function<void(Pos, const std::string& formname, const Fields&, ObjectPtr sender)> on_receive_fields;
  std::function<int(Pos, const std::string& from_list, int from_index, const std::string& to_list, int to_index,
                    int count, ObjectPtr player)>
      allow_metadata_inventory_move;
  std::function<int(Pos, const std::string& list, int index, const ItemStack&, ObjectPtr player)>
      allow_metadata_inventory_put, allow_metadata_inventory_take;
  std::function<void(Pos, const std::string& from_list, int from_index, const std::string& to_list, int to_index,
                     int count, ObjectPtr player)>
      on_metadata_inventory_move;
  std::function<void(Pos, const std::string& list, int index, const ItemStack&, ObjectPtr player)>
      on_metadata_inventory_put, on_metadata_inventory_take;
};

}  // namespace engine
