#pragma once
// The operator's console over a temporary world of the given packages, nothing registered beside
// them (so the hand is the packages' own).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/console.h"
#include "engine/core/log.h"
#include "tests/fixture.h"

namespace armor_testing {

// The console over a world of the given packages (and nothing registered beside them).
struct ConsoleWorld {
  testing_world::TestWorld world;
  app::Console console{*world.api};
  explicit ConsoleWorld(std::vector<std::string> packages,
                        std::vector<std::pair<std::string, std::string>> settings = {})
      : world((engine::log().set_quiet(true), std::move(packages)), std::move(settings), "singlenode") {}
  nlohmann::json run(const std::string& line) {
    return nlohmann::json::parse(app::answer_text(console.execute(line)));
  }
  void ok(const std::vector<std::string>& lines) {
    for (const auto& l : lines) EXPECT_EQ(run(l)["ok"], true) << l;
  }
};

}  // namespace armor_testing
