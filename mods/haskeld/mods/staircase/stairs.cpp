// Stairs in two styles (classic solid, slim open with a support piece) and slabs that merge
// into the full block when placed at a slab of their own kind.
#include "engine/api/api.h"
#include "engine/world/world.h"
#include "mods/haskeld/mods/staircase/staircase.h"

namespace staircase {

using namespace engine;

namespace {

// Shared base for stairs, slim supports and slabs. It leaves the boxes and sounds unset, so a
// caller has to add what its block needs before registering it.
NodeDef piece(const std::string& description, const std::vector<Tile>& images, const Groups& groups) {
  NodeDef d;
  d.description = description;
  d.drawtype = DrawType::nodebox;
  d.tiles = images;
  d.groups = groups;
  d.paramtype = ParamType::light;
  d.set_ground_content(true);
  return d;
}

// Turns a grid text into a shaped recipe: "." becomes an empty cell, "X" becomes x, and any other
// token is kept as a literal item name. That last case lets register_slab write slab names
// straight into its grid.
void shaped(Api& api, const std::string& output, const std::string& grid, const std::string& x) {
  CraftDef c;
  c.output = output;
  c.recipe = parse_grid(grid, [&](const std::string& t) { return t == "." ? std::string() : t == "X" ? x : t; });
  api.register_craft(std::move(c));
}

// A slab pointed at (or pointing through a face at) a slab of its own kind becomes the full block.
ItemStack place_slab(Api& api, ItemStack stack, ObjectPtr placer, const PointedThing& pt, const std::string& slab,
                     const std::string& full) {
  if (pt.type != PointedThing::Type::node) return stack;
  Map& map = api.map();
  auto id = api.registry().content_id(slab);
  // A cell that yields no node counts as no slab, and so does every cell when the slab name has no
  // content id.
  auto is_slab = [&](Pos p) {
    auto n = map.get_node_or_nothing(p);
    return n && id && n->content == *id;
  };
  // The node aimed at is tested before the cell in front of it, so with slabs in both, the one
  // under the pointer merges.
  std::optional<Pos> target = is_slab(pt.under) ? std::optional(pt.under) : is_slab(pt.above) ? std::optional(pt.above)
                                                                                              : std::nullopt;
  // With no slab of this kind at either cell the placement is an ordinary one, for instance beside
  // a slab of another material.
  if (!target) return api.world().item_place(std::move(stack), placer, pt).first;
  // Success is what now stands there; an item is taken only where the engine took one.
  if (api.world().place_merged(*target, full, placer, pt).taken) stack.take(1);
  return stack;
}

}  // namespace

// The registrars run later, when other code calls them. They hold the addresses of api and s, so
// both must outlive the registrars and s must stay where it is.
void define_stairs(Api& api, Staircase& s) {
  Api* a = &api;
  s.register_stair = [a](const std::string& subname, const std::string& recipeitem, const Groups& groups,
                         const std::vector<Tile>& images, const std::string& description, const SoundSet& sounds,
                         const std::string& style) {
    Api& api = *a;
    NodeDef d = piece(description, images, groups);
    d.sounds = sounds;
    d.paramtype2 = ParamType2::facedir;
    bool slim = style == "slim";
    if (style.empty() || style == "classic") {
      // A full-width lower half (y -0.5 to 0) and an upper half over the back only (z 0 to 0.5).
      d.node_box = NodeBox::fixed_box({{-0.5, -0.5, -0.5, 0.5, 0, 0.5}, {-0.5, 0, 0, 0.5, 0.5, 0.5}});
    } else if (slim) {
      // Each tread is 0.1 thick and rests on a beam 0.2 wide: the front tread ends at y 0, the
      // back one at y 0.5.
      d.node_box = NodeBox::fixed_box({{-0.5, -0.1, -0.5, 0.5, 0, 0},
                                       {-0.1, -0.5, -0.5, 0.1, -0.1, 0.5},
                                       {-0.5, 0.4, 0, 0.5, 0.5, 0.5},
                                       {-0.1, -0.1, 0, 0.1, 0.4, 0.5}});
    }
    // Copied only after the style has chosen the boxes, so that aiming follows the drawn shape.
    d.selection_box = d.node_box;
    api.register_node("staircase:" + subname, std::move(d));
    if (slim) {
      NodeDef support = piece(description + " support", images, groups);
      support.paramtype2 = ParamType2::facedir;
      // The post is as wide as the beams and reaches the top of its cell, so it meets the lower
      // beam of a slim stair facing the same way in the cell above.
      support.node_box = NodeBox::fixed_box({{-0.1, 0, -0.5, 0.1, 0.5, 0}});
      api.register_node("staircase:support_" + subname, std::move(support));
    }
    // Six items give four stairs. The grid and its mirror image are both registered, so the steps
    // may descend to either side.
    shaped(api, "staircase:" + subname + " 4", "X . . / X X . / X X X", recipeitem);
    shaped(api, "staircase:" + subname + " 4", ". . X / . X X / X X X", recipeitem);
  };
  s.register_slab = [a](const std::string& subname, const std::string& recipeitem, const Groups& groups,
                        const std::vector<Tile>& images, const std::string& description, const SoundSet& sounds) {
    Api& api = *a;
    std::string slab = "staircase:slab_" + subname;
    NodeDef d = piece(description, images, groups);
    d.sounds = sounds;
    d.node_box = d.selection_box = NodeBox::fixed_box({{-0.5, -0.5, -0.5, 0.5, 0, 0.5}});
    // Here recipeitem is also the node that a merge puts down, so it has to name a placeable block
    // and not just an ingredient.
    d.on_place = [a, slab, recipeitem](ItemStack st, ObjectPtr placer, const PointedThing& pt) -> std::optional<ItemStack> {
      return place_slab(*a, std::move(st), std::move(placer), pt, slab, recipeitem);
    };
    api.register_node(slab, std::move(d));
    shaped(api, slab + " 6", "X X X", recipeitem);
    // Two slabs in a column give back a block whose name is built from subname: wood gives
    // haskeld:wood.
    shaped(api, "haskeld:" + subname, slab + " / " + slab, recipeitem);
  };
  Staircase* t = &s;
  // Both registrars are looked up through t at call time, so a replacement assigned to either one
  // takes effect here too.
  s.register_stair_and_slab = [t](const std::string& subname, const std::string& recipeitem, const Groups& groups,
                                  const std::vector<Tile>& images, const std::string& desc_stair,
                                  const std::string& desc_slab, const SoundSet& sounds, const std::string& style) {
    t->register_stair(subname, recipeitem, groups, images, desc_stair, sounds, style);
    t->register_slab(subname, recipeitem, groups, images, desc_slab, sounds);
  };
}

}  // namespace staircase
