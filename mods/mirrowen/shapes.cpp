// The four shape families (stairs, slabs, panels, microblocks) of a material: boxes, drops,
// facing, the ceiling twin and slab merging, and the cutting and converting recipes.
#include "mods/mirrowen/shapes.h"

#include "engine/api/api.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"

namespace mirrowen {

using namespace engine;

// ---- shape tables ----

const std::vector<Shape>& stair_shapes() {
  // The number after the boxes is the volume they fill: the plain stair is 1/2 + 1/4 = 3/4. Next
  // comes the drop suffix, where null means the node drops itself and "" means the plain shape,
  // and then the twin placed under a ceiling. Only upright shapes name a twin, so an inverted one
  // is placed as it is.
  static const std::vector<Shape> t = {
      {"", {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}, {-0.5, 0, 0, 0.5, 0.5, 0.5}}, 3.0 / 4, nullptr, "_inverted"},
      {"_inverted", {{-0.5, 0, -0.5, 0.5, 0.5, 0.5}, {-0.5, -0.5, 0, 0.5, 0, 0.5}}, 3.0 / 4, "", nullptr},
      {"_half", {{-0.5, -0.5, -0.5, 0, 0, 0.5}, {-0.5, 0, 0, 0, 0.5, 0.5}}, 3.0 / 8, nullptr, "_half_inverted"},
      {"_half_inverted", {{-0.5, 0, -0.5, 0, 0.5, 0.5}, {-0.5, -0.5, 0, 0, 0, 0.5}}, 3.0 / 8, nullptr, nullptr},
      {"_right_half", {{0, -0.5, -0.5, 0.5, 0, 0.5}, {0, 0, 0, 0.5, 0.5, 0.5}}, 3.0 / 8, nullptr, "_right_half_inverted"},
      {"_right_half_inverted", {{0, 0, -0.5, 0.5, 0.5, 0.5}, {0, -0.5, 0, 0.5, 0, 0.5}}, 3.0 / 8, nullptr, nullptr},
      {"_wall", {{-0.5, -0.5, 0, 0.5, 0.5, 0.5}, {-0.5, -0.5, -0.5, 0, 0.5, 0}}, 3.0 / 4, "", nullptr},
      {"_wall_half", {{-0.5, -0.5, 0, 0.5, 0, 0.5}, {-0.5, -0.5, -0.5, 0, 0, 0}}, 3.0 / 8, "_wall_half",
       "_wall_half_inverted"},
      {"_wall_half_inverted", {{-0.5, 0, 0, 0.5, 0.5, 0.5}, {-0.5, 0, -0.5, 0, 0.5, 0}}, 3.0 / 8, "_wall_half", nullptr},
      {"_inner",
       {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}, {-0.5, 0, 0, 0.5, 0.5, 0.5}, {-0.5, 0, -0.5, 0, 0.5, 0}},
       7.0 / 8, "_inner", "_inner_inverted"},
      {"_outer", {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}, {-0.5, 0, 0, 0, 0.5, 0.5}}, 5.0 / 8, "_outer", "_outer_inverted"},
      {"_inner_inverted",
       {{-0.5, 0, -0.5, 0.5, 0.5, 0.5}, {-0.5, -0.5, 0, 0.5, 0, 0.5}, {-0.5, -0.5, -0.5, 0, 0, 0}},
       7.0 / 8, "_inner", nullptr},
      {"_outer_inverted", {{-0.5, 0, -0.5, 0.5, 0.5, 0.5}, {-0.5, -0.5, 0, 0, 0, 0.5}}, 5.0 / 8, "_outer", nullptr},
  };
  return t;
}

