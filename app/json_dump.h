#pragma once
// JSON forms of registered content, for `quarnish dump`: every field a definition sets beyond
// the engine's defaults, with stable key names.
#include <nlohmann/json.hpp>

#include "engine/content/craft.h"
#include "engine/content/defs.h"

namespace app {

nlohmann::ordered_json item_json(const engine::ItemDef& def);
nlohmann::ordered_json recipe_json(const engine::CraftDef& def);
nlohmann::ordered_json box_json(const engine::Box& b);
nlohmann::ordered_json nodebox_json(const engine::NodeBox& b);

}  // namespace app
