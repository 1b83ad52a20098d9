#include "engine/mapgen/liquids.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/map/map.h"
#include "engine/mapgen/tests/test_content.h"

using namespace engine;

namespace {

// A stone floor at y = 0 under open air, x and z from 0 to 20.
VoxelBuffer floor_buffer(const svc_test::Content& c) {
  VoxelBuffer vm(IndexArea({0, 0, 0}, {20, 6, 20}), CONTENT_AIR);
  for (int z = 0; z <= 20; ++z)
    for (int x = 0; x <= 20; ++x) vm.set_node({x, 0, z}, Node(c.stone));
  return vm;
}

// Level of the flowing liquid at p, -1 for none, 8 for a source.
int level_at(const VoxelBuffer& vm, const svc_test::Content& c, Pos p) {
  Node n = vm.get_node(p);
  if (n.content == c.water_src || n.content == c.river_src || n.content == c.short_src || n.content == c.lava_src)
    return 8;
  // The mask drops the falling flag that shares param2 with the level. Level 0 is still liquid,
  // which is why absence needs -1.
  if (n.content == c.water_flow || n.content == c.river_flow || n.content == c.short_flow || n.content == c.lava_flow)
    return n.param2 & LIQUID_LEVEL_MASK;
  return -1;
}

TEST(Liquids, FlowReachesExactlyTheLiquidsRange) {
  svc_test::Content c;
  struct Case {
    content_t src;
    int range;
  } cases[] = {{c.water_src, 8}, {c.river_src, 2}, {c.short_src, 1}};
  for (const auto& k : cases) {
    VoxelBuffer vm = floor_buffer(c);
    vm.set_node({10, 1, 10}, Node(k.src));
    update_liquids(vm, c.reg);
    for (int z = 0; z <= 20; ++z)
      for (int x = 0; x <= 20; ++x) {
        int d = std::abs(x - 10) + std::abs(z - 10);
        // Flow goes sideways but not diagonally, so distance is counted along the axes. Water with
        // range 8 ends at level 0 eight nodes out, while the river with range 2 gives 7, 6 and
        // then nothing.
        int want = d == 0 ? 8 : d <= k.range ? 8 - d : -1;
        ASSERT_EQ(level_at(vm, c, {x, 1, z}), want) << "range " << k.range << " at " << x << "," << z;
        ASSERT_EQ(level_at(vm, c, {x, 2, z}), -1);
      }
  }
}

TEST(Liquids, OnlyRenewableLiquidsFillAGapBetweenTwoSources) {
  svc_test::Content c;
  for (content_t src : {c.water_src, c.river_src}) {
    VoxelBuffer vm = floor_buffer(c);
    vm.set_node({5, 1, 5}, Node(src));
    vm.set_node({7, 1, 5}, Node(src));
    update_liquids(vm, c.reg);
    // Between two water sources the gap becomes a source itself; river water stays flowing at 8 -
    // 1 = 7.
    EXPECT_EQ(level_at(vm, c, {6, 1, 5}), src == c.water_src ? 8 : 7);
  }
}

TEST(Liquids, FallingLiquidSpreadsAgainWhereItLands) {
  svc_test::Content c;
  VoxelBuffer vm = floor_buffer(c);
  vm.set_node({5, 3, 5}, Node(c.stone));  // a ledge with a river source on it
  vm.set_node({5, 4, 5}, Node(c.river_src));
  update_liquids(vm, c.reg);
  // Compared unmasked, so this also shows that the node beside the source is not marked as
  // falling.
  EXPECT_EQ(vm.get_node({4, 4, 5}).param2, 7);
  EXPECT_EQ(level_at(vm, c, {3, 4, 5}), -1);  // what can fall does not spread
  for (int y = 1; y <= 3; ++y) EXPECT_EQ(vm.get_node({4, y, 5}).param2, 7 | LIQUID_FLOW_DOWN) << y;
  // The fall lands at x = 4 with level 7 and spreads anew from there, one node further at level 6,
  // where the river's range ends.
  EXPECT_EQ(level_at(vm, c, {3, 1, 5}), 6);
  EXPECT_EQ(level_at(vm, c, {2, 1, 5}), -1);
}

TEST(Liquids, BufferPassReportsWhatFlowsOutOfTheBox) {
  svc_test::Content c;
  VoxelBuffer vm = floor_buffer(c);
  vm.set_node({2, 1, 10}, Node(c.water_src));
  std::vector<Pos> unsettled;
  // The box starts at x = 2, right at the source, so the flow towards x = 1 may only be reported
  // and not written.
  update_liquids(vm, c.reg, {2, 0, 0}, {20, 6, 20}, &unsettled);
  EXPECT_EQ(level_at(vm, c, {3, 1, 10}), 7);
  EXPECT_EQ(level_at(vm, c, {1, 1, 10}), -1);  // outside the box: untouched
  EXPECT_TRUE(std::find(unsettled.begin(), unsettled.end(), Pos{1, 1, 10}) != unsettled.end());
}

class LiquidRuntime : public ::testing::Test {
 protected:
  svc_test::Content c;
  Map map{c.reg};
  void SetUp() override {
    for (int z = 0; z < 2; ++z)
      for (int x = 0; x < 2; ++x) map.create_block({x, 0, z});
    VoxelBuffer vm(IndexArea({0, 0, 0}, {31, 0, 31}), c.stone);
    vm.write_to_map(map);
  }
  // Puts the map's node into a buffer of one node so that level_at serves both kinds of test.
  int level(Pos p) {
    VoxelBuffer one(IndexArea(p, p));
    one.set_node(p, map.get_node(p));
    return level_at(one, c, p);
  }
  void settle(LiquidFlow& flow) {
    // The cap turns a flow that never rests into a failure instead of a hang.
    for (int i = 0; i < 200 && flow.pending() > 0; ++i) flow.step();
    ASSERT_EQ(flow.pending(), 0u);
  }
};

TEST_F(LiquidRuntime, FlowsToTheSameRestAsTheBufferPassAndDriesUp) {
  LiquidFlow flow(map);
  map.set_node({10, 1, 10}, Node(c.water_src));
  map.set_node({12, 1, 10}, Node(c.water_src));
  settle(flow);
  VoxelBuffer vm;
  vm.read_from_map(map, {0, 0, 0}, {31, 15, 31});
  // A return of 0 means the buffer pass found nothing to change.
  EXPECT_EQ(update_liquids(vm, c.reg), 0);  // already at rest
  EXPECT_EQ(level({11, 1, 10}), 8);         // renewed
  EXPECT_EQ(level({10, 1, 18}), 0);

  map.set_node({10, 1, 10}, Node(CONTENT_AIR));
  // This node was renewed into a source, so it must go as well or it would keep feeding the flow.
  map.set_node({11, 1, 10}, Node(CONTENT_AIR));
  map.set_node({12, 1, 10}, Node(CONTENT_AIR));
  settle(flow);
  for (int z = 0; z < 32; ++z)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(level({x, 1, z}), -1) << x << "," << z;
}

// Generation hands the runtime flow the cells where a liquid may still move, hundreds per chunk:
// they wait once each in a compact list, and the flow goes on from them as from a change.
TEST_F(LiquidRuntime, CellsHandedOnByGenerationWaitOnceEachAndFlow) {
  LiquidFlow flow(map);
  map.set_node_raw({10, 1, 10}, Node(c.water_src));  // as a stored chunk holds it: no change reported
  for (int i = 0; i < 10000; ++i) flow.look_at({11, 1, 10});
  EXPECT_LT(flow.pending(), 4100u);
  settle(flow);
  EXPECT_EQ(level({11, 1, 10}), 7);
  EXPECT_EQ(level({14, 1, 10}), 4);  // and on from there
}

// What waits stays bounded whatever the box: past the limit, cells are left as generated, said
// once, and taken again once the flow has room.
TEST_F(LiquidRuntime, CellsHandedOnPastTheLimitAreLeftAndSaidOnce) {
  LiquidFlow flow(map);
  LogCapture log(LogLevel::warning);
  const int n = (int)LiquidFlow::kMaxWaiting + 20000;
  for (int i = 0; i < n; ++i) flow.look_at({i % 1000, 100 + i / 1000 % 1000, i / 1000000});
  EXPECT_LE(flow.pending(), LiquidFlow::kMaxWaiting + 4096);
  EXPECT_GE(flow.pending(), LiquidFlow::kMaxWaiting);
  EXPECT_EQ(log.at(LogLevel::warning).size(), 1u);
  for (int i = 0; i < 100 && flow.pending() > LiquidFlow::kMaxWaiting / 4; ++i) flow.step(100000);
  flow.look_at({5, 1, 5});
  EXPECT_EQ(log.at(LogLevel::warning).size(), 1u);
}

TEST_F(LiquidRuntime, ANodePlacedIntoTheFlowStaysAndTheFlowGoesRoundIt) {
  LiquidFlow flow(map);
  map.set_node({10, 1, 10}, Node(c.water_src));
  settle(flow);
  ASSERT_EQ(level({12, 1, 10}), 6);
  map.set_node({11, 1, 10}, Node(c.stone));
  settle(flow);
  EXPECT_EQ(map.get_node({11, 1, 10}).content, c.stone);
  // The way round is four steps, through (10, 11), (11, 11) and (12, 11) in x and z, so 8 - 4 = 4
  // instead of 6.
  EXPECT_EQ(level({12, 1, 10}), 4);  // reached round the stone now
}

TEST_F(LiquidRuntime, ViscositySlowsTheFlow) {
  LiquidFlow flow(map);
  map.set_node({5, 1, 5}, Node(c.water_src));
  map.set_node({5, 1, 25}, Node(c.lava_src));
  // Seven steps carry water seven nodes, down to level 1, but lava only one. The sources are 20
  // apart, so the two flows do not meet.
  for (int i = 0; i < 7; ++i) flow.step();
  EXPECT_EQ(level({12, 1, 5}), 1);
  EXPECT_EQ(level({13, 1, 5}), -1);
  EXPECT_EQ(level({6, 1, 25}), 7);
  EXPECT_EQ(level({7, 1, 25}), -1);
}

}  // namespace
