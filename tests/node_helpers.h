#pragma once
// Small helpers for tests that call node and item callbacks directly on a TestWorld's map.
#include <memory>
#include <string>
#include <vector>

#include "engine/api/api.h"
#include "engine/map/mapblock.h"
#include "engine/players/player.h"

namespace testing_world {

// Registers `name` unless something registered it already (a base block the test stands in for).
inline void ensure_node(engine::Api& api, const std::string& name, engine::NodeDef def = {}) {
  if (!api.registry().find_node(name)) api.register_node(name, std::move(def));
}

// Makes the blocks around `center` (a cube of 3^3 map blocks) loaded and all air.
inline void load_area(engine::Api& api, engine::Pos center = {0, 0, 0}) {
  engine::Pos b = engine::block_of(center);
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 1; ++z) api.map().create_block(b + engine::Pos{x, y, z});
}

inline engine::PlayerPtr make_player(engine::Api& api, const std::string& name, double yaw = 0) {
  auto p = std::make_shared<engine::Player>(name, &api.registry());
  p->yaw = yaw;
  return p;
}

// The recipes whose output or listed items belong to a namespace ("doors:"), in registration order.
inline std::vector<engine::CraftDef> recipes_of(engine::Api& api, const std::string& prefix) {
  std::vector<engine::CraftDef> out;
  auto ours = [&](const std::string& s) { return s.rfind(prefix, 0) == 0; };
  for (const engine::CraftDef& c : api.craft().all()) {
    bool mine = ours(c.output);
    for (const auto& item : c.items) mine = mine || ours(item);
    if (mine) out.push_back(c);
  }
  return out;
}

inline std::string name_at(engine::Api& api, engine::Pos p) {
  return api.registry().node_name(api.map().get_node(p).content);
}

}  // namespace testing_world
