/*
 * Registers the wheat seed and the wheat as plain craft items; the seed is marked by its `seed`
 * group, and neither definition sets a placement handler of its own.
 */
#include "games/quarnish/mods/farming/wheat.h"

#include "engine/api/api.h"

namespace farming {

void register_wheat(engine::Api& api) {
  engine::ItemDef seed;
  seed.description = "Wheat Seed";
  seed.inventory_image = "farming_wheat_seed.png";
  seed.groups = {{"seed", 1}};
  api.register_craftitem("farming:seed_wheat", std::move(seed));

  engine::ItemDef wheat;
  wheat.description = "Wheat";
  wheat.inventory_image = "farming_wheat.png";
  api.register_craftitem("farming:wheat", std::move(wheat));
}

}  // namespace farming
