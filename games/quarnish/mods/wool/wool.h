#pragma once
// The wool package: one full block per colour, each in group `wool` (bed and furniture recipes
// ask for the group or for a colour by name).

namespace engine {
class Api;
}

namespace wool {

void load(engine::Api& api);

}  // namespace wool
