#pragma once
// A world with the biome pack and what it loads with, and an all-air area at the origin.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/random.h"
#include "engine/players/player.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/solvenna/solvenna.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

namespace pack_test {

inline const std::vector<std::string> kPackages = {"default", "stairs", "flowers", "bucket",
                                                   "farming", "dye",    "solvenna"};

class PackWorld : public ::testing::Test {
 protected:
  explicit PackWorld(std::vector<std::pair<std::string, std::string>> settings = {})
      : world(kPackages, std::move(settings), "singlenode") {}
  testing_world::TestWorld world;
  engine::Api& api = *world;
  engine::Map& map = api.map();

  void SetUp() override { testing_world::load_area(api, {0, 0, 0}); }

  const engine::NodeDef& def(std::string_view name) {
    const engine::NodeDef* d = api.registry().find_node(name);
    EXPECT_NE(d, nullptr) << name;
    static const engine::NodeDef none;
    return d ? *d : none;
  }
  void set(engine::Pos p, std::string_view name, uint8_t param2 = 0) {
    ASSERT_TRUE(map.set_node(p, name, param2)) << name;
  }
  std::string at(engine::Pos p) { return testing_world::name_at(api, p); }
  engine::PlayerPtr join(const std::string& name = "ann") { return api.players().join(name); }
  // Uses the item in the player's hand on the node at p, as a left click does.
  engine::ItemStack use(const engine::PlayerPtr& pl, const engine::ItemStack& item, engine::Pos p) {
    pl->set_wielded_item(item);
    api.world().player_use(pl, p);
    return pl->wielded_item();
  }
  // Scripts the shared random source for the scope of the test.
  void script(std::vector<double> values) {
    scoped_.reset();  // the old scope restores the clock source when it ends: end it first
    scoped_ = std::make_unique<engine::ScopedRandom>(std::make_unique<engine::ScriptedRandom>(std::move(values)));
  }
  std::unique_ptr<engine::ScopedRandom> scoped_;
};

}  // namespace pack_test
