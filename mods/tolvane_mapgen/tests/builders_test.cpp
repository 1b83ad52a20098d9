#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <numbers>

#include "engine/core/random.h"
#include "mods/tolvane_mapgen/tests/util.h"
#include "mods/tolvane_mapgen/trees.h"

using namespace valley_test;
using engine::content_t;
using engine::Pos;
using engine::Vec3;
using engine::IndexArea;
using engine::VoxelBuffer;

namespace {

constexpr content_t AIR = engine::CONTENT_AIR, IGNORE = engine::CONTENT_IGNORE;
constexpr content_t TRUNK = 200, LEAVES = 201, FRUIT = 202, ROOT = 203, STONE = 204;

// Reals cycle through a list; whole numbers are scripted per range (the blob seed, the fir's
// 2..3 and the pine's 1..2 steps) and give the low end when their list runs dry.
class RangeRandom : public engine::Random {
 public:
  explicit RangeRandom(std::vector<double> reals, std::map<std::pair<int64_t, int64_t>, std::deque<int64_t>> ints = {})
      : reals_(std::move(reals)), ints_(std::move(ints)) {}
  double real() override { return reals_[next_++ % reals_.size()]; }
  int64_t integer(int64_t a, int64_t b) override {
    ++drawn[{a, b}];
    auto& q = ints_[{a, b}];
    if (q.empty()) return a;
    int64_t v = q.front();
    q.pop_front();
    return v;
  }
  std::map<std::pair<int64_t, int64_t>, int> drawn;

 private:
  std::vector<double> reals_;
  size_t next_ = 0;
  std::map<std::pair<int64_t, int64_t>, std::deque<int64_t>> ints_;
};

const std::pair<int64_t, int64_t> kSeed{0, 16777215};

engine::NoiseParams blob_noise(double offset, double scale, double spread_xz, double persistence) {
  return {.offset = offset, .scale = scale, .spread = {spread_xz, 4, spread_xz}, .octaves = 3,
          .persistence = persistence};
}
const engine::NoiseParams kRound = blob_noise(0.8, 0.4, 8, 0.5), kFlat = blob_noise(0.8, 0.4, 8, 0.8),
                          kFir = blob_noise(0.8, 0.4, 12, 0.8), kPine = blob_noise(0.8, 0.3, 8, 1);

struct Builders : ::testing::Test {
  std::unique_ptr<testing_world::TestWorld> w = world();
  tlm::Tlm& t = table(*w);
  static IndexArea area() { return {{-12, -6, -12}, {12, 26, 12}}; }
  VoxelBuffer fresh() const { return VoxelBuffer(area(), AIR); }
  // Installs a fresh source with the same script, so that two builds draw alike.
  RangeRandom& script(std::vector<double> reals, std::map<std::pair<int64_t, int64_t>, std::deque<int64_t>> ints = {}) {
    auto r = std::make_unique<RangeRandom>(std::move(reals), std::move(ints));
    RangeRandom& ref = *r;
    scoped_.reset();
    scoped_ = std::make_unique<engine::ScopedRandom>(std::move(r));
    return ref;
  }
  static void fill(VoxelBuffer& vm, Pos lo, Pos hi, content_t id) {
    for (int z = lo.z; z <= hi.z; ++z)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) vm.set_node({x, y, z}, engine::Node(id));
  }
  static int count(const VoxelBuffer& vm, content_t id) { return (int)std::count(vm.data.begin(), vm.data.end(), id); }

 private:
  std::unique_ptr<engine::ScopedRandom> scoped_;
};

}  // namespace

