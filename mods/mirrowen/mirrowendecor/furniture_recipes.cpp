// Recipes of the armchairs and the wall torch.
#include "engine/api/api.h"
#include "mods/mirrowen/mirrowen.h"
#include "mods/mirrowen/mirrowendecor/decor.h"

namespace mirrowen::decor {

using namespace engine;

// Loops over the same colour table as the armchair nodes, so each armchair has a recipe; the
// colour word must also name an item under "wool:".
void load_furniture_recipes(Api& api) {
  for (const ArmchairColour& c : kArmchairColours) {
    std::string wool = std::string("wool:") + c.word;
    CraftDef r;
    r.output = std::string("mirrowen:armchair_") + c.word + " 2";
    // Three rows of two cells, with the top right one empty: three wool and two planks give two
    // armchairs.
    r.recipe = {{wool, ""}, {"default:wood", "default:wood"}, {wool, wool}};
    api.register_craft(std::move(r));
  }
  CraftDef torch;
  torch.output = "mirrowen:torch_wall 10";
  torch.recipe = {{"default:coal_lump"}, {"default:steel_ingot"}};
  api.register_craft(std::move(torch));
}

}  // namespace mirrowen::decor
