// Start-up of the thirst stand-in: the table with `drink` and the canteen tool.
#include <algorithm>

#include "engine/api/api.h"
#include "engine/entities/object.h"
#include "games/quarnish/mods/thirsty/thirsty.h"

namespace thirsty {

void load(engine::Api& api) {
  Thirsty& t = api.tables().create<Thirsty>("thirsty");
  t.drink = [&t](engine::ObjectPtr player, double amount, double max) {
    std::string name = engine::player_name_of(player);
    if (name.empty()) return;
    double& level = t.level[name];
    level = std::clamp(level + amount, 0.0, std::max(0.0, max));
  };

  // A canteen is worn as it is filled: its wear is the package's own business.
  engine::ItemDef canteen;
  canteen.description = "Steel Canteen";
  canteen.inventory_image = "thirsty_steel_canteen.png";
  canteen.stack_max = 1;
  api.register_tool("thirsty:steel_canteen", std::move(canteen));
}

}  // namespace thirsty
