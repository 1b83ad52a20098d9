#include <gtest/gtest.h>

#include "engine/map/area_search.h"

namespace {

using namespace engine;

struct AreaWorld : ::testing::Test {
  Registry reg;
  Map map{reg};
  void SetUp() override {
    NodeDef a, b;
    a.groups = {{"soil", 1}};
    reg.register_node("t:a", a);
    reg.register_node("t:b", b);
    for (int x = -1; x <= 0; ++x)
      for (int y = -1; y <= 0; ++y)
        for (int z = -1; z <= 0; ++z) map.create_block({x, y, z});
  }
};

// Across block borders the lists keep the box order: x fastest, then y, then z; each filter gets
// its own list from the one pass, and parts that are not loaded are skipped.
TEST_F(AreaWorld, OnePassInBoxOrderAcrossBlocks) {
  const std::vector<Pos> as = {{3, -2, -1}, {-2, 1, -1}, {0, 0, 0}, {-1, 0, 0}, {2, -3, 2}};
  for (Pos p : as) map.set_node(p, "t:a");
  map.set_node({1, 1, 1}, "t:b");
  NodeFilter by_group({"group:soil"}), by_name({"t:b", "nobody:here"}), both({"t:a", "t:b"});
  auto got = find_nodes_in_area(map, {4, 2, 3}, {-3, -4, -2}, {&by_group, &by_name, &both});
  const std::vector<Pos> want_a = {{3, -2, -1}, {-2, 1, -1}, {-1, 0, 0}, {0, 0, 0}, {2, -3, 2}};
  EXPECT_EQ(got[0], want_a);
  EXPECT_EQ(got[1], (std::vector<Pos>{Pos{1, 1, 1}}));
  EXPECT_EQ(got[2].size(), 6u);
  EXPECT_EQ(got[2][4], (Pos{1, 1, 1}));
  // Only the part of the box that is loaded (blocks -1..0) is searched.
  map.set_node({15, 15, 15}, "t:a");
  EXPECT_EQ(find_nodes_in_area(map, {15, 15, 15}, {40, 40, 40}, by_group), (std::vector<Pos>{Pos{15, 15, 15}}));
  EXPECT_EQ(find_node_near(map, {1, 0, 0}, 3, by_group), (Pos{0, 0, 0}));
  EXPECT_FALSE(find_node_near(map, {10, 10, 10}, 3, by_group));
}

}  // namespace
