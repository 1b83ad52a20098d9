// Start-up of the farming stand-in: wheat, its seed and cotton.
#include "engine/api/api.h"
#include "games/quarnish/mods/farming/farming.h"
#include "games/quarnish/mods/farming/wheat.h"

namespace farming {

void load(engine::Api& api) {
  register_wheat(api);
  engine::ItemDef cotton;
  cotton.description = "Cotton";
  cotton.inventory_image = "farming_cotton.png";
  api.register_craftitem("farming:cotton", std::move(cotton));
}

}  // namespace farming
