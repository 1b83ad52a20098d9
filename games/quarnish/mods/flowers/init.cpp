// Start-up of the flower package: the table `flowers`, the six flowers and two mushrooms, then
// the terrain script.
#include "games/quarnish/mods/flowers/flowers.h"

#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace flowers {

namespace {

// `name` forms both the node name and the image: `rose` becomes `flowers:rose` with
// `flowers_rose.png`. The six flora names are listed again in `kFlowers` in mapgen.cpp, so a
// rename must be made in both places.
struct PlantRow {
  const char* name;
  const char* description;
  bool flora;  // flowers spread; mushrooms do not
};
constexpr PlantRow kPlants[] = {
    {"rose", "Red Rose", true},
    {"tulip", "Orange Tulip", true},
    {"dandelion_yellow", "Yellow Dandelion", true},
    {"geranium", "Blue Geranium", true},
    {"viola", "Viola", true},
    {"dandelion_white", "White Dandelion", true},
    {"mushroom_fertile_red", "Red Mushroom Spores", false},
    {"mushroom_fertile_brown", "Brown Mushroom Spores", false},
};

}  // namespace

void load(engine::Api& api) {
  Flowers& f = api.tables().create<Flowers>("flowers");
  // May be null; the plants are then registered without sounds.
  const default_::Default* base = api.tables().find<default_::Default>("default");
  for (const PlantRow& p : kPlants) {
    engine::NodeDef d;
    const std::string image = std::string("flowers_") + p.name + ".png";
    d.description = p.description;
    d.drawtype = engine::DrawType::plantlike;
    d.tiles = {image};
    d.inventory_image = d.wield_image = image;
    d.paramtype = engine::ParamType::light;
    d.sunlight_propagates = true;
    d.walkable = false;
    d.buildable_to = true;
    d.groups = {{"snappy", 3}, {"flammable", 2}, {"attached_node", 1}};
    // Mushrooms keep just the three groups above, so code that looks for `flora` or `flower`
    // passes them by.
    if (p.flora) {
      d.groups["flower"] = 1;
      d.groups["flora"] = 1;
    }
    // Narrower than the block, 0.3 wide and 0.7 high from the floor, so the space around the plant
    // can be pointed through.
    d.selection_box = engine::NodeBox::fixed_box({{-0.15, -0.5, -0.15, 0.15, 0.2, 0.15}});
    if (base && base->node_sound_leaves_defaults) d.sounds = base->node_sound_leaves_defaults({});
    api.register_node(std::string("flowers:") + p.name, std::move(d));
  }
  // Comes after the loop because the decorations refer to the nodes by name, and it fills in the
  // table entry created at the top.
  load_mapgen(api, f);
}

}  // namespace flowers
