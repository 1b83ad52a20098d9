#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/mapgen/liquids.h"
#include "engine/mapgen/mapgen.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/rusketh/rusketh.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

using namespace engine;
using namespace rusketh;

namespace {

TEST(RuskethDensity, WorkedColumnsFromInjectedNoiseValues) {
  // rho0 0.5, rho1 0.4, r 0.3, L 0.5, m 0.1, P 0, v 0.01 at height 5.
  Column c = column_terms(0.3, 0.5, 0.1, 0, 0.01);
  // column_terms takes no height, so one Column serves many heights; the height enters in
  // node_density.
  Density d = node_density(c, 0.5, 0.4, 5);
  EXPECT_NEAR(c.n_grad, 80, 1e-9);
  EXPECT_NEAR(c.river_rel, 0.62, 1e-9);
  EXPECT_NEAR(d.surface_noriver, 0.1638, 1e-9);
  EXPECT_NEAR(c.river_ch, -0.5344, 1e-9);
  // The channel term is added to the riverless surface value: 0.1638 - 0.5344 = -0.3706. The river
  // depth checked next is the channel term with its sign turned.
  EXPECT_NEAR(d.density, -0.3706, 1e-9);
  EXPECT_NEAR(d.river_depth, 0.5344, 1e-9);
  EXPECT_NEAR(c.n_humidity, 0.38, 1e-9);
  EXPECT_NEAR(c.depth_surface, 0.0972, 1e-9);
  // Away from the river the node is ground.
  Density g = node_density(column_terms(0.3, 0.5, 0.1, 0, 0.2), 0.5, 0.4, 5);
  // With v at 0.2 instead of 0.01 no river is cut at this height, so the depth is exactly 0 and
  // needs no tolerance.
  EXPECT_NEAR(g.density, 0.3025, 1e-9);
  EXPECT_EQ(g.river_depth, 0);
  // Under a mountain the river runs as a tunnel: where the surface value stays below the
  // underground term, no channel is cut.
  Column m = column_terms(0.3, 0.5, 0.6, 0, 0.01);
  EXPECT_NEAR(m.n_river_underground, 0.4, 1e-9);
  Density shallow = node_density(m, 0.5, 0.4, 40);
  // The precondition is asserted first: if a changed constant moved the surface value to the other
  // side of 0.4, the check after it would test the wrong branch.
  ASSERT_LT(shallow.surface_noriver, m.n_river_underground);
  EXPECT_EQ(shallow.density, shallow.surface_noriver);
  Density deep = node_density(m, 0.5, 0.4, -10);
  ASSERT_GE(deep.surface_noriver, m.n_river_underground);
  // At or above the underground term the channel term is added again, so the river acts at depth
  // while the node at height 40 keeps its riverless value.
  EXPECT_NEAR(deep.density, deep.surface_noriver + m.river_ch, 1e-12);
}

TEST(RuskethTerrain, RulesInTheirOrderAtEachBoundary) {
  // The defaults keep the special cases out of the way: p 0.5 is far from the ore case's 0.0019,
  // and the surface band ends at 0.06. A case then changes just the fields it is about.
  auto v = [](double y, double density) {
    NodeValues n;
    n.y = y;
    n.density = density;
    n.depth_surface = 0.06;
    n.p = 0.5;
    return n;
  };
  struct Case {
    const char* what;
    NodeValues n;
    Rule expect;
  };
  std::vector<Case> cases;
  cases.push_back({"density 0 at height 0 is water", v(0, 0), Rule::water});
  cases.push_back({"density 0 at height 1 is left", v(1, 0), Rule::keep});
  // Density -0.1 at height -5 is open space under the sea, and the void flag must not keep the
  // water out. The cave case below has the same flag and height but solid density 0.5, and stays
  // dry.
  NodeValues w = v(-5, -0.1);
  w.is_void = true;
  cases.push_back({"water comes before a void", w, Rule::water});
  NodeValues cave = v(-5, 0.5);
  cave.is_void = true;
  cases.push_back({"a void in the ground stays dry below the sea", cave, Rule::keep});
  NodeValues core = v(10, 0.49);
  core.volcano = 0.02;
  cases.push_back({"core lava above 0.48", core, Rule::lava});
  // Going from 0.49 to 0.48 with the same volcano value changes lava to crater, so the lava bound
  // excludes 0.48 itself.
  core.density = 0.48;
  cases.push_back({"crater at 0.48", core, Rule::crater});
  // The density is built from the threshold formula, 8 times the difference between 0.05 and
  // VOLCSIZEB, so the case sits on the bound even if the constant changes. The bound itself still
  // counts as cone; 1e-9 less does not.
  NodeValues cone = v(10, 8 * (0.05 - VOLCSIZEB));
  cone.volcano = 0.05;
  cases.push_back({"the cone reaches down to its threshold", cone, Rule::obsidian});
  cone.density -= 1e-9;
  cases.push_back({"below the cone's threshold: open air", cone, Rule::keep});
  cases.push_back({"the surface band is left", v(10, 0.059), Rule::keep});
  NodeValues ore = v(10, 0.5);
  ore.p = 0.0019;
  ore.s = 0.2;
  cases.push_back({"an ore takes the place of a stratum", ore, Rule::ore});
  NodeValues sand = v(10, 0.5);
  // The negative value shows that the magnitude counts: -0.41 lies 0.01 from 0.4 once the sign is
  // dropped.
  sand.s = -0.41;
  cases.push_back({"sandstone at |s| near 0.4", sand, Rule::sandstone});
  NodeValues desert = v(10, 0.5);
  desert.s = 0.05;
  desert.T = 0.5;
  desert.n_humidity = 0.5;
  cases.push_back({"desert stone where warm", desert, Rule::desert_stone});
  // The warm case is reused with T alone changed, so the return to plain stone can come from
  // nothing else.
  desert.T = 0;
  cases.push_back({"no desert stone where T <= 0", desert, Rule::stone});
  NodeValues gravel = v(10, 0.5);
  gravel.s = -0.9;
  // 0.8 / 0.9 is about 0.889, which makes the product with |s| = 0.9 come to about 0.8.
  gravel.n_base_rho = 0.8 / 0.9;
  cases.push_back({"gravel", gravel, Rule::gravel});
  for (const Case& c : cases) EXPECT_EQ(terrain_rule(c.n), c.expect) << c.what;
}

// Hands out ids counting up from 10: the 23 named blocks take 10 to 32 and the ores start at 33.
// Being distinct, they let a test tell which block was written without a registry.
Ids fake_ids() {
  Ids ids;
  content_t next = 10;
  for (auto* f : {&ids.stone, &ids.water_source, &ids.sandstone, &ids.gravel, &ids.desert_stone, &ids.obsidian,
                  &ids.sand, &ids.desert_sand, &ids.dirt_with_snow, &ids.snowblock, &ids.ice, &ids.dirt,
                  &ids.dirt_with_grass, &ids.dry_shrub, &ids.junglegrass, &ids.lava_source, &ids.clay, &ids.cloud,
                  &ids.pine_sapling, &ids.sapling, &ids.junglesapling, &ids.papyrus, &ids.cactus})
    *f = next++;
  // Air and ignore keep the engine's constants, because the tests fill and compare the buffer with
  // those.
  ids.air = CONTENT_AIR;
  ids.ignore = CONTENT_IGNORE;
  for (auto& o : ids.ores) o = next++;
  for (auto& g : ids.grass) g = next++;
  for (auto& f : ids.flowers) f = next++;
  return ids;
}

TEST(RuskethTerrain, OreKindFollowsTheFourthToSixthDecimals) {
  Ids ids = fake_ids();
  struct Case {
    // The number formed by the fourth to sixth decimals. The cases sit on both sides of each step
    // between kinds: 400, 670, 910, 965 and 995.
    int k;
    int kind;
  } cases[] = {{0, 0}, {399, 0}, {400, 1}, {669, 1}, {670, 2}, {909, 2}, {910, 3}, {964, 3}, {965, 4}, {994, 4}, {995, 5},
               {999, 5}};
  for (const Case& c : cases) {
    std::vector<content_t> data(1, CONTENT_AIR);
    // For k 399 the value is 0.0013995. The extra half of a millionth holds it clear of the
    // digit's edge, so floating-point rounding cannot push it into the next k.
    rusketh_ore(data, 0, 0.001 + (c.k + 0.5) / 1e6, ids);  // the leading 0.001 does not count
    EXPECT_EQ(data[0], *ids.ores[c.kind]) << c.k;
  }
}

TEST(RuskethSurface, ClassChoice) {
  struct Case {
    // River depth and M can decide before the climate does: depth 0.505 gives class 1, while depth
    // 0.01 or M 0.001 gives class 2. With both out of play, n_temp -0.5 splits by H 0.3, 0.5 and
    // 0.9 into classes 3, 4 and 5, and -0.1 into 6, 7 and 8. At -1.05 even H 0.9 gives 3.
    double y, p, H, n_temp, river_depth, M;
    int expect;
  } cases[] = {
      {30, 0.5, 0.5, -0.5, 0, 0.5, 4},   {30, 0.02, 0.4, 0.3, 0, 0.5, 9},  {2, 0.5, 0.5, 0.3, 0, 0.5, 1},
      {3, 0.4, 0.5, 0.3, 0, 0.5, 10},    {30, 0.5, 0.5, 0.3, 0.505, 0.5, 1}, {30, 0.5, 0.5, 0.3, 0.01, 0.5, 2},
      {30, 0.5, 0.5, 0.3, 0, 0.001, 2},  {30, 0.5, 0.9, -1.05, 0, 0.5, 3}, {30, 0.5, 0.3, -0.5, 0, 0.5, 3},
      {30, 0.5, 0.9, -0.5, 0, 0.5, 5},   {30, 0.5, 0.3, -0.1, 0, 0.5, 6},  {30, 0.5, 0.5, -0.1, 0, 0.5, 7},
      {30, 0.5, 0.9, -0.1, 0, 0.5, 8},   {30, 0.5, 0.9, 0.3, 0, 0.5, 10},  {30, 0.5, 0.4, 0.5, 0, 0.5, 11},
      {30, 0.5, 0.6, 0.5, 0, 0.5, 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(surface_class(c.y, c.p, c.H, c.n_temp, c.river_depth, c.M), c.expect)
        << c.y << " " << c.p << " " << c.H << " " << c.n_temp;
}

// A small cubic chunk with its working data and buffer, for the surface pass.
struct SurfaceFixture {
  static constexpr int S = 6;  // chunk side
  Pos minp{0, 10, 0}, maxp{S - 1, 10 + S - 1, S - 1};
  Ids ids = fake_ids();
  // Nothing generated around the chunk ("ignore"), the chunk itself empty as the empty
  // generator leaves it.
  VoxelBuffer vm{IndexArea({-16, -6, -16}, {S + 15, S + 25, S + 15}), CONTENT_IGNORE};
  Work w;
  Canvas cv{vm, ids, minp, maxp};

  SurfaceFixture() {
    w.wmin = minp - Pos{1, 1, 1};
    w.wmax = maxp + Pos{1, 1, 1};
    w.ex = w.ey = w.ez = S + 2;
    w.layers = w.ey;
    size_t n = (size_t)w.ex * w.ey * w.ez, c = (size_t)w.ex * w.ez;
    w.density.assign(n, -1);
    w.rim_open.assign(n, 0);  // the rim closed on every side
    w.river_depth.assign(n, 0);
    w.p.assign(n, 0.5);
    w.n_humidity.assign(c, 0.9);
    w.volc_heat.assign(c, 0);
    w.n_river_thinner.assign(c, 1);
    w.T.assign(c, -0.3);  // class 8 with p 0.5 and H 0.9
    w.M.assign(c, 0.5);
    w.depth_surface.assign(c, 0.066);
    for (int z = minp.z; z <= maxp.z; ++z)
      for (int y = minp.y; y <= maxp.y; ++y)
        for (int x = minp.x; x <= maxp.x; ++x) vm.set_node({x, y, z}, Node(CONTENT_AIR));
    // Rock below the chunk in the map: the pass reads its rim from the working data, not from here.
    for (int z = -16; z <= S + 15; ++z)
      for (int x = -16; x <= S + 15; ++x) vm.set_node({x, minp.y - 1, z}, Node(*ids.stone));
  }
  void open_rim(int x, int y, int z) { w.rim_open[(size_t)w.node(x, y, z)] = 1; }
  // Ground up to `ground` (exclusive) at density 1, the band from there up to `band_top`.
  void column(int x, int z, int band_from, int band_top) {
    for (int y = w.wmin.y; y <= w.wmax.y; ++y)
      w.density[w.node(x, y, z)] = y < band_from ? 1.0 : y <= band_top ? 0.05 : -0.05;
  }
  void all_columns(int band_from, int band_top) {
    for (int z = w.wmin.z; z <= w.wmax.z; ++z)
      for (int x = w.wmin.x; x <= w.wmax.x; ++x) column(x, z, band_from, band_top);
  }
  content_t at(int x, int y, int z) { return vm.get_node({x, y, z}).content; }
};

TEST(RuskethSurface, BandFillerCapAndPlant) {
  SurfaceFixture f;
  f.all_columns(10, 12);  // band 10..12, open from 13
  // The plant is decided by p at the open node it would stand in, y 13, not by p of the ground
  // under it.
  f.w.p[f.w.node(1, 13, 1)] = 0.1;  // grass there: floor(11.9) mod 5 = 1
  // The corner is used so that the effect spreads inward from one side and column (1, 1) stays far
  // enough away to fill its three band layers.
  f.w.volc_heat[f.w.col(5, 5)] = 0.4;  // a volcano core column
  surface_pass(f.cv, f.w);
  EXPECT_EQ(f.at(1, 10, 1), *f.ids.dirt);
  EXPECT_EQ(f.at(1, 11, 1), *f.ids.dirt);
  EXPECT_EQ(f.at(1, 12, 1), *f.ids.dirt_with_grass);
  EXPECT_EQ(f.at(1, 13, 1), *f.ids.grass[1]);
  EXPECT_EQ(f.at(2, 13, 2), CONTENT_AIR) << "p 0.5 grows nothing in this class";
  for (int y = 10; y <= 13; ++y) EXPECT_EQ(f.at(5, y, 5), CONTENT_AIR) << "volcano core untouched at " << y;
  // Its neighbours find an open side above their first layer and are capped there, the next
  // ring one layer higher.
  EXPECT_EQ(f.at(4, 10, 4), *f.ids.dirt_with_grass);
  // (5, 10, 5) stayed air, so this column may not go on to layer 11 and its first layer becomes
  // the cap.
  EXPECT_EQ(f.at(4, 11, 4), CONTENT_AIR);
  // (4, 10, 4) is filled and lets this column take layer 11, but (4, 11, 4) is air and stops it
  // there. The neighbour's layer 10 must therefore be in place before layer 11 is judged here.
  EXPECT_EQ(f.at(3, 11, 3), *f.ids.dirt_with_grass);
}

TEST(RuskethSurface, TopLayerCapAndPlantInTheMargin) {
  // The plant lands in the margin on air or on a node not generated yet, never on a block there.
  struct Case {
    content_t there;
    bool plant;
  };
  const content_t stone = *fake_ids().stone;
  for (const Case& c : {Case{CONTENT_IGNORE, true}, Case{CONTENT_AIR, true}, Case{stone, false}}) {
    SurfaceFixture f;
    const int top = f.maxp.y;
    f.all_columns(10, top);  // the band ends at the chunk's top layer
    f.vm.set_node({1, top + 1, 1}, Node(c.there));
    f.w.p[f.w.node(1, top + 1, 1)] = 0.1;
    surface_pass(f.cv, f.w);
    EXPECT_EQ(f.at(1, top, 1), *f.ids.dirt_with_grass);
    EXPECT_EQ(f.at(1, top + 1, 1), c.plant ? *f.ids.grass[1] : stone) << c.there;
  }
  // A band going on above the chunk is capped on the top layer all the same.
  SurfaceFixture f;
  f.all_columns(10, f.maxp.y + 5);
  surface_pass(f.cv, f.w);
  EXPECT_EQ(f.at(1, f.maxp.y, 1), *f.ids.dirt_with_grass);
  EXPECT_EQ(f.at(1, f.maxp.y - 1, 1), *f.ids.dirt);
}

TEST(RuskethSurface, AnOpenSideStopsTheBand) {
  SurfaceFixture f;
  f.all_columns(10, 11);
  const int x = f.maxp.x;
  // Beside the chunk's edge the neighbour is open from layer 10 up (a cliff edge), as its rim
  // tells; what the map holds there does not count.
  for (int y = 10; y <= 14; ++y) f.open_rim(x + 1, y, 2);
  for (int y = 10; y <= 14; ++y) f.vm.set_node({x + 1, y, 4}, Node(CONTENT_AIR));
  surface_pass(f.cv, f.w);
  EXPECT_EQ(f.at(x, 10, 2), *f.ids.dirt_with_grass) << "the layer filled last is capped";
  EXPECT_EQ(f.at(x, 11, 2), CONTENT_AIR);
  EXPECT_EQ(f.at(x, 10, 5), *f.ids.dirt) << "a column farther along goes on";
  EXPECT_EQ(f.at(x, 11, 5), *f.ids.dirt_with_grass);
  EXPECT_EQ(f.at(x, 10, 4), *f.ids.dirt) << "air in the map beside the chunk is not read";
  EXPECT_EQ(f.at(x, 11, 4), *f.ids.dirt_with_grass);
  // An open node beside the bottom layer keeps the band from starting there, whatever the map
  // holds below ("ignore" where nothing is generated counts as closed: the rim says).
  SurfaceFixture g;
  g.all_columns(10, 13);
  g.open_rim(2, 9, 2);
  for (int x2 = 4; x2 <= 6; ++x2) g.vm.set_node({x2, 9, 5}, Node(CONTENT_IGNORE));
  surface_pass(g.cv, g.w);
  for (int y = 10; y <= 13; ++y) EXPECT_EQ(g.at(1, y, 1), CONTENT_AIR) << y;
  EXPECT_EQ(g.at(5, 10, 5), *g.ids.dirt) << "ignore below is not read";
  // Flowing water beside the node below opens the column as standing water does.
  SurfaceFixture h;
  h.ids.water_flowing = 90;
  h.all_columns(10, 13);
  h.vm.set_node({2, 10, 2}, Node(90));
  h.w.density[h.w.node(2, 10, 2)] = -0.5;
  surface_pass(h.cv, h.w);
  EXPECT_EQ(h.at(1, 10, 1), *h.ids.dirt_with_grass) << "capped at the layer filled last";
  EXPECT_EQ(h.at(1, 11, 1), CONTENT_AIR);
}

TEST(RuskethSurface, Placers) {
  SurfaceFixture f;
  rusketh_cactus(f.cv, {2, 12, 2}, 0.00035);  // o 2, a 3, h 2, j0 2, n 4
  int along_z = 0, elsewhere = 0;
  // The scan covers the full buffer, so a stray node in the margin would be counted as well.
  for (int z = -16; z <= 21; ++z)
    for (int y = -6; y <= 31; ++y)
      for (int x = -16; x <= 21; ++x)
        if (f.at(x, y, z) == *f.ids.cactus) (x == 2 ? along_z : elsewhere)++;
  // The trunk from y 10 to 16 gives 7 nodes, the bar 6 more beside it, and two arms of 2 the last
  // 4.
  EXPECT_EQ(along_z, 17);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(f.at(2, 10, 2), *f.ids.cactus);   // the trunk starts two below
  EXPECT_EQ(f.at(2, 14, -1), *f.ids.cactus);  // the bar at j0 reaches a = 3
  EXPECT_EQ(f.at(2, 16, 5), *f.ids.cactus);   // an arm end, in the margin
  // The value sets the height: 0.1111 gives a single node, while 0.99 reaches at least three nodes
  // above the start.
  rusketh_papyrus(f.cv, {0, 11, 0}, 0.1111);
  EXPECT_EQ(f.at(0, 11, 0), *f.ids.papyrus);
  EXPECT_EQ(f.at(0, 12, 0), CONTENT_AIR);
  rusketh_papyrus(f.cv, {1, 11, 0}, 0.99);
  EXPECT_EQ(f.at(1, 14, 0), *f.ids.papyrus);
  std::vector<content_t> d(1);
  rusketh_grass(d, 0, 0.0044, f.ids);
  EXPECT_EQ(d[0], *f.ids.grass[0]);
  rusketh_flower(d, 0, 0.5, f.ids);  // floor(29.5) mod 6 = 5
  EXPECT_EQ(d[0], *f.ids.flowers[5]);
}

TEST(RuskethSpawn, DrawsPickTheBoxAndTheFallbackAfter255Attempts) {
  // The first draw picks x and the second z on the chunk grid: 80 * 1 - 32 = 48 and 80 * -2 - 32 =
  // -192.
  ScriptedRandom rnd({1, -2});
  std::vector<std::pair<int, int>> boxes;
  SpawnResult r = find_spawn(rnd, [&](int x0, int z0) -> std::optional<Pos> {
    boxes.push_back({x0, z0});
    return Pos{x0 + 3, 5, z0 + 1};
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (std::pair<int, int>{48, -192}));
  EXPECT_TRUE(r.found);
  // The callback reports (51, 5, -191); the spawn position lies 2 above it.
  EXPECT_EQ(r.pos, (Vec3{51, 7, -191}));
  ScriptedRandom none;
  // No box ever yields a place here, so the search must end by itself and fall back to a point
  // above the origin.
  SpawnResult sea = find_spawn(none, [](int, int) { return std::optional<Pos>(); });
  EXPECT_EQ(sea.attempts, 255);
  EXPECT_FALSE(sea.found);
  EXPECT_EQ(sea.pos, (Vec3{0, 2, 0}));
}

TEST(RuskethSpawn, LazyAndFullEvaluationAgreeAndHitsLieInTheWindow) {
  int found = 0;
  for (int i = -3; i <= 3; ++i) {
    // Both corners lie on the 80-node chunk grid. A remainder keeps its sign in C++, so i from -3
    // to 3 gives z steps -1, -4, -2, 0, 2, 4 and 1: seven different boxes.
    const int x0 = 80 * i - 32, z0 = 80 * (i * 2 % 5) - 32;
    auto lazy = spawn_attempt(7, x0, z0, true);
    auto full = spawn_attempt(7, x0, z0, false);
    // The optionals are compared whole, so a miss in one mode must be a miss in the other.
    EXPECT_EQ(lazy, full) << x0 << "," << z0;
    if (!lazy) continue;
    ++found;
    EXPECT_GT(lazy->y, 0);
    EXPECT_LE(lazy->y, 47);
  }
  // Without a single hit the height checks above would never have run.
  EXPECT_GT(found, 0);
}

TEST(RuskethSaplings, GrowThroughTheBaseTablesGrowersLookedUpAtEachCall) {
  testing_world::TestWorld tw{{"default", "rusketh"}};
  Api& api = *tw;
  testing_world::load_area(api);
  // Finds the periodic action registered for exactly this one node and checks its timing on the
  // way. The lambda returns a value, which rules out the fatal assertions, so a missing action is
  // reported by ADD_FAILURE and an empty function is returned; calling that would throw.
  auto action = [&](const std::string& node) {
    for (const AbmDef& d : api.world().abms())
      if (d.nodenames == std::vector<std::string>{node}) {
        EXPECT_EQ(d.interval, 2);
        EXPECT_EQ(d.chance, 3);
        EXPECT_TRUE(d.neighbors.empty());
        return d.action;
      }
    ADD_FAILURE() << node;
    return std::function<void(Pos, Node, int, int)>();
  };
  auto* base = api.tables().find<default_::Default>("default");
  ASSERT_TRUE(base);
  std::vector<std::pair<Pos, bool>> calls;
  // The grower is replaced after the packages have loaded, so an action that had stored the old
  // one at registration would not reach this function.
  base->grow_tree = [&](Pos& p, bool apple) {
    calls.push_back({p, apple});
    p.y += 5;  // growers may move the position they get
  };
  // The draw decides the apple flag: 1 gives true, 3 gives false.
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{1, 3}));
  Pos at{0, 1, 0};
  action("rusketh:sapling")(at, Node(), 0, 0);
  action("rusketh:sapling")(at, Node(), 0, 0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::pair<Pos, bool>{{0, 1, 0}, true}));
  // The first call moved its position up by 5, yet the second must start from y 1 again, so a
  // grower may not alter the position of a later call.
  EXPECT_EQ(calls[1], (std::pair<Pos, bool>{{0, 1, 0}, false}));
  // No grower: the sapling stays and nothing breaks.
  base->grow_jungle_tree = nullptr;
  api.map().set_node({2, 1, 2}, "rusketh:junglesapling");
  action("rusketh:junglesapling")({2, 1, 2}, Node(), 0, 0);
  EXPECT_EQ(testing_world::name_at(api, {2, 1, 2}), "rusketh:junglesapling");
  // The base pine grower, on stone: nothing checks the ground.
  api.map().set_node({-2, 0, -2}, "default:stone");
  api.map().set_node({-2, 1, -2}, "rusketh:pine_sapling");
  action("rusketh:pine_sapling")({-2, 1, -2}, Node(), 0, 0);
  EXPECT_NE(testing_world::name_at(api, {-2, 1, -2}), "rusketh:pine_sapling");
  EXPECT_EQ(testing_world::name_at(api, {-2, 2, -2}), "default:pinetree");
}

TEST(RuskethSaplings, BlocksAsRegistered) {
  testing_world::TestWorld tw{{"default", "rusketh"}};
  Api& api = *tw;
  const NodeDef* cloud = api.registry().find_node("rusketh:cloud");
  ASSERT_TRUE(cloud);
  EXPECT_FALSE(cloud->walkable);
  EXPECT_FALSE(cloud->pointable);
  EXPECT_FALSE(cloud->diggable);
  EXPECT_TRUE(cloud->buildable_to);
  EXPECT_FALSE(cloud->ground_content());
  for (const char* s : {"rusketh:sapling", "rusketh:junglesapling", "rusketh:pine_sapling"}) {
    const NodeDef* d = api.registry().find_node(s);
    ASSERT_TRUE(d) << s;
    EXPECT_EQ(api.registry().get_group(s, "attached_node"), 1);
    EXPECT_EQ(api.registry().get_group(s, "sapling"), 1);
    EXPECT_FALSE(d->walkable);
    EXPECT_EQ(d->drop.kind, Drops::Kind::self);
  }
  // These two ask whether the definition sets the flag at all, not what its value is.
  EXPECT_FALSE(api.registry().find_node("rusketh:junglesapling")->is_ground_content_set);
  EXPECT_TRUE(api.registry().find_node("rusketh:sapling")->is_ground_content_set);
}

// Every node of the chunk at the origin, as names.
std::vector<std::string> chunk_names(Api& api, Pos minp, Pos maxp) {
  // Names are used instead of ids so that two worlds can be compared without relying on equal id
  // assignment. param2 is appended so that nodes of the same kind still differ when it does.
  std::vector<std::string> out;
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int y = minp.y; y <= maxp.y; ++y)
      for (int x = minp.x; x <= maxp.x; ++x) {
        Node n = api.map().get_node({x, y, z});
        out.push_back(api.registry().node_name(n.content) + "/" + std::to_string(n.param2));
      }
  return out;
}

