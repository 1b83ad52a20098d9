#pragma once
// JSON forms of registered content, for `quarnish dump`: every field a definition sets beyond
// the engine's defaults, with stable key names.
#include <nlohmann/json.hpp>

#include "engine/content/craft.h"
#include "engine/content/defs.h"
#include "engine/mapgen/mapgen.h"

namespace app {

nlohmann::ordered_json item_json(const engine::ItemDef& def);
nlohmann::ordered_json recipe_json(const engine::CraftDef& def);
nlohmann::ordered_json box_json(const engine::Box& b);
nlohmann::ordered_json nodebox_json(const engine::NodeBox& b);
// World-generation registrations, every field always present.
nlohmann::ordered_json noise_json(const engine::NoiseParams& np);
// duplicate_of: the index of the earlier equal record that the engine places instead (-1: none).
nlohmann::ordered_json ore_json(const engine::OreDef& def, int duplicate_of = -1);
nlohmann::ordered_json biome_json(const engine::BiomeDef& def);
nlohmann::ordered_json decoration_json(const engine::DecorationDef& def);

}  // namespace app
