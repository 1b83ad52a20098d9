#pragma once
// The vessel package: its global table `vessels` and its load function.
#include <string>

namespace engine {
class Api;
}

namespace vessels {

struct Vessels {
  // The shelf's form, built once while loading from the base package's form pieces.
  std::string shelf_formspec;
};

void load(engine::Api& api);

}  // namespace vessels