TEST(RuskethChunk, SameSeedSameChunk) {
  const Pos minp{-32, -32, -32}, maxp{47, 47, 47};
  testing_world::TestWorld a{{"default", "rusketh"}, {}, "v7", 7};
  testing_world::TestWorld b{{"default", "rusketh"}, {}, "v7", 7};
  testing_world::TestWorld c{{"default", "rusketh"}, {}, "v7", 8};
  for (auto* w : {&a, &b, &c}) (*w)->mapgen().ensure_generated(minp, maxp);
  auto na = chunk_names(*a, minp, maxp);
  EXPECT_EQ(na, chunk_names(*b, minp, maxp));
  EXPECT_NE(na, chunk_names(*c, minp, maxp));
  std::map<std::string, int> counts;
  for (const auto& n : na) counts[n.substr(0, n.find('/'))]++;
  EXPECT_GT(counts["default:stone"], 0);
}

// The blocks of a box, generated in one request, equal those of the same box generated after
// some of its chunks were asked for alone: the chunks read nothing of their neighbours.
TEST(RuskethChunk, SameBlocksWhateverChunksCameFirst) {
  // 2 x 2 x 2 chunks of seed 42 across the sea level: sea, beaches, grassland and desert.
  const Pos lo{128, -112, 128}, hi{287, 47, 287};
  struct Case {
    const char* what;
    std::vector<Pos> first;  // chunk positions asked for before the box
    int threads;
  } cases[] = {
      {"one request", {}, 1},
      {"two chunks first", {{3, 0, 3}, {2, -1, 2}}, 1},
      {"the chunk layer above first", {{2, 0, 2}, {3, 0, 2}, {2, 0, 3}, {3, 0, 3}}, 1},
      {"one request on four threads", {}, 4},
  };
  std::vector<Node> want;
  for (const Case& c : cases) {
    testing_world::TestWorld w{{"default", "rusketh"}, {}, "v7", 42};
    w->mapgen().set_threads(c.threads);
    for (Pos cp : c.first) {
      const Pos m = w->mapgen().chunk_min_of(cp);
      w->mapgen().ensure_generated(m, m);
    }
    w->mapgen().ensure_generated(lo, hi);
    std::vector<Node> got;
    got.reserve((size_t)160 * 160 * 160);
    for (int z = lo.z; z <= hi.z; ++z)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) got.push_back(w->map().get_node({x, y, z}));
    if (want.empty()) {
      want = got;
      std::map<std::string, int> counts;
      for (const Node& n : got) counts[w->registry().node_name(n.content)]++;
      for (const char* n : {"default:water_source", "default:stone", "default:sand", "default:dirt_with_grass"})
        EXPECT_GT(counts[n], 0) << n << ": the box holds sea, rock and a surface band";
      // Nothing flowed before the chunks were stored: the runtime flow has the cells where it will.
      EXPECT_EQ(counts["default:water_flowing"], 0);
      EXPECT_GT(w->world().liquid_flow().pending(), 0u);
      continue;
    }
    size_t differ = 0;
    for (size_t i = 0; i < got.size(); ++i)
      differ += got[i].content != want[i].content || got[i].param2 != want[i].param2;
    EXPECT_EQ(differ, 0u) << c.what;
  }
}