// Slabs name no twin, so a nonzero merge value selects the merging placement instead. The
// three-quarter slabs have 0: they can be a partner but never start a merge. An inverted slab
// drops itself, while the inverted quarter drops the upright quarter.
const std::vector<Shape>& slab_shapes() {
  // merge: -1 the partner is below the target cell, +1 above; horizontal: facing by the mode.
  static const std::vector<Shape> t = {
      {"", {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}}, 1.0 / 2, "", nullptr, -1, true},
      {"_inverted", {{-0.5, 0, -0.5, 0.5, 0.5, 0.5}}, 1.0 / 2, "_inverted", nullptr, 1, true},
      {"_wall", {{-0.5, -0.5, 0, 0.5, 0.5, 0.5}}, 1.0 / 2, "_wall", nullptr},
      {"_quarter_wall", {{-0.5, -0.5, 0.25, 0.5, 0.5, 0.5}}, 1.0 / 4, "_quarter_wall", nullptr},
      {"_three_quarter_wall", {{-0.5, -0.5, -0.25, 0.5, 0.5, 0.5}}, 3.0 / 4, "_three_quarter_wall", nullptr},
      {"_quarter", {{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5}}, 1.0 / 4, "_quarter", nullptr, -1, true},
      {"_quarter_inverted", {{-0.5, 0.25, -0.5, 0.5, 0.5, 0.5}}, 1.0 / 4, "_quarter", nullptr, 1, true},
      {"_three_quarter", {{-0.5, -0.5, -0.5, 0.5, 0.25, 0.5}}, 3.0 / 4, "_three_quarter", nullptr, 0, true},
      {"_three_quarter_inverted", {{-0.5, -0.25, -0.5, 0.5, 0.5, 0.5}}, 3.0 / 4, "_three_quarter", nullptr, 0, true},
  };
  return t;
}

// Three positions of the same quarter block. All of them drop the bottom form, so a mined panel
// always returns as one item kind.
const std::vector<Shape>& panel_shapes() {
  static const std::vector<Shape> t = {
      {"_bottom", {{-0.5, -0.5, 0, 0.5, 0, 0.5}}, 1.0 / 4, "_bottom", nullptr},
      {"_top", {{-0.5, 0, 0, 0.5, 0.5, 0.5}}, 1.0 / 4, "_bottom", nullptr},
      {"_vertical", {{-0.5, -0.5, 0, 0, 0.5, 0.5}}, 1.0 / 4, "_bottom", nullptr},
  };
  return t;
}

// An eighth of a block each. Placing the bottom one against a ceiling gives the top one, and each
// drops itself.
const std::vector<Shape>& micro_shapes() {
  static const std::vector<Shape> t = {
      {"_bottom", {{-0.5, -0.5, 0, 0, 0, 0.5}}, 1.0 / 8, "_bottom", "_top"},
      {"_top", {{-0.5, 0, 0, 0, 0.5, 0.5}}, 1.0 / 8, "_top", nullptr},
  };
  return t;
}

// Placed shape, partner found in the partner cell, result ("=" the material's full block).
const std::vector<MergeRow>& merge_rows() {
  // The volumes add up in every row: a quarter on a half gives three quarters. Pairs that would
  // exceed a full block, such as a half on three quarters, have no row and are placed in the
  // ordinary way. Upright and inverted slabs never mix.
  static const std::vector<MergeRow> t = {
      {"", "", "="},
      {"", "_quarter", "_three_quarter"},
      {"_quarter", "_quarter", ""},
      {"_quarter", "", "_three_quarter"},
      {"_quarter", "_three_quarter", "="},
      {"_inverted", "_inverted", "="},
      {"_inverted", "_quarter_inverted", "_three_quarter_inverted"},
      {"_quarter_inverted", "_quarter_inverted", "_inverted"},
      {"_quarter_inverted", "_inverted", "_three_quarter_inverted"},
      {"_quarter_inverted", "_three_quarter_inverted", "="},
  };
  return t;
}

