#pragma once
// The flower package: its global table `flowers` and its load function.
#include <functional>

namespace engine {
class Api;
}

namespace flowers {

struct Flowers {
  // Where the engine's "v6" generator places the six flowers.
  std::function<void()> register_v6_decorations;
};

void load(engine::Api& api);

// The scripts the start-up runs, in order (each in its own source file).
void load_mapgen(engine::Api& api, Flowers& f);  // flower decorations

}  // namespace flowers
