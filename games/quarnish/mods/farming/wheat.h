#pragma once
// Wheat and its seed, `farming:wheat` and `farming:seed_wheat`.

namespace engine {
class Api;
}

namespace farming {

void register_wheat(engine::Api& api);

}  // namespace farming