// ---- recipes: one grid notation for every family ----
// Rows separated by " / ", cells by blanks; M the full block, "." an empty cell, a name with a
// colon as written, anything else a shape of the material (family word, then its suffix).
namespace {

// The output uses the same notation as a single grid cell, so it can also be M.
struct RecipeRow {
  const char* output;
  int count;
  const char* grid;
};

// Each row keeps the volume: six blocks make eight stairs, as 8 x 3/4 = 6, and a microblock beside
// a stair makes an inner stair, 1/8 + 3/4 = 7/8. Keep this balance in new rows, or players could
// gain material by converting back and forth.
const RecipeRow kStairRecipes[] = {
    {"stair", 8, "M . . / M M . / M M M"},
    {"stair", 8, ". . M / . M M / M M M"},
    {"stair_wall", 8, "M M M / M M . / M . ."},
    {"stair_wall", 8, "M M M / . M M / . . M"},
    {"stair_wall", 2, "stair stair"},
    {"stair_wall", 2, "stair_inverted stair_inverted"},
    {"stair", 2, "stair_wall / stair_wall"},
    {"stair_inner", 1, "micro_bottom stair"},
    {"stair_inner", 1, "stair_wall_half / slab"},
    {"stair_outer", 1, "micro_bottom / slab"},
    {"stair_half", 1, "micro_bottom / panel_bottom"},
    {"stair_half_inverted", 1, "stair_half"},
    {"stair_half", 1, "stair_half_inverted"},
    {"stair_right_half", 2, "stair_half stair_half"},
    {"stair_half", 2, "stair_right_half stair_right_half"},
    {"stair_right_half_inverted", 1, "stair_right_half"},
    {"stair_right_half", 1, "stair_right_half_inverted"},
    {"stair_half_inverted", 2, "stair_right_half_inverted stair_right_half_inverted"},
    {"stair_right_half_inverted", 2, "stair_half_inverted stair_half_inverted"},
    {"stair_inner_inverted", 1, "stair_inner"},
    {"stair_outer_inverted", 1, "stair_outer"},
    {"stair_inner", 1, "stair_inner_inverted"},
    {"stair_outer", 1, "stair_outer_inverted"},
    {"stair_wall_half", 2, "stair_wall"},
    {"stair_wall", 1, "stair_wall_half / stair_wall_half"},
    {"stair_wall_half_inverted", 1, "stair_wall_half"},
    {"stair_wall_half", 1, "stair_wall_half_inverted"},
    {"stair_inverted", 1, "stair"},
    {"stair", 1, "stair_inverted"},
};

// Rows with M as output join slabs back into the full block, the reverse of cutting.
const RecipeRow kSlabRecipes[] = {
    {"slab", 6, "M M M"},
    {"slab_wall", 6, "M / M / M"},
    {"slab_inverted", 1, "slab"},
    {"slab", 1, "slab_inverted"},
    {"M", 1, "slab / slab"},
    {"M", 1, "slab_inverted / slab_inverted"},
    {"M", 1, "slab_wall slab_wall"},
    {"slab_quarter", 6, "slab slab slab"},
    {"slab_quarter_inverted", 1, "slab_quarter"},
    {"slab_quarter", 1, "slab_quarter_inverted"},
    {"slab_three_quarter_inverted", 1, "slab_three_quarter"},
    {"slab_three_quarter", 1, "slab_three_quarter_inverted"},
    {"slab_three_quarter", 1, "slab_quarter / slab_quarter / slab_quarter"},
    {"slab_quarter", 6, "slab_three_quarter / slab_three_quarter"},
    {"slab_quarter_wall", 6, "slab_wall / slab_wall / slab_wall"},
    {"slab_three_quarter_wall", 1, "slab_quarter_wall slab_quarter_wall slab_quarter_wall"},
};

const RecipeRow kPanelRecipes[] = {
    {"panel_bottom", 8, "M M"},
    {"panel_vertical", 8, "M / M"},
    {"panel_top", 1, "panel_bottom"},
    {"panel_bottom", 1, "panel_top"},
    {"panel_vertical", 2, "panel_bottom / panel_bottom"},
    {"panel_bottom", 2, "panel_vertical panel_vertical"},
};

// The stick has a colon and passes through as written; the one block below it gives eight eighths.
const RecipeRow kMicroRecipes[] = {
    {"micro_bottom", 8, "default:stick / M"},
    {"micro_top", 1, "micro_bottom"},
    {"micro_bottom", 1, "micro_top"},
};

// Turns one token into an item name. For the material wood, "stair_wall_half" splits at the first
// underscore into "stair" and "_wall_half" and becomes mirrowen:stair_wood_wall_half.
std::string cell(const Material& m, const std::string& token) {
  if (token == ".") return "";
  if (token == "M") return m.recipeitem;
  // Has to come before the split, or a full name containing an underscore would be cut apart.
  if (token.find(':') != std::string::npos) return token;
  size_t u = token.find('_');
  std::string family = token.substr(0, u);
  // A bare family word such as "slab" has no underscore and means the plain shape, with an empty
  // suffix.
  std::string suffix = u == std::string::npos ? "" : token.substr(u);
  return shape_name(m.modname, family, m.subname, suffix);
}

// Taking the array by reference lets the compiler deduce the row count, so a table can grow
// without a separate length.
template <size_t N>
void register_recipes(Api& api, const Material& m, const RecipeRow (&rows)[N]) {
  for (const RecipeRow& r : rows) {
    CraftDef c;
    // Gives an item string with a count, such as "mirrowen:stair_wood 8".
    c.output = cell(m, r.output) + " " + std::to_string(r.count);
    c.recipe = parse_grid(r.grid, [&](const std::string& token) { return cell(m, token); });
    api.register_craft(std::move(c));
  }
}

}  // namespace

