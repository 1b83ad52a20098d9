#pragma once
// The stub `creative`: a form builder and a form handler that do nothing, for callers that
// expect the game's creative package.
#include <functional>

namespace engine {
class Api;
}

namespace creative {

struct Creative {
  std::function<void()> set_creative_formspec;  // any arguments: nothing happens
};

void load(engine::Api& api);

}  // namespace creative
