#pragma once
// The farming package (a small stand-in): the crop items other packages name.

namespace engine {
class Api;
}

namespace farming {

void load(engine::Api& api);

}  // namespace farming
