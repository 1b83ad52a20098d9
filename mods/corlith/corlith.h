#pragma once
// The fire package `corlith`: campfires (kindling, embers, burning; open and contained in a ring
// of cobble), charcoal and flint, the lighter, and a torch that may burn out to a stub.
//
// Besides its global table `corlith`, the package has two plain globals, kept in the table store
// under their own names: `burn` (lights pointed kindling, 1 in 5) and `finite_torches` (the flag
// as its configuration file assigned it).
#include <functional>
#include <optional>
#include <string>

#include "engine/content/defs.h"
#include "engine/core/assign.h"

namespace engine {
class Api;
}

namespace corlith {

inline constexpr double kEmbersTime = 180, kEmbersContainedTime = 190, kTorchTime = 960;

struct Corlith {
  std::string embers_formspec;
  // The burning form with the background image piece and the hotbar images; the arguments do
  // not change it.
  std::function<std::string(engine::Pos, double percent, double item_percent)> campfire;
  std::function<std::string(engine::Pos, double percent)> get_campfire_formspec;
  // The form the burning action writes.
  std::string burning_formspec;
};

// The global `burn`.
struct Burn {
  std::function<void(const engine::PointedThing&)> call;
};

// The global `finite_torches`: its assignment in config.txt, when there is one.
struct FiniteTorches {
  std::optional<engine::Assignment> value;
  // Torches burn out only when the flag is exactly the boolean true.
  bool burn_out() const {
    return value && value->type == engine::Assignment::Type::boolean && value->boolean;
  }
};

void load(engine::Api& api);

// Reads `path` and sets the global `finite_torches` from it (nothing else is taken); warnings go to
// the log. False, with the load error reported, when the file is missing or unreadable.
bool read_config(engine::Api& api, const std::string& path);

// The scripts of the start-up, in their order.
void load_functions(engine::Api& api, Corlith& c);
void load_actions(engine::Api& api, Corlith& c);
void load_blocks(engine::Api& api, Corlith& c);  // gravel, torch and stub, charcoal block, campfires
void register_campfire_blocks(engine::Api& api, Corlith& c);  // part of load_blocks
void load_craftitems(engine::Api& api, Corlith& c);
void load_recipes(engine::Api& api, Corlith& c);
void load_tools(engine::Api& api, Corlith& c);

}  // namespace corlith
