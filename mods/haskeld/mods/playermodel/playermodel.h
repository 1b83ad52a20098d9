#pragma once
// The player-model package: a fresh model registry in `default` (created when missing), the
// default model "character.x", and every player animated each step from the keys held.

namespace engine {
class Api;
}

namespace playermodel {

void load(engine::Api& api);

}  // namespace playermodel
