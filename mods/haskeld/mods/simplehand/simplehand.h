#pragma once
// The hand package: registers the bare hand of players (the item ":").

namespace engine {
class Api;
}

namespace simplehand {

void load(engine::Api& api);

}  // namespace simplehand
