// The castle blocks and the two craft items.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/mirrowen/mirrowen.h"

namespace mirrowen {

using namespace engine;

namespace {

// Registers the castle set's full blocks, glasses, walk-through blocks, fence, rope and two craft
// items. Most of it is table driven: a row holds what differs, and the loop under the table builds
// a fresh definition from it and moves that into the registry. Sounds come from the default mod's
// table, looked up once at the start, and a missing table or sound function gives silent nodes
// instead of a failure. The shape families use several of these blocks as their recipe items, so
// the names here must stay in step with the material table.
enum class Sound { stone, wood, glass, leaves };
// Decides the extras a block gets in the loop: full sets the ground-content mark, tree adds a
// furnace burn time, and tile gets neither.
enum class Kind { full, tree, tile, passable };

// One full block. The loop copies every field into a NodeDef, so the table itself stays unchanged.
struct BlockRow {
  const char* name;
  const char* description;
  std::vector<Tile> tiles;  // top, bottom, +x, -x, +z, -z; the last repeats
  Groups groups;
  Sound sound;
  // True stores a facedir rotation with the placed node; false leaves paramtype2 at the engine's
  // default.
  bool facing;
  Kind kind;
};

// Picks a sound function by category and calls it with no overrides. Leaves is the final branch of
// the chain, so a category added to the enum would get leaf sounds until it has a branch of its
// own.
SoundSet sounds_of(const default_::Default* d, Sound s) {
  if (!d) return {};
  const default_::SoundFn& f = s == Sound::stone  ? d->node_sound_stone_defaults
                               : s == Sound::wood ? d->node_sound_wood_defaults
                               : s == Sound::glass ? d->node_sound_glass_defaults
                                                   : d->node_sound_leaves_defaults;
  // The function object may be empty even when the table exists, and calling an empty one would
  // throw.
  return f ? f({}) : SoundSet{};
}

// Puts the same image on the three visible cube faces: a.png gives
// "[inventorycube{a.png{a.png{a.png".
std::string cube_image(const std::string& img) { return "[inventorycube{" + img + "{" + img + "{" + img; }

// Builds five tiles from one image. The fifth is turned by 90 degrees and, as the last tile
// repeats, covers both +z and -z.
std::vector<Tile> tile_pair(const char* image) {
  // The copy into a std::string is needed because two character pointers cannot be joined with +.
  std::string i = image;
  return {i, i, i, i, i + "^[transformR90"};
}

}  // namespace

// Registers everything in a fixed order: blocks, glasses, walk-through blocks, fence, rope, craft
// items.
void load_nodes(Api& api) {
  // May be null when no default table is present; sounds_of checks for that, so no other test is
  // needed here.
  const default_::Default* d = api.tables().find<default_::Default>("default");
  const Groups c3 = {{"cracky", 3}};
  const Groups stone = {{"cracky", 3}, {"stone", 2}};
  const Groups planks = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
  const Groups tree = {{"tree", 1}, {"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};
  // Differs from planks only in snappy, 1 instead of 2.
  const Groups tile = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
  using S = Sound;
  using K = Kind;
  // Rows are registered from top to bottom. Short tile lists rely on the last tile repeating: the
  // split stone tile gives its top image first, and its second image covers the bottom and all
  // four sides.
  const std::vector<BlockRow> blocks = {
      {"mirrowen:mirrowenstone", "Mirrowenstone", {"mirrowen_mirrowenstone.png"}, stone, S::stone, false, K::full},
      {"mirrowen:mirrowenwood", "Mirrowen Wooden Planks", {"mirrowen_mirrowenwood.png"}, planks, S::wood, false,
       K::full},
      {"mirrowen:redblock", "Red block", {"mirrowen_redblock.png"}, stone, S::stone, false, K::full},
      {"mirrowen:blackblock", "black block", {"mirrowen_blackblock.png"}, stone, S::stone, false, K::full},
      {"mirrowen:junglewood", "Jungle Wooden Planks", {"mirrowen_junglewood.png"}, planks, S::wood, true, K::full},
      {"mirrowen:stonebrick", "Stone Bricks", {"mirrowen_stonebrick.png"}, c3, S::stone, false, K::full},
      {"mirrowen:circlestonebricks", "Circle Stone Bricks", {"mirrowen_circlestonebrick.png"}, c3, S::stone, false,
       K::full},
      {"mirrowen:ironstonebricks", "Iron Stone Bricks", {"mirrowen_ironstonebrick.png"}, c3, S::stone, false, K::full},
      {"mirrowen:stone_tile", "Stonesquare", {"mirrowen_stonesquare.png"}, c3, S::stone, false, K::full},
      {"mirrowen:split_stone_tile", "Split Stonesquare",
       {"mirrowen_splitstonesquare_top.png", "mirrowen_splitstonesquare.png"}, c3, S::stone, false, K::full},
      {"mirrowen:plankstone", "Plankstone",
       {"mirrowen_plankstone.png", "mirrowen_plankstone.png", "mirrowen_plankstone.png", "mirrowen_plankstone.png",
        "mirrowen_plankstone_2.png"},
       c3, S::stone, false, K::full},
      {"mirrowen:cactuschecker", "Cactus Checker",
       {"mirrowen_cactuschecker.png", "mirrowen_cactuschecker.png", "mirrowen_cactuschecker.png",
        "mirrowen_cactuschecker.png", "mirrowen_cactuschecker_2.png"},
       c3, S::stone, false, K::full},
      {"mirrowen:coalstone", "Coal Stone", {"mirrowen_coalstone.png"}, c3, S::stone, false, K::full},
      {"mirrowen:ironstone", "Iron Stone", {"mirrowen_ironstone.png"}, c3, S::stone, false, K::full},
      {"mirrowen:coalchecker", "Coal Checker",
       {"mirrowen_coalchecker.png", "mirrowen_coalchecker.png", "mirrowen_coalchecker.png", "mirrowen_coalchecker.png",
        "mirrowen_coalchecker_2.png"},
       c3, S::stone, false, K::full},
      {"mirrowen:ironchecker", "Iron Checker",
       {"mirrowen_ironchecker.png", "mirrowen_ironchecker.png", "mirrowen_ironchecker.png", "mirrowen_ironchecker.png",
        "mirrowen_ironchecker_2.png"},
       c3, S::stone, false, K::full},
      {"mirrowen:emptybookshelf", "Empty Bookshelf",
       {"default_wood.png", "default_wood.png", "mirrowen_emptybookshelf.png"},
       {{"snappy", 2}, {"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}}, S::wood, false, K::full},
      {"mirrowen:horizontaltree", "Horizontal Tree",
       {"default_tree.png", "default_tree.png", "mirrowen_horizontaltree.png", "mirrowen_horizontaltree.png",
        "default_tree_top.png"},
       tree, S::wood, true, K::tree},
      {"mirrowen:allfacestree", "All-faces Tree", {"default_tree_top.png"}, tree, S::wood, false, K::tree},
      {"mirrowen:alltree", "All-faces Tree", {"default_tree.png"}, tree, S::wood, false, K::tree},
      {"mirrowen:wood_tile", "Wooden Tile", tile_pair("mirrowen_wood_tile.png"), tile, S::wood, true, K::tile},
      {"mirrowen:wood_tile_full", "Full Wooden Tile", tile_pair("mirrowen_wood_tile_full.png"), tile, S::wood, true,
       K::tile},
      {"mirrowen:wood_tile_center", "Centered Wooden Tile", tile_pair("mirrowen_wood_tile_center.png"), tile, S::wood,
       true, K::tile},
  };
  for (const BlockRow& b : blocks) {
    NodeDef n;
    n.description = b.description;
    n.tiles = b.tiles;
    n.groups = b.groups;
    n.sounds = sounds_of(d, b.sound);
    if (b.facing) n.paramtype2 = ParamType2::facedir;
    // Tree blocks and wooden tiles leave the ground-content mark at the engine's default.
    if (b.kind == Kind::full) n.set_ground_content(true);
    // The extra value is stored as text, so the number is quoted.
    if (b.kind == Kind::tree) n.extra["furnace_burntime"] = "30";
    api.register_node(b.name, std::move(n));
  }

  // Holds only what varies between the glasses; groups, sounds and drawing are shared by the loop
  // below.
  struct GlassRow {
    const char* name;
    const char* description;
    const char* texture;
    bool walkable;
    int light;
  };
  // Super glowglass declares 15, one above the maximum; lighting clamps it to the maximum.
  const GlassRow glasses[] = {
      {"mirrowen:ironglass", "Iron Glass", "mirrowen_ironglass.png", true, 0},
      {"mirrowen:coalglass", "Coal Glass", "mirrowen_coalglass.png", true, 0},
      {"mirrowen:cleanglass", "Clean Glass", "mirrowen_cleanglass.png", true, 0},
      {"mirrowen:trapglass", "Trapglass", "mirrowen_trapglass.png", false, 0},
      {"mirrowen:superglowglass", "Super Glowglass", "mirrowen_glowglass.png", true, 15},
  };
  for (const GlassRow& g : glasses) {
    NodeDef n;
    n.description = g.description;
    n.drawtype = DrawType::glasslike;
    n.tiles = {g.texture};
    // The icon is drawn as a cube from the same texture, so the item looks like a block and not
    // like a flat picture.
    n.inventory_image = cube_image(g.texture);
    n.paramtype = ParamType::light;
    n.sunlight_propagates = true;
    // False for trapglass alone: it looks like the other glasses, but players pass through it.
    n.walkable = g.walkable;
    n.light_source = g.light;
    n.groups = {{"snappy", 2}, {"cracky", 3}, {"oddly_breakable_by_hand", 3}};
    n.sounds = sounds_of(d, Sound::glass);
    n.set_ground_content(true);
    api.register_node(g.name, std::move(n));
  }

  // The first element spells out its tuple type because the second is a bare brace list, from
  // which no type can be deduced.
  for (auto [name, description, tiles] :
       {std::tuple<const char*, const char*, std::vector<Tile>>{"mirrowen:trapstone", "Trapstone",
                                                                {"mirrowen_trapstone.png"}},
        {"mirrowen:secretbookshelf", "Secret_bookshelf",
         {"default_wood.png", "default_wood.png", "mirrowen_secretbookshelf.png"}}}) {
    NodeDef n;
    n.description = description;
    n.tiles = tiles;
    // This is what makes the two blocks secret passages: they have no collision, while nothing
    // else here sets them apart from a full block.
    n.walkable = false;
    n.groups = c3;
    // Shared by both rows, so the bookshelf also sounds like stone and takes the cracky group,
    // unlike the empty bookshelf in the table above.
    n.sounds = sounds_of(d, Sound::stone);
    n.set_ground_content(true);
    api.register_node(name, std::move(n));
  }

  NodeDef fence;
  fence.description = "Jungle Wood Fence";
  fence.drawtype = DrawType::fencelike;
  fence.tiles = {"mirrowen_junglewood.png"};
  fence.inventory_image = fence.wield_image = "mirrowen_junglewood_fence.png";
  fence.paramtype = ParamType::light;
  // Full height but only 2/7 of a node wide, about 0.29. The 1.0 keeps the division in floating
  // point; 1 / 7 in integers would be 0 and leave a box without width.
  fence.selection_box = NodeBox::fixed_box({{-1.0 / 7, -0.5, -1.0 / 7, 1.0 / 7, 0.5, 1.0 / 7}});
  fence.groups = {{"snappy", 2}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
  fence.sounds = sounds_of(d, Sound::wood);
  fence.set_ground_content(true);
  api.register_node("mirrowen:fence_junglewood", std::move(fence));

  NodeDef rope;
  rope.description = "Rope";
  rope.drawtype = DrawType::signlike;
  rope.tiles = {"mirrowen_rope.png"};
  rope.inventory_image = rope.wield_image = "mirrowen_rope.png";
  rope.paramtype = ParamType::light;
  rope.paramtype2 = ParamType2::wallmounted;
  // Climbing needs the player inside the node, so the rope must not collide.
  rope.walkable = false;
  rope.climbable = true;
  // Only the type is set, with no boxes, so the selection follows the side the rope hangs on.
  rope.selection_box.type = NodeBox::Type::wallmounted;
  rope.groups = {{"snappy", 3}, {"flammable", 2}};
  rope.sounds = sounds_of(d, Sound::leaves);
  rope.set_ground_content(true);
  api.register_node("mirrowen:rope", std::move(rope));

  // The literals decay to const char*, so both tuples have one type despite their different text
  // lengths and the list can be deduced.
  for (auto [name, description, image] : {std::tuple{"mirrowen:sweeper", "Sweeper", "mirrowen_sweeper.png"},
                                          std::tuple{"mirrowen:junglestick", "Jungle Stick", "mirrowen_junglestick.png"}}) {
    ItemDef i;
    i.description = description;
    i.inventory_image = image;
    api.register_craftitem(name, std::move(i));
  }
}

}  // namespace mirrowen
