#pragma once
// Inside the valley's block registration: the pieces its block tables share.
#include <string>
#include <vector>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace tlm {

// The base package's sound sets (a partial set's entries win); none without the base table.
enum class Sound { none, dirt, wood, leaves, stone, glass };
engine::SoundSet sounds(engine::Api& api, Sound s, const engine::SoundSet& partial = {});

// A full ground-content cube with the given images (one, or top, bottom and sides), groups and
// sounds; what a block alone has is set on the result.
engine::NodeDef cube(std::string description, std::vector<engine::Tile> tiles, engine::Groups groups,
                     engine::SoundSet sounds);

// A crossed-image plant that light passes through and that is walked through.
engine::NodeDef plant(std::string description, const std::string& image, engine::Groups groups,
                      engine::SoundSet sounds, engine::Box selection);

// A block drawn as the fixed boxes given, that light passes through.
engine::NodeDef boxes(std::string description, std::vector<engine::Tile> tiles, engine::Groups groups,
                      engine::SoundSet sounds, std::vector<engine::Box> shape);

// The valley's blocks, in the order they are registered.
void load_soils(engine::Api& api, struct Tlm& t);    // silt, red clay, the soil families and their actions
void load_species(engine::Api& api, struct Tlm& t);  // trees, plants, mushrooms, cave blocks, tinted leaves

}  // namespace tlm
