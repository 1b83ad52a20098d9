#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "mods/tolvane_mapgen/mapgen.h"
#include "mods/tolvane_mapgen/tests/util.h"

using namespace valley_test;
using engine::Pos;

namespace {

// One column of a chunk from y = lo to lo + 16 at x = z = 0, every node of it a cave, with the
// decorations on and the temperature of the caves set by the test.
struct CaveColumn {
  std::unique_ptr<testing_world::TestWorld> w;
  engine::VoxelBuffer vm;
  std::unique_ptr<tlm::Chunk> c;
  tlm::Column col;
  std::vector<double> n19, n20;
  double temp = 2;

  explicit CaveColumn(int lo = -8)
      : w(std::make_unique<testing_world::TestWorld>(std::vector<std::string>{"default", "flowers", "tolvane_mapgen"})),
        vm(engine::IndexArea({-1, lo - 4, -1}, {1, lo + 20, 1}), engine::CONTENT_AIR) {
    tlm::Tlm& t = table(*w);
    t.get_temperature = [this](engine::Vec3) { return temp; };
    c = std::make_unique<tlm::Chunk>(t, vm, Pos{0, lo, 0}, Pos{0, lo + 16, 0}, 0);
    c->ids = tlm::lookup_blocks(t);
    c->data = vm.data.data();
    c->ystride = vm.area().ystride();
    c->size = {1, 17, 1};
    c->cls.assign((size_t)c->size.y + 6, tlm::kGround | tlm::kCave);
    c->four_noise_caves = true;
    c->cave_stuff = true;
    c->stone = c->ids[tlm::Role::stone];
  }
  tlm::NodeAt node(int y) const {
    tlm::NodeAt n;
    n.y = y;
    n.dy = y - c->minp.y;
    n.vi = vm.area().index(0, y, 0);
    n.iw = n.i3 = (size_t)n.dy;
    return n;
  }
  void put(int y, const std::string& name) { vm.set_node({0, y, 0}, *(*w)->registry().content_id(name)); }
  std::string at(int y) { return name_at(**w, vm, {0, y, 0}); }
};

engine::ScriptedRandom* scripted(engine::ScopedRandom& r) { return dynamic_cast<engine::ScriptedRandom*>(&r.get()); }

const std::string A = "air", S = "default:stone", D = "default:dirt";

}  // namespace

TEST(ValleyCaves, FloorDecorations) {
  struct Case {
    std::vector<std::string> below;  // y = -1, -2, -3
    double temp;
    std::vector<double> draws;
    std::vector<std::string> want;  // y = 0, -1, -2, -3
  } cases[] = {
      {{S, A, A}, 2, {0.1, 0.005}, {"default:river_water_source", S, A, A}},
      {{S, A, A}, 2, {0.1, 0.02}, {A, S, A, A}},
      {{S, A, A}, 1.4, {0.1, 0.1}, {"flowers:mushroom_fertile_red", D, A, A}},
      {{S, A, A}, 2, {0.1, 0.1}, {A, D, A, A}},  // too warm for mushrooms: dirt below
      {{S, A, A}, 1.4, {0.1, 0.2}, {"flowers:mushroom_fertile_brown", D, A, A}},
      {{S, A, A}, 1.4, {0.1, 0.3}, {A, D, A, A}},
      {{S, A, A}, 1.2, {0.1, 0.5}, {"tolvane_mapgen:stalagmite", S, A, A}},
      {{S, A, A}, 1.4, {0.2}, {A, S, A, A}},
      {{A, S, A}, 1.4, {0.005}, {"tolvane_mapgen:huge_mushroom_cap", "tolvane_mapgen:giant_mushroom_stem", D, A}},
      {{A, S, A}, 1.4, {0.02}, {A, A, S, A}},
      {{A, S, A}, 1.6, {}, {A, A, S, A}},  // the temperature rules it out before any draw
      {{A, A, S}, 1.4, {0.001},
       {"tolvane_mapgen:giant_mushroom_cap", "tolvane_mapgen:giant_mushroom_stem", "tolvane_mapgen:giant_mushroom_stem", D}},
      {{A, A, A}, 1.4, {}, {A, A, A, A}},
      {{D, A, A}, 1.4, {}, {A, D, A, A}},  // no stone under the floor
  };
  for (const auto& k : cases) {
    CaveColumn cc;
    for (int i = 0; i < 3; ++i) cc.put(-1 - i, k.below[(size_t)i]);
    cc.temp = k.temp;
    engine::ScopedRandom r(std::make_unique<engine::ScriptedRandom>(k.draws));
    cc.c->rng = &r.get();
    tlm::cave_node(*cc.c, cc.col, cc.node(0));
    std::vector<std::string> got{cc.at(0), cc.at(-1), cc.at(-2), cc.at(-3)};
    EXPECT_EQ(got, k.want) << k.temp << " " << (k.draws.empty() ? -1 : k.draws.back());
    EXPECT_EQ(scripted(r)->draws(), (int)k.draws.size());
    EXPECT_EQ(cc.c->last_cave, cc.node(0).vi);
  }
}