TEST_F(Builders, BlobWritesLeavesWhereTheNoiseExceedsTheDistanceIntoAirAndIgnoreOnly) {
  // A constant noise of 1: leaves exactly inside the ellipsoid, strictly.
  VoxelBuffer vm = fresh();
  const Vec3 c{0.5, 5, -0.25}, a{3, 2, 2.5};
  vm.set_node({0, 5, 0}, engine::Node(TRUNK));
  vm.set_node({1, 5, 0}, engine::Node(STONE));
  vm.set_node({-1, 5, 0}, engine::Node(IGNORE));
  vm.set_node({2, 4, 0}, engine::Node(LEAVES));
  // Every seventh leaf written in the visiting order (x outer, z inner) draws 0.05: fruit.
  RangeRandom& rnd = script({0.05, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  VoxelBuffer before = vm;
  t.make_leavesblob(c, {vm.data, vm.area(), AIR, IGNORE, {}}, LEAVES, a, blob_noise(1, 0, 8, 0.5), 0.06, FRUIT);

  int written = 0;
  for (int x = -12; x <= 12; ++x)
    for (int y = -6; y <= 26; ++y)
      for (int z = -12; z <= 12; ++z) {
        Pos p{x, y, z};
        content_t was = before.get_node(p).content, now = vm.get_node(p).content;
        double d = std::sqrt(std::pow((x - c.x) / a.x, 2) + std::pow((y - c.y) / a.y, 2) + std::pow((z - c.z) / a.z, 2));
        if (d < 1 && (was == AIR || was == IGNORE)) {
          EXPECT_EQ(now, written++ % 7 == 0 ? FRUIT : LEAVES) << x << "," << y << "," << z;
        } else {
          EXPECT_EQ(now, was) << x << "," << y << "," << z;
        }
      }
  EXPECT_EQ(vm.get_node({-1, 5, 0}).content, LEAVES);  // "ignore" is filled
  EXPECT_EQ(rnd.drawn[kSeed], 1);
  EXPECT_GT(written, 50);

  // Leaves reach the box's corners where the noise exceeds the distance, never beyond the box.
  VoxelBuffer cube = fresh();
  script({0.5});
  t.make_leavesblob({0, 0, 0}, {cube.data, cube.area(), AIR, IGNORE, {}}, LEAVES, {1, 1, 1}, blob_noise(2, 0, 8, 0.5));
  EXPECT_EQ(count(cube, LEAVES), 27);
  EXPECT_EQ(cube.get_node({1, 1, 1}).content, LEAVES);
  EXPECT_EQ(cube.get_node({2, 0, 0}).content, AIR);
}

TEST_F(Builders, BlobTakesTheNoiseValuesInItsVisitingOrder) {
  // The box from (-3, 3, -3) to (4, 9, 2) is sampled from the unrounded low corner; its k-th
  // value in the map's own order (x fastest) goes to the k-th node visited (z fastest).
  const Vec3 c{0.3, 5.6, -0.2}, a{3, 2.5, 2};
  VoxelBuffer vm = fresh();
  script({0.5}, {{kSeed, {12345}}});
  t.make_leavesblob(c, {vm.data, vm.area(), AIR, IGNORE, {}}, LEAVES, a, kRound);

  engine::NoiseParams np = kRound;
  np.seed = 12345;
  const int x0 = -3, y0 = 3, z0 = -3, sx = 8, sy = 7, sz = 6;
  engine::NoiseMap map(np, t.world_seed(), sx, sy, sz);
  const double* v = map.map_3d(c - a);
  int differs_from_own_position = 0;
  for (int x = -12; x <= 12; ++x)
    for (int y = -6; y <= 26; ++y)
      for (int z = -12; z <= 12; ++z) {
        bool in_box = x >= x0 && x < x0 + sx && y >= y0 && y < y0 + sy && z >= z0 && z < z0 + sz;
        double d = std::sqrt(std::pow((x - c.x) / a.x, 2) + std::pow((y - c.y) / a.y, 2) + std::pow((z - c.z) / a.z, 2));
        size_t visit = ((size_t)(x - x0) * sy + (y - y0)) * sz + (z - z0);
        size_t own = ((size_t)(z - z0) * sy + (y - y0)) * sx + (x - x0);
        bool want = in_box && v[visit] > d;
        if (in_box && want != (v[own] > d)) ++differs_from_own_position;
        EXPECT_EQ(vm.get_node({x, y, z}).content, want ? LEAVES : AIR) << x << "," << y << "," << z;
      }
  EXPECT_GT(differs_from_own_position, 0);  // the two orders give different crowns here
}

TEST_F(Builders, TreesAtTheBufferEdgeKeepTheirPartAndWriteNothingElsewhere) {
  // The same jungle tree in a large buffer and in a small one that cuts through it: the small
  // one holds exactly the large one's nodes, crown and roots, and nothing wraps to another row.
  const Pos base{1, 2, 8};
  auto build = [&](VoxelBuffer& vm) {
    fill(vm, vm.area().min, {vm.area().max.x, 1, vm.area().max.z}, STONE);
    script({0.5}, {{kSeed, {777}}});
    t.make_jungle_tree(base, {vm.data, vm.area(), AIR, IGNORE, {}}, {8, 6.5, TRUNK, LEAVES});
    t.execute_after_mapgen();
  };
  VoxelBuffer big = fresh();
  VoxelBuffer small(IndexArea({0, 0, 0}, {9, 9, 9}), AIR);
  build(big);
  build(small);
  for (int z = 0; z <= 9; ++z)
    for (int y = 0; y <= 9; ++y)
      for (int x = 0; x <= 9; ++x)
        EXPECT_EQ(small.get_node({x, y, z}).content, big.get_node({x, y, z}).content) << x << "," << y << "," << z;
  EXPECT_GT(count(small, LEAVES), 0);
  EXPECT_GT(count(big, LEAVES), count(small, LEAVES));

  // A block array shorter than its area is left alone.
  std::vector<content_t> short_data(100, AIR);
  t.make_tree(base, {short_data, area(), AIR, IGNORE, {}}, {5, 3, TRUNK, LEAVES});
  EXPECT_EQ(std::count(short_data.begin(), short_data.end(), AIR), 100);
}

TEST_F(Builders, TrunkReplacesItsColumnAndFirAndPineTopLeavesFollowTheirDraw) {
  struct Case {
    double u;
    content_t first, second;  // by + height, by + height + 1
  } cases[] = {{0.5, LEAVES, LEAVES}, {0.7, LEAVES, STONE}, {0.97, STONE, STONE}};
  for (bool fir : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(fir) + " " + std::to_string(c.u));
      // All stone: the crowns find no air, so only the trunk and the top leaves are written.
      VoxelBuffer vm = fresh();
      fill(vm, area().min, area().max, STONE);
      vm.set_node({0, 3, 0}, engine::Node(LEAVES));
      script({c.u});
      const Pos base{0, 0, 0};
      if (fir) t.make_fir_tree(base, {vm.data, vm.area(), AIR, IGNORE, {}}, {10, 5, TRUNK, LEAVES});
      else t.make_pine_tree(base, {vm.data, vm.area(), AIR, IGNORE, {}}, {10, 5, TRUNK, LEAVES});
      for (int y = 0; y < 10; ++y) EXPECT_EQ(vm.get_node({0, y, 0}).content, TRUNK) << y;
      EXPECT_EQ(vm.get_node({0, 10, 0}).content, c.first);
      EXPECT_EQ(vm.get_node({0, 11, 0}).content, c.second);
      EXPECT_EQ(vm.get_node({0, -1, 0}).content, STONE);
      EXPECT_EQ(count(vm, TRUNK), 10);
    }
}

TEST_F(Builders, FirRingsWidenDownToTheLowHeight) {
  // Height 10, radius 5, low = by + 2 (first real 0 is the top leaves', second the low's):
  // step 0.475; rings at by + 9, 7, 4 and 2 with radii 1.675, 2.625, 4.05 and 5.
  const Pos base{0, 1, 0};
  std::map<std::pair<int64_t, int64_t>, std::deque<int64_t>> ints{{kSeed, {11, 22, 33, 44}}, {{2, 3}, {2, 3, 2, 2}}};
  VoxelBuffer fir = fresh();
  RangeRandom& rnd = script({0}, ints);
  t.make_fir_tree(base, {fir.data, fir.area(), AIR, IGNORE, {}}, {10, 5, TRUNK, LEAVES});
  EXPECT_EQ(rnd.drawn[kSeed], 4);
  EXPECT_EQ((rnd.drawn[{2, 3}]), 4);

  VoxelBuffer want = fresh();
  fill(want, {0, 1, 0}, {0, 12, 0}, TRUNK);  // the trunk and, as leaves below, the top leaves
  fill(want, {0, 11, 0}, {0, 12, 0}, LEAVES);
  script({0});
  int64_t seed = 11;
  for (int y : {10, 8, 5, 3}) {
    script({0}, {{kSeed, {seed}}});
    seed += 11;
    double r = (11 - y) * (3.8 / 8) + 1.2;
    t.make_leavesblob({0, (double)y, 0}, {want.data, want.area(), AIR, IGNORE, {}}, LEAVES, {r, 2, r}, kFir);
  }
  EXPECT_EQ(fir.data, want.data);
}

TEST_F(Builders, PineHasATopBlobAndSmallerShiftedBlobsBelowIt) {
  // Reals all 0.25: two top leaves, low = by + floor(0.45 * 10) = by + 4, every lower blob at the
  // angle pi/2 and the distance half * 0.25; steps 1, 2, 1, 2 give blobs at by + 9, 8, 6, 5.
  const Pos base{2, 0, -1};
  const double radius = 5, half = 2.5;
  std::map<std::pair<int64_t, int64_t>, std::deque<int64_t>> ints{{kSeed, {5, 6, 7, 8, 9}}, {{1, 2}, {1, 2, 1, 2}}};
  VoxelBuffer pine = fresh();
  RangeRandom& rnd = script({0.25}, ints);
  t.make_pine_tree(base, {pine.data, pine.area(), AIR, IGNORE, {}}, {10, radius, TRUNK, LEAVES});
  EXPECT_EQ(rnd.drawn[kSeed], 5);

  VoxelBuffer want = fresh();
  fill(want, {2, 0, -1}, {2, 9, -1}, TRUNK);
  fill(want, {2, 10, -1}, {2, 11, -1}, LEAVES);
  script({0.25}, {{kSeed, {5}}});
  t.make_leavesblob({2, 9, -1}, {want.data, want.area(), AIR, IGNORE, {}}, LEAVES, {radius, 1.5, radius}, kPine);
  const double angle = 2 * std::numbers::pi * 0.25, distance = half * 0.25;
  const double dx = std::cos(angle) * distance, dz = std::sin(angle) * distance;
  int64_t seed = 6;
  for (int y : {9, 8, 6, 5}) {
    script({0.25}, {{kSeed, {seed++}}});
    t.make_leavesblob({2 + dx, (double)y, -1 + dz}, {want.data, want.area(), AIR, IGNORE, {}}, LEAVES, {half, 1.5, half}, kPine);
  }
  EXPECT_EQ(pine.data, want.data);
}

TEST_F(Builders, RoundAndFlatCrownsSitOnTheirTrunks) {
  using Build = std::function<void(Pos, VoxelBuffer&)>;
  const int h = 5;
  const double r = 3.5;
  struct Case {
    const char* name;
    Build build;
    bool flat;      // centred above the trunk with half the radius upwards, and roots queued
    bool fruit;
  };
  tlm::Tlm* tp = &t;
  auto on = [tp, h, r](auto member) {
    return [tp, h, r, member](Pos p, VoxelBuffer& vm) {
      (tp->*member)(p, {vm.data, vm.area(), AIR, IGNORE, {}}, {h, r, TRUNK, LEAVES});
    };
  };
  auto with = [tp, h, r](auto member, content_t extra) {
    return [tp, h, r, member, extra](Pos p, VoxelBuffer& vm) {
      (tp->*member)(p, {vm.data, vm.area(), AIR, IGNORE, {}}, {h, r, TRUNK, LEAVES, extra});
    };
  };
  const Case cases[] = {
      {"tree", on(&tlm::Tlm::make_tree), false, false},
      {"birch", on(&tlm::Tlm::make_birch_tree), false, false},
      {"cherry blossom", on(&tlm::Tlm::make_cherry_blossom_tree), false, false},
      {"willow", on(&tlm::Tlm::make_willow_tree), false, false},
      {"apple", with(&tlm::Tlm::make_apple_tree, FRUIT), false, true},
      {"banana", with(&tlm::Tlm::make_banana_tree, FRUIT), false, true},
      {"jungle", on(&tlm::Tlm::make_jungle_tree), true, false},
      {"mangrove", with(&tlm::Tlm::make_mangrove_tree, ROOT), true, false},
  };
  const Pos base{-1, 2, 3};
  // Every fourth leaf draw is below 0.06: fruit where the crown takes any.
  const std::vector<double> reals{0.03, 0.5, 0.7, 0.2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoxelBuffer got = fresh();
    script(reals, {{kSeed, {4242}}});
    c.build(base, got);
    EXPECT_EQ(t.after_mapgen.local().size(), c.flat ? 1u : 0u);
    t.after_mapgen.local().clear();

    VoxelBuffer want = fresh();
    fill(want, base, base + Pos{0, h - 1, 0}, TRUNK);
    script(reals, {{kSeed, {4242}}});
    Vec3 centre{(double)base.x, (double)base.y + (c.flat ? h : h - 1), (double)base.z};
    t.make_leavesblob(centre, {want.data, want.area(), AIR, IGNORE, {}}, LEAVES, {r, c.flat ? r / 2 : r, r}, c.flat ? kFlat : kRound, c.fruit ? 0.06 : 0, FRUIT);
    EXPECT_EQ(got.data, want.data);
    EXPECT_EQ(count(got, FRUIT) > 0, c.fruit);
  }
}

TEST_F(Builders, RootsGrowInTheFirstAirOfTheNineColumns) {
  // Mangrove of height 3 at by = 2 on stone: its crown is centred at by + 3 with half-height 1,
  // so the outer columns meet air at by; a hole at (bx + 1, bz + 1) lets that one meet it at
  // by - 1; stone at by + 4 closes the trunk's column.
  const Pos base{0, 2, 0};
  VoxelBuffer vm = fresh();
  fill(vm, area().min, {12, 1, 12}, STONE);
  vm.set_node({1, 1, 1}, engine::Node(AIR));
  vm.set_node({0, 6, 0}, engine::Node(STONE));
  script({0.5});
  t.make_mangrove_tree(base, {vm.data, vm.area(), AIR, IGNORE, {}}, {3, 2, TRUNK, LEAVES, ROOT});
  ASSERT_EQ(t.after_mapgen.local().size(), 1u);

  // Columns x outer, z inner; (0, 0) is the trunk's and draws nothing.
  auto owned = std::make_unique<engine::ScriptedRandom>(
      std::vector<double>{0.7, 0.5, 0.7, 0.5, 0.5, 0.59, 0.6, 0.1, 0.9, 0.9, 0.3, 0.3, 0.5, 0.9});
  engine::ScriptedRandom* rnd = owned.get();
  {
    engine::ScopedRandom scoped(std::move(owned));
    t.execute_after_mapgen();
    EXPECT_EQ(rnd->remaining(), 0u);
    EXPECT_EQ(rnd->extra_draws(), 0);
  }
  struct Want {
    int x, z;
    content_t below, at;  // by - 1 and by
  } want[] = {{-1, -1, STONE, AIR},  {-1, 0, ROOT, AIR},  {-1, 1, ROOT, ROOT}, {0, -1, ROOT, AIR},
              {0, 1, ROOT, AIR},     {1, -1, STONE, AIR}, {1, 0, ROOT, ROOT}};
  for (const Want& w : want) {
    SCOPED_TRACE(std::to_string(w.x) + "," + std::to_string(w.z));
    EXPECT_EQ(vm.get_node({w.x, 1, w.z}).content, w.below);
    EXPECT_EQ(vm.get_node({w.x, 2, w.z}).content, w.at);
  }
  // The hole's column: its first air is at by - 1, so the root goes to by - 2.
  EXPECT_EQ(vm.get_node({1, 0, 1}).content, ROOT);
  EXPECT_EQ(vm.get_node({1, 1, 1}).content, AIR);
  EXPECT_EQ(vm.get_node({0, 2, 0}).content, TRUNK);
  EXPECT_TRUE(t.after_mapgen.local().empty());

  // A jungle tree's roots are of its trunk.
  VoxelBuffer jungle = fresh();
  fill(jungle, area().min, {12, 1, 12}, STONE);
  script({0.5});
  t.make_jungle_tree(base, {jungle.data, jungle.area(), AIR, IGNORE, {}}, {8, 5, TRUNK, LEAVES});
  script({0});
  t.execute_after_mapgen();
  EXPECT_EQ(jungle.get_node({1, 1, 0}).content, TRUNK);
  EXPECT_EQ(jungle.get_node({1, 2, 0}).content, TRUNK);
}

TEST_F(Builders, EachBuilderLogsItsTreeAtLevelThree) {
  const std::pair<const char*, std::function<void(VoxelBuffer&)>> cases[] = {
      {"tree", [&](VoxelBuffer& v) { t.make_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES}); }},
      {"apple tree",
       [&](VoxelBuffer& v) { t.make_apple_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES, FRUIT}); }},
      {"banana tree",
       [&](VoxelBuffer& v) { t.make_banana_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES, FRUIT}); }},
      {"birch tree",
       [&](VoxelBuffer& v) { t.make_birch_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES}); }},
      {"cherry blossom tree",
       [&](VoxelBuffer& v) {
         t.make_cherry_blossom_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES});
       }},
      {"willow tree",
       [&](VoxelBuffer& v) { t.make_willow_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES}); }},
      {"jungle tree",
       [&](VoxelBuffer& v) { t.make_jungle_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES}); }},
      {"mangrove tree",
       [&](VoxelBuffer& v) {
         t.make_mangrove_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES, ROOT});
       }},
      {"fir tree",
       [&](VoxelBuffer& v) { t.make_fir_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES}); }},
      {"pine tree",
       [&](VoxelBuffer& v) { t.make_pine_tree({1, 2, 3}, {v.data, v.area(), AIR, IGNORE, {}}, {4, 3, TRUNK, LEAVES}); }},
  };
  script({0.5});
  for (auto& [kind, build] : cases) {
    VoxelBuffer vm = fresh();
    t.loglevel = 3;
    testing::internal::CaptureStdout();
    build(vm);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("[Tolvane Mapgen] Generating ") + kind + " at (1,2,3) ...\n");
    t.loglevel = 2;
    testing::internal::CaptureStdout();
    build(vm);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  t.after_mapgen.local().clear();
}