// The single place where shape names are built. Nodes, drops, twins, merges and recipes must all
// agree on this form, and the subname sits between family and suffix.
std::string shape_name(const std::string& modname, const std::string& family, const std::string& subname,
                       const std::string& suffix) {
  return modname + ":" + family + "_" + subname + suffix;
}

// ---- placement ----

namespace {

// True only if the engine reports the expected position and the map now holds the named node
// there. An unknown name counts as not placed.
bool placed_at(Api& api, const std::optional<Pos>& where, Pos expected, const std::string& name) {
  if (!where || !(*where == expected)) return false;
  auto id = api.registry().content_id(name);
  return id && api.map().get_node(expected).content == *id;
}

// Accepts whatever position the engine chose, so only the node standing there is checked.
bool placed_somewhere(Api& api, const std::optional<Pos>& where, const std::string& name) {
  return where && placed_at(api, where, *where, name);
}

}  // namespace

// Used by shapes that have a twin. It tries the twin when the player points at the underside of a
// node, and otherwise, or if that fails, places the held shape normally.
ItemStack place_ceiling_twin(Api& api, ItemStack stack, ObjectPtr placer, const PointedThing& pt,
                             const std::string& twin) {
  if (pt.type != PointedThing::Type::node) return stack;
  World& world = api.world();
  // The free cell lies directly below the pointed node, for example above at y 9 and under at y
  // 10.
  if (pt.above == pt.under - Pos{0, 1, 0}) {
    // Works on a temporary stack of one twin, so the player's own stack is untouched if the
    // attempt fails.
    auto [left, where] = world.item_place(ItemStack(twin, 1), placer, pt);
    // Success is what now stands there; an item is taken only where the engine took one.
    if (placed_somewhere(api, where, twin)) {
      // An empty remainder means the engine used up the twin. Where it takes no items, the twin is
      // left over and the player's stack stays as it is.
      if (left.empty()) stack.take(1);
      return stack;
    }
  }
  return world.item_place(std::move(stack), placer, pt).first;
}

