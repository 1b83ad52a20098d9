#pragma once
// The farming package: its table `farming` with the edition it stands for and the seed
// placement other packages' crop items call.
#include <functional>
#include <optional>
#include <string>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace farming {

struct Farming {
  // Which farming edition this is; from the engine setting `farming_edition` (empty by default).
  std::string edition;
  // Plants `plant` (aliases resolved) on the pointed soil block when the cell above it is air;
  // takes one item unless in creative mode. Returns the stack left.
  std::function<std::optional<engine::ItemStack>(engine::ItemStack stack, engine::ObjectPtr placer,
                                                 const engine::PointedThing& pointed, const std::string& plant)>
      place_seed;
};

void load(engine::Api& api);

}  // namespace farming