TEST(ValleyTreeReach, HoldsEveryTreeOfTheDrawnSizes) {
  // Built with the largest draws into a buffer of exactly the reach, no node is lost: the same
  // tree in a far larger buffer has no node outside it.
  auto w = world();
  tlm::Tlm& t = table(*w);
  struct Case {
    tlm::TreeKind kind;
    int height;
    double radius;
  } cases[] = {{tlm::TreeKind::willow, 7, 6},   {tlm::TreeKind::jungle, 11, 8}, {tlm::TreeKind::mangrove, 4, 5},
               {tlm::TreeKind::fir, 14, 6},     {tlm::TreeKind::pine, 14, 6},   {tlm::TreeKind::apple, 4, 4},
               {tlm::TreeKind::birch, 8, 3},    {tlm::TreeKind::tree, 1, 0.5}};
  for (const Case& c : cases) {
    VoxelBuffer vm(IndexArea({-30, -30, -30}, {30, 40, 30}), AIR);
    engine::ScopedRandom rnd(std::make_unique<RangeRandom>(std::vector<double>{0.01, 0.99, 0.5}));
    tlm::build_tree(t, c.kind, {0, 0, 0}, {vm.data, vm.area(), AIR, IGNORE, {}}, {c.height, c.radius, TRUNK, LEAVES, ROOT});
    t.execute_after_mapgen();
    tlm::Reach reach = tlm::tree_reach(c.height, c.radius);
    IndexArea box(reach.lo, reach.hi);
    for (size_t i = 0; i < vm.data.size(); ++i)
      if (vm.data[i] != AIR) {
        EXPECT_TRUE(box.contains(vm.area().position((int64_t)i))) << (int)c.kind;
      }
  }
}