// Joins a slab with one of the same material already in the partner cell. Without a matching row
// it falls back to ordinary placement.
ItemStack place_merging(Api& api, ItemStack stack, ObjectPtr placer, const PointedThing& pt, const Material& m,
                        const std::string& placed_suffix, int partner_dy) {
  if (pt.type != PointedThing::Type::node) return stack;
  Map& map = api.map();
  // With -1, a slab put on top of another at y 4 has its free cell at y 5, so the partner is the
  // slab at y 4. Inverted slabs use +1 and look upward.
  Pos partner = pt.above + Pos{0, partner_dy, 0};
  // No node is returned for a cell the map cannot supply, and the slab is then placed normally.
  if (auto old = map.get_node_or_nothing(partner)) {
    const std::string& found = api.registry().node_name(old->content);
    for (const MergeRow& row : merge_rows()) {
      // The full name is compared, so slabs of another material or mod do not merge.
      if (placed_suffix != row.placed || found != shape_name(m.modname, "slab", m.subname, row.partner)) continue;
      // For stone, a half on a half gives default:stone, and a quarter on a half gives
      // mirrowen:slab_stone_three_quarter.
      std::string result = std::string(row.result) == "=" ? m.recipeitem
                                                          : shape_name(m.modname, "slab", m.subname, row.result);
      // Success is what now stands there; an item is taken only where the engine took one.
      if (api.world().place_merged(partner, result, placer, pt).taken) stack.take(1);
      // Once a row matches there is no ordinary placement, even when nothing was taken.
      return stack;
    }
  }
  return api.world().item_place(std::move(stack), placer, pt).first;
}

// ---- registration ----

namespace {

// All shapes use stone sounds, whatever their material, or an empty set if the default mod offers
// none.
SoundSet stone_sounds(Api& api) {
  const default_::Default* d = api.tables().find<default_::Default>("default");
  return d && d->node_sound_stone_defaults ? d->node_sound_stone_defaults({}) : SoundSet{};
}

// Holds what all shapes share. Drop and placement are added by the caller, so a definition taken
// straight from here has neither.
NodeDef shape_def(const Material& m, const Shape& s, const std::string& description, const SoundSet& sounds,
                  bool facing) {
  NodeDef d;
  d.description = description;
  d.drawtype = DrawType::nodebox;
  d.tiles = m.images;
  d.paramtype = ParamType::light;
  d.paramtype2 = facing ? ParamType2::facedir : ParamType2::none;
  d.sunlight_propagates = true;
  d.set_ground_content(true);
  d.sounds = sounds;
  d.groups = m.groups;
  // Drawing, selection and collision use the same boxes, so what is seen is also what is hit.
  d.node_box = d.selection_box = d.collision_box = NodeBox::fixed_box(s.boxes);
  return d;
}

// The drop keeps the family but may change the material: the stone quarter slab drops
// mirrowen:slab_cobble_quarter.
Drops shape_drop(const Material& m, const std::string& family, const Shape& s, const std::string& drop_subname) {
  // Tests for null, not for empty text: "" is a valid suffix and leads to the plain shape.
  if (!s.drop) return Drops::self();
  return Drops::of(shape_name(m.modname, family, drop_subname, s.drop));
}

// Registers every shape of one family in table order and calls after_shape, if given, right after
// each node.
void register_family(Api& api, const Material& m, const std::string& family, const std::vector<Shape>& shapes,
                     const std::string& description, const std::string& drop_subname, FacingMode mode,
                     const std::function<void(const Shape&)>& after_shape) {
  SoundSet sounds = stone_sounds(api);
  // The placement handlers outlive this call, so they copy the pointer; the Api object must live
  // as long as the nodes do.
  Api* a = &api;
  for (const Shape& s : shapes) {
    // Only horizontal slabs depend on the mode; all other shapes can always be turned.
    bool facing = !s.horizontal_slab || mode == FacingMode::keeps;
    NodeDef d = shape_def(m, s, description, sounds, facing);
    d.drop = shape_drop(m, family, s, drop_subname);
    if (s.twin) {
      // Uses the material's own subname, not the drop's, so a stone stair turns into an inverted
      // stone stair.
      std::string twin = shape_name(m.modname, family, m.subname, s.twin);
      d.on_place = [a, twin](ItemStack st, ObjectPtr placer, const PointedThing& pt) -> std::optional<ItemStack> {
        return place_ceiling_twin(*a, std::move(st), std::move(placer), pt, twin);
      };
    } else if (s.merge != 0) {
      // Copied along with the material because the handler runs long after this loop has ended.
      std::string suffix = s.suffix;
      int dy = s.merge;
      d.on_place = [a, m, suffix, dy](ItemStack st, ObjectPtr placer, const PointedThing& pt) -> std::optional<ItemStack> {
        return place_merging(*a, std::move(st), std::move(placer), pt, m, suffix, dy);
      };
    }
    api.register_node(shape_name(m.modname, family, m.subname, s.suffix), std::move(d));
    if (after_shape) after_shape(s);
  }
}

}  // namespace