TEST(RuskethChunk, BesideTheValleyGeneratorItsBlocksStayWhereTheseRulesSetNothing) {
  testing_world::TestWorld w{{"default", "stairs", "flowers", "tolvane_mapgen", "rusketh"}, {}, "v7", 7};
  const Pos minp{-32, -32, -32}, maxp{47, 47, 47};
  w->mapgen().ensure_generated(minp, maxp);
  int valley = 0;
  // rfind starting at 0 can match at the front alone, so this counts names that begin with the
  // prefix.
  for (const auto& n : chunk_names(*w, minp, maxp)) valley += n.rfind("tolvane_mapgen:", 0) == 0;
  EXPECT_GT(valley, 0);
}

}  // namespace

namespace {

TEST(RuskethSaplings, WhereTheValleyGeneratorIsEnabledItsGrowersServe) {
  testing_world::TestWorld tw{{"default", "stairs", "flowers", "tolvane_mapgen", "rusketh"}};
  Api& api = *tw;
  for (int i = 0; i < 4; ++i) testing_world::load_area(api, {i * 16, 0, 0});
  std::function<void(Pos, Node, int, int)> grow;
  for (const AbmDef& d : api.world().abms())
    if (d.nodenames == std::vector<std::string>{"rusketh:sapling"}) grow = d.action;
  ASSERT_TRUE(grow);
  ScopedRandom rnd(std::make_unique<ScriptedRandom>());
  int tinted = 0;
  // The trees stand 16 apart and are searched 4 nodes to each side, so no leaf is counted twice.
  for (int i = 0; i < 4; ++i) {
    const Pos at{i * 16, 0, 0};
    api.map().set_node(at, "rusketh:sapling");
    grow(at, Node(), 0, 0);
    EXPECT_EQ(testing_world::name_at(api, at), "default:tree");
    for (int x = -4; x <= 4; ++x)
      for (int y = 0; y <= 10; ++y)
        for (int z = -4; z <= 4; ++z)
          tinted += testing_world::name_at(api, at + Pos{x, y, z}).rfind("tolvane_mapgen:leaves", 0) == 0;
  }
  // The sum over the four trees must be positive; a single tree without tinted leaves does not
  // fail the test.
  EXPECT_GT(tinted, 0) << "the valley generator's tinted leaves: its grower ran, not the base one";
}

}  // namespace