TEST(ValleyCaves, CeilingDecorations) {
  struct Case {
    std::string below;  // the decorated cave node under the ceiling
    bool right_above;
    double temp;
    std::vector<double> draws;
    std::string here, under;
  } cases[] = {
      {A, true, 1.4, {0.5}, S, A},
      {A, true, 1.4, {0.1, 0.5}, S, "tolvane_mapgen:stalactite"},
      {A, true, 1.4, {0.1, 0.8}, "tolvane_mapgen:glowing_fungal_stone", A},
      // Neither decoration: the ceiling is still stone, never left open.
      {A, true, 2, {0.1, 0.8}, S, A},
      {"tolvane_mapgen:stalagmite", true, 1.4, {0.1}, "tolvane_mapgen:glowing_fungal_stone", "tolvane_mapgen:stalagmite"},
      {"tolvane_mapgen:stalagmite", true, 1, {0.1}, S, "tolvane_mapgen:stalagmite"},
      {A, false, 1.4, {}, S, A},
  };
  for (const auto& k : cases) {
    CaveColumn cc;
    cc.put(0, k.below);
    cc.put(1, "air");
    cc.c->last_cave = k.right_above ? cc.node(0).vi : cc.node(-3).vi;
    cc.temp = k.temp;
    engine::ScopedRandom r(std::make_unique<engine::ScriptedRandom>(k.draws));
    cc.c->rng = &r.get();
    tlm::stone_node(*cc.c, cc.col, cc.node(1));
    EXPECT_EQ(cc.at(1), k.here) << k.temp << " " << k.draws.size();
    EXPECT_EQ(cc.at(0), k.under) << k.temp << " " << k.draws.size();
    EXPECT_EQ(scripted(r)->draws(), (int)k.draws.size());
  }
}

TEST(ValleyCaves, LavaRules) {
  // Four-noise caves: the lava test of the noises decides, without any draw.
  {
    CaveColumn cc;
    cc.c->cls[cc.node(-2).iw] |= tlm::kLava;
    tlm::cave_node(*cc.c, cc.col, cc.node(-2));
    EXPECT_EQ(cc.at(-2), "default:lava_source");
    EXPECT_EQ(cc.c->last_cave, -1);  // lava is no decorated cave node
  }
  // Simple caves: the draw from the two noises, the ceiling, the chunk's lowest row and the
  // stone below.
  struct Case {
    double v19;
    int y;
    bool stone_below;
    int lo;
    bool lava;
  } cases[] = {
      {0, -1, true, -8, true},           // draw 0 from 1 to 10000 nodes down
      {0, 0, true, -8, false},           // at 0 and above never
      {0, -1, false, -8, false},
      {0, -8, true, -8, false},          // the lowest row of the chunk
      {0.00390625, -3900001, true, -3900010, true},   // draw 390 where 391 is the bound
      {0.00390625, -3890000, true, -3890010, false},  // ... and where 389 is
      {-0.00390625, -6090001, true, -6090010, true},  // -391 gives the draw 609
      {-0.00390625, -6080001, true, -6080010, false},
  };
  for (const auto& k : cases) {
    CaveColumn cc(k.lo);
    cc.c->cave_stuff = false;
    cc.c->four_noise_caves = false;
    cc.c->simple_caves = true;
    cc.n19.assign((size_t)cc.c->size.y, k.v19);
    cc.n20.assign((size_t)cc.c->size.y, 0);
    cc.c->map(tlm::Noise::simple_cave1) = cc.n19;
    cc.c->map(tlm::Noise::simple_cave2) = cc.n20;
    cc.put(k.y - 1, k.stone_below ? S : A);
    cc.c->rng = &(*cc.w)->random();
    tlm::cave_node(*cc.c, cc.col, cc.node(k.y));
    EXPECT_EQ(cc.at(k.y) == "default:lava_source", k.lava) << k.v19 << " at " << k.y;
  }
}
