#pragma once
// The stairs package: its table `stairs` with the registrar of a stair and a slab per block.
#include <functional>
#include <string>
#include <vector>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace stairs {

struct Stairs {
  // Registers `stairs:stair_<subname>` and `stairs:slab_<subname>` with their recipes (none when
  // `recipeitem` is empty).
  std::function<void(const std::string& subname, const std::string& recipeitem, const engine::Groups& groups,
                     const std::vector<engine::Tile>& images, const std::string& stair_description,
                     const std::string& slab_description, const engine::SoundSet& sounds)>
      register_stair_and_slab;
};

void load(engine::Api& api);

}  // namespace stairs
