// Start-up of the survival package. Recipes come first; they may name items registered later.
#include "mods/survival-master/survival.h"

namespace survival {

void load(engine::Api& api) {
  load_recipes(api);
  load_blocks(api);
  load_tools(api);
  load_foods(api);
  load_actions(api);
  load_craftitems(api);
  load_ore(api);
}

}  // namespace survival
