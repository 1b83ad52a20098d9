#pragma once
// Soil and the hoes that make it: `farming:soil` (tilled dirt), `farming:soil_wet` (soil near
// water, where crops grow), the wooden and stone hoes, and the action that wets and dries soil.

namespace engine {
class Api;
}

namespace farming {

void register_soil(engine::Api& api);

}  // namespace farming
