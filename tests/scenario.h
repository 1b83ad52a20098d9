#pragma once
// Console-driven scenarios: a temporary world with a handful of test nodes and the operator's
// console over it, in-process. run() answers as the console would, parsed.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/console.h"
#include "tests/fixture.h"

namespace scenario {

// Test content, registered after loading: a hand digging crumbly, cracky, snappy and choppy
// nodes; "t:stone" (cracky 3), "t:dirt" (crumbly 3), "t:sand" (crumbly 3, falling_node),
// "t:grass" (snappy 3, not walkable, buildable_to), "t:torch" (dig_immediate 3, wallmounted,
// attached_node, not walkable), "t:box" (choppy 3, facedir, a chest-like "main" list of 8 and a
// "formspec" of "size[8,9]list[context;main;0,0;8,1;]"), "t:sign" (dig_immediate 2, wallmounted,
// attached_node, "formspec" "field[text;;${text}]", on_receive_fields writes "text"), "t:fuse"
// (starts a 2 s timer when built; turns into "t:stone" when it runs out).
void register_test_nodes(engine::Api& api);

struct Scenario {
  // `packages` are loaded first (none by default); mapgen "singlenode" keeps the world empty.
  explicit Scenario(std::vector<std::string> packages = {},
                    std::vector<std::pair<std::string, std::string>> settings = {});
  ~Scenario();

  nlohmann::json run(const std::string& line);
  // Shuts the world down (handlers, saving) and opens the same folder again, as a new process.
  void restart();
  // Runs each line and expects every answer to be {"ok":true,...}; returns the last answer.
  nlohmann::json ok(const std::vector<std::string>& lines);
  engine::Api& api() { return *world.api; }

  testing_world::TestWorld world;
  std::unique_ptr<app::Console> console;
};

}  // namespace scenario
