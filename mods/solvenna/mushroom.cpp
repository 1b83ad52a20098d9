// The mushroom crop, the edible mushroom and the mushroom soups.
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/crops.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

// Registers the crop first, then the mushroom node its drops refer to, then aliases, soups and
// recipes.
void load_mushroom(Api& api, Solvenna&) {
  // One item in three roles: it is in every drop list of the crop, it is handed to the crop as its
  // own item, and it is what the edible mushroom drops.
  const char* S = "solvenna:mushroom_craftingitem";
  register_crop(api, Crop{"mushroom", "solvenna:mushroom_", "solvenna_mushroom_garden_", "solvenna:mushroom_garden_", 4,
                          false, 5, 30, 2,
                          {{{S, 0}, {"solvenna:mushroom_plant", 14}},
                           {{S, 0}, {"solvenna:mushroom_plant", 7}},
                           {{S, 0}, {"solvenna:mushroom_plant 3", 3}},
                           {{S, 0}, {"solvenna:mushroom_plant 3", 0}, {"solvenna:mushroom_plant 3", 7}}},
                          S, "Mushroom Spores", "mushroom_spores.png", false, 0});

  NodeDef m = plant("Mushroom (edible)", "mushroom.png");
  m.selection_box = NodeBox::fixed_box({{-0.2, -0.5, -0.2, 0.2, 0, 0.2}});
  m.sunlight_propagates = true;
  m.walkable = false;
  m.groups = {{"snappy", 2}, {"dig_immediate", 3}, {"flammable", 2}};
  m.sounds = sounds(api, Snd::plain);
  m.on_use = api.world().eat_callback(1);
  // Digging a placed mushroom gives spores, not the mushroom back. The mushroom item itself comes
  // from the crop's drops.
  m.drop = Drops::of(S);
  api.register_node("solvenna:mushroom_plant", std::move(m));

  // Maps the garden names to the crop nodes of the same number, so solvenna:mushroom_garden_2
  // leads to solvenna:mushroom_2. The upper bound follows the 4 in the crop row.
  for (int n = 1; n <= 4; ++n)
    api.register_alias("solvenna:mushroom_garden_" + std::to_string(n), "solvenna:mushroom_" + std::to_string(n));
  // Numbers 7 and 8 lead to the last two stages, 3 and 4.
  api.register_alias("solvenna:mushroom_7", "solvenna:mushroom_3");
  api.register_alias("solvenna:mushroom_8", "solvenna:mushroom_4");

  ItemDef soup = craftitem("Mushroom Soup", "mushroom_soup.png");
  // Eating restores 2 here and 3 for the cooked soup. The bowl is named as what is left over, so
  // it is not used up with the soup.
  soup.on_use = api.world().eat_callback(2, "solvenna:bowl");
  api.register_craftitem("solvenna:mushroom_soup", std::move(soup));
  ItemDef cooked = craftitem("Mushroom Soup Cooked", "mushroom_soup_cooked.png");
  cooked.on_use = api.world().eat_callback(3, "solvenna:bowl");
  api.register_craftitem("solvenna:mushroom_soup_cooked", std::move(cooked));
  const std::string M = "solvenna:mushroom_plant";
  // Two mushrooms above a bowl, all in the left column.
  shaped(api, "solvenna:mushroom_soup", {{M, ""}, {M, ""}, {"solvenna:bowl", ""}});
  cooking(api, "solvenna:mushroom_soup_cooked", "solvenna:mushroom_soup", 10);
}

}  // namespace solvenna
