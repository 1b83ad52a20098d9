#pragma once
// The stub `pennrick`: its two calls do nothing, so that the survival inventory form stays the
// player's inventory form beside the armor.
#include <functional>
#include <string>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace pennrick {

struct Pennrick {
  std::function<void(engine::ObjectPtr player, const std::string& formspec)> set_inventory_formspec;
  std::function<void(engine::ObjectPtr player, const std::string& button, const std::string& label)> register_button;
};

void load(engine::Api& api);

}  // namespace pennrick
