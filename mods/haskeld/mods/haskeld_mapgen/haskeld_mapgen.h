#pragma once
// The linking-book set's generator aliases (loaded after the base content, so they hold).
namespace engine {
class Api;
}

namespace haskeld_mapgen {
void load(engine::Api& api);
}
