/*
 * Gives each test its own loaded world, with shortcuts to the registry, the map and the package's
 * table, and helpers to place blocks and read them back.
 */
#pragma once
// A world with the base package loaded and one all-air block at the origin to act in.
#include <gtest/gtest.h>

#include <memory>

#include "engine/players/player.h"
#include "games/quarnish/mods/default/default.h"
#include "tests/fixture.h"

class BaseWorld : public ::testing::Test {
 protected:
  // Must stay the first member: the references below are bound from it in declaration order.
  testing_world::TestWorld world{{"default"}};
  engine::Api& api = *world;
  engine::Map& map = api.map();
  default_::Default& table = *api.tables().find<default_::Default>("default");

  void SetUp() override { map.create_block({0, 0, 0}); }

  // An unknown name fails the test but still yields an empty definition, so the test can run on.
  const engine::NodeDef& def(std::string_view name) {
    const engine::NodeDef* d = api.registry().find_node(name);
    EXPECT_NE(d, nullptr) << name;
    static const engine::NodeDef none;
    return d ? *d : none;
  }
  engine::PlayerPtr player(const std::string& name) { return std::make_shared<engine::Player>(name, &api.registry()); }
  // A failed ASSERT here leaves only this helper; the calling test continues.
  void set(engine::Pos p, std::string_view name, uint8_t param2 = 0) { ASSERT_TRUE(map.set_node(p, name, param2)); }
  std::string name_at(engine::Pos p) { return api.registry().node_name(map.get_node(p).content); }
  engine::NodeMeta& meta(engine::Pos p) { return *map.get_meta(p); }
};