// Stores the four family functions on t. Nothing is registered until they are called, once per
// material, and they keep the address of api for that time.
void define_shape_functions(Api& api, Mirrowen& t) {
  Api* a = &api;
  t.register_stair = [a](const Material& m, const std::string& description, const std::string& drop_subname) {
    Api& api = *a;
    register_family(api, m, "stair", stair_shapes(), description, drop_subname, FacingMode::keeps,
                    [&](const Shape& s) {
                      // A nonempty suffix means a variant; only the plain stair gets the second
                      // name.
                      if (*s.suffix) return;
                      // Right after the plain stair: the stairs package's name for it, hidden.
                      NodeDef d = shape_def(m, s, description, stone_sounds(api), true);
                      // Replaces the material's own groups, so this node digs like stone even for
                      // wood or glass.
                      d.groups = {{"cracky", 3}, {"not_in_creative_inventory", 1}};
                      // The leading colon lets a mod register a name outside its own prefix.
                      api.register_node(":stairs:stair_" + m.subname, std::move(d));
                    });
    register_recipes(api, m, kStairRecipes);
    // Cooking rows on names no block bears: kept, so the recipe list matches what worlds expect.
    for (const char* tail : {"", "_wall", "_wall_half"}) {
      CraftDef c;
      c.type = CraftType::cooking;
      c.items = {shape_name(m.modname, "stair", m.subname, std::string("_cobble") + tail)};
      // The explicit std::string is needed because two character pointers cannot be added. For
      // wood and "_wall" the result is mirrowen:stair_wood_stone_wall.
      c.output = shape_name(m.modname, "stair", m.subname, std::string("_stone") + tail);
      api.register_craft(std::move(c));
    }
  };
  t.register_slab = [a](const Material& m, const std::string& description, const std::string& drop_subname,
                        FacingMode mode) {
    Api& api = *a;
    register_family(api, m, "slab", slab_shapes(), description, drop_subname, mode, [&](const Shape& s) {
      if (*s.suffix) return;
      // Never turns, even for wood, whose own horizontal slabs do.
      NodeDef d = shape_def(m, s, description, stone_sounds(api), false);
      // Mining this node gives the mod's own plain slab, so the stairs name does not spread
      // through inventories.
      d.drop = Drops::of(shape_name(m.modname, "slab", drop_subname, ""));
      api.register_node(":stairs:slab_" + m.subname, std::move(d));
    });
    register_recipes(api, m, kSlabRecipes);
  };
  // Panels need no second name, so the callback stays empty.
  t.register_panel = [a](const Material& m, const std::string& description, const std::string& drop_subname) {
    register_family(*a, m, "panel", panel_shapes(), description, drop_subname, FacingMode::keeps, {});
    register_recipes(*a, m, kPanelRecipes);
  };
  // Microblocks follow the same path as panels: nodes first, then the cutting and converting
  // recipes.
  t.register_micro = [a](const Material& m, const std::string& description, const std::string& drop_subname) {
    register_family(*a, m, "micro", micro_shapes(), description, drop_subname, FacingMode::keeps, {});
    register_recipes(*a, m, kMicroRecipes);
  };
}

}  // namespace mirrowen
