// Stairs and slabs: a stair is a half block with a step on its back half, facing the way it was
// placed; a slab is the lower half of a block.
#include "games/quarnish/mods/stairs/stairs.h"

#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace stairs {

using namespace engine;

namespace {

// Both shapes come through here and differ only in name, description and boxes. `boxes` is taken
// by value so that it can be moved into the definition.
void register_shape(Api& api, const std::string& name, const std::string& description, const Groups& groups,
                    const std::vector<Tile>& images, const SoundSet& sounds, std::vector<Box> boxes) {
  NodeDef def;
  def.description = description;
  def.drawtype = DrawType::nodebox;
  def.tiles = images;
  def.groups = groups;
  def.sounds = sounds;
  def.paramtype = ParamType::light;
  // The facing is kept in the node's `param2`, so one definition serves each direction a stair can
  // be turned.
  def.paramtype2 = ParamType2::facedir;
  def.set_ground_content(false);
  def.node_box = NodeBox::fixed_box(std::move(boxes));
  api.register_node(name, std::move(def));
}

// The nodes are registered in every case; `item` decides only whether recipes follow.
void register_stair_and_slab(Api& api, const std::string& subname, const std::string& item, const Groups& groups,
                             const std::vector<Tile>& images, const std::string& stair_description,
                             const std::string& slab_description, const SoundSet& sounds) {
  std::string stair = "stairs:stair_" + subname, slab = "stairs:slab_" + subname;
  // The first box is the lower half, y -0.5 to 0. The second is the step, y 0 to 0.5 over the back
  // half, z 0 to 0.5. Together they fill three quarters of the block.
  register_shape(api, stair, stair_description, groups, images, sounds,
                 {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}, {-0.5, 0, 0, 0.5, 0.5, 0.5}});
  register_shape(api, slab, slab_description, groups, images, sounds, {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}});
  // Without an ingredient there is nothing to craft from, so the shapes exist but have no recipe.
  if (item.empty()) return;
  // The same staircase pattern leaning left and right, registered as two recipes so that either
  // way round works in the grid. Each uses 1 + 2 + 3 = 6 items and gives 6 stairs.
  for (auto rows : {std::vector<std::vector<std::string>>{{item, "", ""}, {item, item, ""}, {item, item, item}},
                    std::vector<std::vector<std::string>>{{"", "", item}, {"", item, item}, {item, item, item}}}) {
    CraftDef c;
    c.output = stair + " 6";
    c.recipe = std::move(rows);
    api.register_craft(std::move(c));
  }
  CraftDef c;
  c.output = slab + " 6";
  // One row of 3 items gives 6 slabs, matching a slab's half height.
  c.recipe = {{item, item, item}};
  api.register_craft(std::move(c));
}

}  // namespace

void load(Api& api) {
  Stairs& s = api.tables().create<Stairs>("stairs");
  Api* a = &api;
  // Set before the default package is looked up, so other packages can register their own stairs
  // even when the base ones are skipped. The captured api must outlive the table.
  s.register_stair_and_slab = [a](const std::string& subname, const std::string& item, const Groups& groups,
                                  const std::vector<Tile>& images, const std::string& stair_description,
                                  const std::string& slab_description, const SoundSet& sounds) {
    register_stair_and_slab(*a, subname, item, groups, images, stair_description, slab_description, sounds);
  };

  const default_::Default* d = api.tables().find<default_::Default>("default");
  if (!d) return;  // the base package is a dependency; without its table there are no base stairs
  struct Base {
    const char* subname;
    const char* item;
    Groups groups;
    const char* image;
    const char* stair;
    const char* slab;
    bool wood;
  };
  // Static, so the rows are built once and shared by later loads; they must hold nothing tied to
  // one api.
  static const Base base[] = {
      {"wood", "default:wood", {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}}, "default_wood.png",
       "Wooden Stair", "Wooden Slab", true},
      {"stone", "default:stone", {{"cracky", 3}}, "default_stone.png", "Stone Stair", "Stone Slab", false},
      {"cobble", "default:cobble", {{"cracky", 3}}, "default_cobble.png", "Cobblestone Stair", "Cobblestone Slab", false},
  };
  // Goes through the table's own function, so base blocks and those of other packages take the
  // same path. `wood` selects only the sound set.
  for (const Base& b : base)
    s.register_stair_and_slab(b.subname, b.item, b.groups, {Tile(b.image)}, b.stair, b.slab,
                              b.wood ? d->node_sound_wood_defaults({}) : d->node_sound_stone_defaults({}));
}

}  // namespace stairs
