// The four-family registrar and the 22 materials of the castle set, in call order.
#include "engine/api/api.h"
#include "mods/mirrowen/mirrowen.h"

namespace mirrowen {

using namespace engine;

namespace {

// Installs the combined registrar on the shared Mirrowen object and then feeds it the material
// table. For each row it registers stairs, slabs, panels and microblocks in that order, through
// the four functions that define_shape_functions stores on the same object. That function must
// therefore have run first, or the calls would reach empty function objects. The group sets here
// are shared by pointer between the rows, so editing one changes every material that uses it.
const Groups kSoft = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3},
                      {"not_in_creative_inventory", 0}};
// The same ratings as kSoft, without the explicit not_in_creative_inventory entry.
const Groups kWood = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}};
const Groups kCracky = {{"cracky", 3}};
// Differs from kCracky only by the explicit 0 entry, which is copied into every shape of the
// material.
const Groups kCrackyListed = {{"cracky", 3}, {"not_in_creative_inventory", 0}};
const Groups kTree = {{"tree", 1}, {"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}};

// One material with the texts for its four families. Strings are literals and groups are static
// objects, so the raw pointers stay valid for the whole run.
struct MaterialRow {
  // Becomes the middle of each shape's node name: "wood" gives mirrowen:slab_wood_quarter.
  const char* subname;
  // The full block: recipes use it for M, and two slabs that fill a cell turn into it.
  const char* recipeitem;
  const Groups* groups;
  std::vector<Tile> images;
  // Names the material whose shape is dropped. For stone it is cobble, so mirrowen:slab_stone
  // drops mirrowen:slab_cobble. A material with that subname needs a row of its own, or the drop
  // would name a node this table does not create.
  const char* drop_subname;
  // Reaches only the slab family. Its horizontal slabs can be turned when the value is keeps,
  // which only the wood row sets; absent and none give the same result there.
  FacingMode facing;
  const char *stair, *slab, *panel, *micro;  // family descriptions, letter for letter
};

// Builds the table on the first call and returns the same one afterwards. The local group sets
// stand before it because its rows take their addresses.
const std::vector<MaterialRow>& materials() {
  static const Groups steel = {{"snappy", 1}, {"bendy", 2}, {"cracky", 1}, {"melty", 2}, {"level", 2}};
  static const Groups sandstone = {{"crumbly", 2}, {"cracky", 2}};
  static const Groups glass = {{"snappy", 2}, {"cracky", 3}, {"oddly_breakable_by_hand", 3}};
  // The one set here that gives not_in_creative_inventory a rating of 1.
  static const Groups stonebrick = {{"cracky", 3}, {"not_in_creative_inventory", 1}};
  using F = FacingMode;
  // Row order is registration order. Changing a subname renames all 27 shapes of that material,
  // and placed nodes are stored under those names.
  static const std::vector<MaterialRow> t = {
      {"mirrowenstone", "mirrowen:mirrowenstone", &kSoft, {"mirrowen_mirrowenstone.png"}, "mirrowenstone", F::absent,
       "Mirrowen stone Stairs", "Mirrowen stone Slab", "Mirrowen stone Panel", "Mirrowen stone Microblock"},
      {"mirrowenwood", "mirrowen:mirrowenwood", &kSoft, {"mirrowen_mirrowenwood.png"}, "mirrowenwood", F::absent,
       "Mirrowen Wood Stairs", "Mirrowen Wood Slab", "MIrrowen Wood Panel", "Mirrowen Wood Microblock"},
      {"redblock", "mirrowen:redblock", &kSoft, {"mirrowen_redblock.png"}, "redblock", F::absent, "redblock Stairs",
       "redblock Slab", "redblock Panel", "redblock Microblock"},
      {"blackblock", "mirrowen:blackblock", &kSoft, {"mirrowen_blackblock.png"}, "blackblock", F::absent,
       "blackblock Stairs", "blackblock Slab", "blackblock Panel", "blackblock Microblock"},
      {"wood", "default:wood", &kWood, {"default_wood.png"}, "wood", F::keeps, "Wooden Stairs", "Wooden Slab",
       "Wooden Panel", "Wooden Microblock"},
      {"stone", "default:stone", &kCracky, {"default_stone.png"}, "cobble", F::none, "Stone Stairs", "Stone Slab",
       "Stone Panel", "Stone Microblock"},
      {"cobble", "default:cobble", &kCracky, {"default_cobble.png"}, "cobble", F::none, "Cobblestone Stairs",
       "Cobblestone Slab", "Cobblestone Panel", "Cobblestone Microblock"},
      {"mossycobble", "default:mossycobble", &kCracky, {"default_mossycobble.png"}, "mossycobble", F::none,
       "Mossy Cobblestone Stairs", "Mossy Cobblestone Slab", "Mossy Cobblestone Panel", "Mossy Cobblestone Microblock"},
      {"sandstone", "default:sandstone", &sandstone, {"default_sandstone.png"}, "sandstone", F::none,
       "Sandstone Stairs", "Sandstone Slab", "Sandstone Panel", "Sandstone Microblock"},
      {"steelblock", "default:steelblock", &steel, {"default_steel_block.png"}, "steelblock", F::none,
       "Steel Block Stairs", "Steel Block Slab", "Steel Block Panel", "Steel Microblock"},
      {"desert_stone", "default:desert_stone", &kCracky, {"default_desert_stone.png"}, "desert_stone", F::none,
       "Desert Stone Stairs", "Desert Stone Slab", "Desert Stone Panel", "Desert Stone Microblock"},
      {"glass", "default:glass", &glass, {"default_glass.png"}, "glass", F::none, "Glass Stairs", "Glass Slab",
       "Glass Panel", "Glass Microblock"},
      {"tree", "default:tree", &kTree, {"default_tree.png"}, "tree", F::none, "Tree Stairs", "Tree Slab", "Tree Panel",
       "Tree Microblock"},
      {"jungletree", "default:jungletree", &kTree,
       {"default_jungletree_top.png", "default_jungletree_top.png", "default_jungletree.png"}, "jungletree", F::none,
       "Jungle Tree Stairs", "Jungle Tree Slab", "Jungle Tree Panel", "Jungle Tree Microblock"},
      {"stonebrick", "default:stonebrick", &stonebrick, {"default_stone_brick.png"}, "stonebrick", F::absent,
       "Stone Bricks Stairs", "Stone Bricks Slab", "Stone Bricks Panel", "Stone Bricks Microblock"},
      {"ironstonebricks", "mirrowen:ironstonebricks", &kCrackyListed, {"mirrowen_ironstonebrick.png"},
       "ironstonebricks", F::absent, "Iron Stone Bricks Stairs", "Iron Stone Bricks Slab", "Iron Stone Bricks Panel",
       "Iron Stone Bricks Microblock"},
      {"stone_tile", "mirrowen:stone_tile", &kCrackyListed, {"mirrowen_stonesquare.png"}, "stone_tile", F::absent,
       "Stonesquare Stairs", "Stonesquare Slab", "Stonesquare Panel", "Stonesquare Microblock"},
      {"split_stone_tile", "mirrowen:split_stone_tile", &kCracky,
       {"mirrowen_splitstonesquare_top.png", "mirrowen_splitstonesquare.png"}, "split_stone_tile", F::absent,
       "Split Stonesquare Stairs", "Split Stonesquare Slab", "Split Stonesquare Panel", "Split Stonesquare Microblock"},
      {"junglewood", "mirrowen:junglewood", &kWood, {"mirrowen_junglewood.png"}, "junglewood", F::absent,
       "Jungle Wood Stairs", "Jungle Wood Slab", "Jungle Wood Panel", "Jungle Wood Microblock"},
      {"circlestonebricks", "mirrowen:circlestonebricks", &kCrackyListed, {"mirrowen_circlestonebrick.png"},
       "circlestonebricks", F::absent, "Circle Stone Brick Stairs", "Circle Stone Brick Slab",
       "Cricle Stone Brick Panel", "Circle Stone Brick Microblock"},
      {"plankstone", "mirrowen:plankstone", &kCrackyListed, {"mirrowen_plankstone.png"}, "plankstone", F::absent,
       "Plankstone Stairs", "Plankstone Slab", "Plankstone Panel", "Plankstone Microblock"},
      {"ironstone", "mirrowen:ironstone", &kCrackyListed, {"mirrowen_ironstone.png"}, "ironstone", F::absent,
       "Iron Stone Stairs", "Iron Stone Slab", "Iron Stone Panel", "Iron Stone Microblock"},
  };
  return t;
}

}  // namespace

// Must run after the four single-family functions have been set on m.
void load_registration(Api& api, Mirrowen& m) {
  (void)api;
  // The lambda is stored inside m and keeps this address. The object has to stay where it is, and
  // a copy of it would still register through the original.
  Mirrowen* t = &m;
  m.register_stair_and_slab_and_panel_and_micro =
      [t](const Material& mat, const std::string& desc_stair, const std::string& desc_slab,
          const std::string& desc_panel, const std::string& desc_micro, const std::string& drop_subname,
          FacingMode mode) {
        // Stair recipes name slabs, panels and microblocks that are registered only by the calls
        // below; this works because recipes carry plain item names.
        t->register_stair(mat, desc_stair, drop_subname);
        // Only slabs take the facing mode; the other families always store a rotation.
        t->register_slab(mat, desc_slab, drop_subname, mode);
        t->register_panel(mat, desc_panel, drop_subname);
        t->register_micro(mat, desc_micro, drop_subname);
      };
  // Each row yields 13 stairs, 9 slabs, 3 panels and 2 microblocks, plus two nodes under the
  // stairs package's names: 29 in all, or 638 for the 22 rows.
  for (const MaterialRow& r : materials())
    m.register_stair_and_slab_and_panel_and_micro({"mirrowen", r.subname, r.recipeitem, *r.groups, r.images},
                                                  r.stair, r.slab, r.panel, r.micro, r.drop_subname, r.facing);
}

}  // namespace mirrowen
