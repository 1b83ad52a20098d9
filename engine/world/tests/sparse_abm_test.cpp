#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/world/world.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

using namespace engine;

namespace {

// A sparse action draws the gap to the next node that runs (the matching nodes it passes over);
// the gap carries over into later blocks, and a block with no more matching nodes than the gap
// is passed over whole.
TEST(SparseAction, GapsBetweenRunsCarryAcrossNodesAndBlocks) {
  testing_world::TestWorld w({}, {}, "singlenode");
  Api& api = *w;
  api.register_node("t:n", NodeDef());
  testing_world::load_area(api);
  // Six matching nodes in block (0,0,0), two in block (1,0,0), a full block of them at (0,1,0).
  for (int x = 0; x < 6; ++x) api.map().set_node({x, 0, 0}, "t:n");
  api.map().set_node({16, 0, 0}, "t:n");
  api.map().set_node({17, 0, 0}, "t:n");
  for (int i = 0; i < kBlockVolume; ++i) api.map().set_node(Pos{0, 16, 0} + block_rel(i), "t:n");
  std::vector<Pos> ran;
  AbmDef d;
  d.nodenames = {"t:n"};
  d.interval = 1;
  d.chance = 4096;
  d.sparse = true;
  d.action = [&](Pos p, Node, int, int) { ran.push_back(p); };
  api.world().register_abm(d);
  // The real number whose draw gives a gap of g.
  auto gap = [](int g) { return 1 - std::exp((g + 0.5) * std::log1p(-1.0 / 4096)); };
  // Blocks run in position order z, y, x: (0,0,0), (1,0,0), then (0,1,0).
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{
      gap(1), gap(1), gap(1), gap(2), gap(kBlockVolume - 2), gap(100000)}));
  for (int i = 0; i < 10; ++i) api.world().step(0.1);
  EXPECT_EQ(ran, (std::vector<Pos>{{1, 0, 0}, {3, 0, 0}, {5, 0, 0}, {0, 16, 0}, {15, 31, 15}}));
}

}  // namespace
