// The base liquids and light sources as the engine's light and liquid services treat them.
#include <gtest/gtest.h>

#include "engine/mapgen/light.h"
#include "engine/mapgen/liquids.h"
#include "games/quarnish/mods/default/tests/base_world.h"

using engine::Node;
using engine::Pos;

namespace {

// Fixture for the liquid and light cases: it adds lookups by block name and a small buffer world
// to the live map inherited from BaseWorld.
class BaseLiquids : public BaseWorld {
 protected:
  engine::content_t id(std::string_view name) { return *api.registry().content_id(name); }
  // A stone floor at y = 0 under air, 16 x 16.
  engine::VoxelBuffer floor() {
    engine::VoxelBuffer vm(engine::IndexArea({0, 0, 0}, {15, 3, 15}), engine::CONTENT_AIR);
    for (int z = 0; z < 16; ++z)
      for (int x = 0; x < 16; ++x) vm.set_node({x, 0, z}, Node(id("default:stone")));
    return vm;
  }
  std::string at(const engine::VoxelBuffer& vm, Pos p) { return api.registry().node_name(vm.get_node(p).content); }
};

// A flow level is lost for each step along an axis, so reach is counted as steps in x plus steps
// in z. From the source at (8,1,8), (10,1,8) and (9,1,9) are two steps away and get wet, while
// (10,1,9) is three away and stays dry.
TEST_F(BaseLiquids, RiverWaterReachesTwoBlocksAndNeverRenews) {
  engine::VoxelBuffer vm = floor();
  vm.set_node({8, 1, 8}, Node(id("default:river_water_source")));
  engine::update_liquids(vm, api.registry());
  EXPECT_EQ(at(vm, {10, 1, 8}), "default:river_water_flowing");
  EXPECT_EQ(at(vm, {11, 1, 8}), "air");
  EXPECT_EQ(at(vm, {9, 1, 9}), "default:river_water_flowing");
  EXPECT_EQ(at(vm, {10, 1, 9}), "air");

  // Both liquids get the same layout, sources at x = 4 and x = 6 with one empty cell between.
  // Plain water turns that cell into a new source, river water only flows into it.
  for (const char* liquid : {"default:river_water", "default:water"}) {
    engine::VoxelBuffer gap = floor();
    gap.set_node({4, 1, 4}, Node(id(std::string(liquid) + "_source")));
    gap.set_node({6, 1, 4}, Node(id(std::string(liquid) + "_source")));
    engine::update_liquids(gap, api.registry());
    EXPECT_EQ(at(gap, {5, 1, 4}), std::string(liquid) + (std::string(liquid) == "default:water" ? "_source" : "_flowing"));
  }
}

TEST_F(BaseLiquids, ABlockPlacedIntoRiverWaterCutsTheFlowBehindIt) {
  engine::LiquidFlow flow(map);
  engine::VoxelBuffer vm = floor();
  vm.write_to_map(map);
  set({8, 1, 8}, "default:river_water_source");
  for (int i = 0; i < 10; ++i) flow.step();
  EXPECT_EQ(name_at({10, 1, 8}), "default:river_water_flowing");
  // The cobble below is set straight into the map, so the right of a player to build into flowing
  // water is checked here by the flag alone.
  EXPECT_TRUE(def("default:river_water_flowing").buildable_to);
  set({9, 1, 8}, "default:cobble");
  for (int i = 0; i < 10; ++i) flow.step();
  EXPECT_EQ(name_at({9, 1, 8}), "default:cobble");
  EXPECT_EQ(name_at({10, 1, 8}), "air");  // four steps round the cobble: out of range
  // Nothing left in the queue shows the flow has settled, so the air behind the cobble is the
  // final state and not a moment on the way.
  EXPECT_EQ(flow.pending(), 0u);
}

TEST_F(BaseLiquids, TorchLavaAndMeseLampShine) {
  struct Case {
    const char* node;
    int level;
  } cases[] = {{"default:torch", 13}, {"default:lava_source", 13}, {"default:meselamp", 12}, {"default:mese", 3}};
  for (const auto& k : cases) {
    // The buffer is a single row of 16 cells, so light can only travel along x and loses one level
    // per cell. A torch gives 13, 12 and 11.
    engine::VoxelBuffer vm(engine::IndexArea({0, -50, 0}, {15, -50, 0}), engine::CONTENT_AIR);  // a dark tunnel
    vm.set_node({0, -50, 0}, Node(id(k.node)));
    engine::calc_lighting(vm, api.registry());
    EXPECT_EQ(engine::light_night(vm.get_node({0, -50, 0}).param1), k.level) << k.node;
    EXPECT_EQ(engine::light_night(vm.get_node({1, -50, 0}).param1), k.level - 1) << k.node;
    // Read from the day half on purpose: light from a block counts by day as well as by night.
    EXPECT_EQ(engine::light_day(vm.get_node({2, -50, 0}).param1), k.level - 2) << k.node;
  }
}

}  // namespace
