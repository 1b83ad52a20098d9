/*
 * Checks how light spreads through nodes, first in buffers held in memory and then on a live map.
 * The buffer tests carve out a scene, run calc_lighting and read the two banks packed into param1,
 * day and night, through small helpers. The live tests start from a random cube lit once in full,
 * let changes mend the light piece by piece, and count the nodes where it differs from
 * calc_lighting run afresh on a copy. A change therefore has to start from exact light, or old
 * errors would be counted against it.
 */
#include "engine/mapgen/light.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/map/map.h"
#include "engine/mapgen/tests/test_content.h"

using namespace engine;

namespace {

int day_at(const VoxelBuffer& vm, Pos p) { return light_day(vm.get_node(p).param1); }
int night_at(const VoxelBuffer& vm, Pos p) { return light_night(vm.get_node(p).param1); }

void fill(VoxelBuffer& vm, Pos a, Pos b, content_t c) {
  for (int z = a.z; z <= b.z; ++z)
    for (int y = a.y; y <= b.y; ++y)
      for (int x = a.x; x <= b.x; ++x) vm.set_node({x, y, z}, Node(c));
}

TEST(Light, SunlightFallsUndimmedDownOpenColumnsAndDimsThroughLeaves) {
  svc_test::Content c;
  // All stone to begin with, so light can enter only where air is carved out.
  VoxelBuffer vm(IndexArea({0, 0, 0}, {15, 31, 15}), c.stone);
  fill(vm, {8, 5, 8}, {8, 31, 8}, CONTENT_AIR);  // a shaft open to the sky
  vm.set_node({8, 20, 8}, Node(c.glass));
  vm.set_node({9, 10, 8}, Node(CONTENT_AIR));  // a pocket beside the shaft
  fill(vm, {3, 20, 3}, {3, 31, 3}, CONTENT_AIR);
  vm.set_node({3, 28, 3}, Node(c.leaves));
  calc_lighting(vm, c.reg);

  // The glass at y = 20 is inside this range, so it must pass full sun on without dimming it.
  for (int y = 5; y <= 31; ++y) {
    EXPECT_EQ(day_at(vm, {8, y, 8}), LIGHT_SUN) << y;
    EXPECT_EQ(night_at(vm, {8, y, 8}), 0) << y;
  }
  EXPECT_EQ(day_at(vm, {9, 10, 8}), 14);
  EXPECT_EQ(day_at(vm, {8, 4, 8}), 0);  // stone takes no light
  EXPECT_EQ(day_at(vm, {3, 29, 3}), LIGHT_SUN);
  // Leaves end the free fall of sunlight: 14 in the leaves, then one less for each node down, so
  // eight nodes lower at y = 20 it is 14 - 8 = 6.
  EXPECT_EQ(day_at(vm, {3, 28, 3}), 14);
  EXPECT_EQ(day_at(vm, {3, 27, 3}), 13);
  EXPECT_EQ(day_at(vm, {3, 20, 3}), 6);

  // The same buffer deep underground has no sky above it.
  VoxelBuffer deep(IndexArea({0, -60, 0}, {15, -29, 15}), c.stone);
  // This shaft also reaches the top of its buffer, so only the depth can explain why no sun
  // enters.
  fill(deep, {8, -55, 8}, {8, -29, 8}, CONTENT_AIR);
  calc_lighting(deep, c.reg);
  EXPECT_EQ(day_at(deep, {8, -29, 8}), 0);

  // A box inside the buffer reads the sky from the node above it.
  VoxelBuffer part(IndexArea({0, 0, 0}, {3, 9, 0}), CONTENT_AIR);
  part.set_node({1, 9, 0}, Node(c.stone));
  part.set_node({2, 9, 0}, Node(CONTENT_AIR, light_pack(LIGHT_SUN, 0)));
  // Row y = 9 stays out of the box and acts as its sky. Only x = 2 carries sun there, so x = 1
  // gets 15 - 1 = 14 from the side and x = 0 gets 13.
  calc_lighting(part, c.reg, {0, 0, 0}, {3, 8, 0});
  EXPECT_EQ(day_at(part, {1, 3, 0}), 14);  // shaded: lit sideways from the sunlit column
  EXPECT_EQ(day_at(part, {0, 3, 0}), 13);
  EXPECT_EQ(day_at(part, {2, 3, 0}), LIGHT_SUN);
  EXPECT_EQ(light_day(part.get_node({1, 9, 0}).param1), 0);  // outside the box: untouched
}

TEST(Light, SourcesFallOffByOnePerStepInBothBanks) {
  svc_test::Content c;
  struct Case {
    const char* name;
    int source;  // as registered
    int shines;  // as it shines
  } cases[] = {{"torch", -1, 13}, {"lava", -2, 13}, {"lamp12", 12, 12}, {"lamp4", 4, 4},
               {"lamp8", 8, 8},   {"lamp14", 14, 14}, {"lamp15", 15, 14}};
  for (const auto& k : cases) {
    // -1 and -2 are markers for the torch and lava that the content already has, not light levels.
    // The other cases register a lamp of their own.
    content_t src = k.source == -1 ? c.torch : k.source == -2 ? c.lava_src : c.add(k.name, c.lamp(k.source));
    VoxelBuffer vm(IndexArea({0, -50, 0}, {20, -50, 0}), CONTENT_AIR);  // a dark tunnel
    vm.set_node({0, -50, 0}, Node(src));
    calc_lighting(vm, c.reg);
    for (int d = 0; d <= 20; ++d) {
      // The source node itself holds the full value at d = 0, and the floor of 0 keeps far nodes
      // from going negative: lamp4 gives 4, 3, 2, 1, 0, 0. A lamp registered at 15 is expected to
      // shine at 14, one below the sun.
      int want = std::max(k.shines - d, 0);
      ASSERT_EQ(day_at(vm, {d, -50, 0}), want) << k.name << " at " << d;
      ASSERT_EQ(night_at(vm, {d, -50, 0}), want) << k.name << " at " << d;
    }
  }
}

TEST(Light, WallsStopLightAndHolesLetItRoundThem) {
  svc_test::Content c;
  VoxelBuffer vm(IndexArea({0, -40, 0}, {20, -36, 6}), CONTENT_AIR);
  // The wall fills the whole cross-section of the buffer, so there is no way round it until the
  // hole is made.
  fill(vm, {10, -40, 0}, {10, -36, 6}, c.stone);
  vm.set_node({5, -38, 3}, Node(c.torch));
  calc_lighting(vm, c.reg);
  EXPECT_EQ(night_at(vm, {9, -38, 3}), 9);
  EXPECT_EQ(night_at(vm, {10, -38, 3}), 0);
  EXPECT_EQ(night_at(vm, {11, -38, 3}), 0);

  vm.set_node({10, -38, 6}, Node(CONTENT_AIR));  // a hole at the wall's edge
  calc_lighting(vm, c.reg);
  EXPECT_EQ(night_at(vm, {10, -38, 6}), 13 - 5 - 3);
  // Light has to take the detour: 5 along x and 3 along z to the hole, 1 through it and 3 back,
  // which leaves 13 - 12 = 1.
  EXPECT_EQ(night_at(vm, {11, -38, 3}), 13 - 5 - 3 - 1 - 3);
}

TEST(Light, DayAndNight) {
  EXPECT_DOUBLE_EQ(daylight_ratio(0.5), 1.0);
  EXPECT_DOUBLE_EQ(daylight_ratio(0.0), 0.25);
  EXPECT_DOUBLE_EQ(daylight_ratio(1.5), 1.0);  // wraps
  EXPECT_GT(daylight_ratio(0.22), 0.25);
  EXPECT_LT(daylight_ratio(0.22), 1.0);
  uint8_t open_sky = light_pack(LIGHT_SUN, 0), by_torch = light_pack(13, 13), shade = light_pack(14, 2);
  EXPECT_EQ(light_at_time(open_sky, 0.5), 15);
  EXPECT_LT(light_at_time(open_sky, 0.0), 13);
  // Both banks hold 13, so the hour must make no difference.
  EXPECT_EQ(light_at_time(by_torch, 0.0), 13);
  EXPECT_EQ(light_at_time(by_torch, 0.5), 13);
  // The result is above the night bank's 2, so the day bank still counts at this hour.
  EXPECT_EQ(light_at_time(shade, 0.95), 4);

  svc_test::Content c;
  Map map(c.reg);
  EXPECT_FALSE(node_light_at(map, {0, 0, 0}, 0.5));
  map.create_block({0, 0, 0});
  map.set_node_raw({1, 2, 3}, Node(CONTENT_AIR, open_sky));
  EXPECT_EQ(node_light_at(map, {1, 2, 3}, 0.5), 15);
  // A quarter of 15 is 3.75, which must come out as 4 and not be cut to 3.
  EXPECT_EQ(node_light_at(map, {1, 2, 3}, 0.0), 4);
}

// The live map's light after any sequence of changes equals the light computed from scratch.
class LiveLight : public ::testing::Test {
 protected:
  svc_test::Content c;
  // Built from c.reg, so c has to be declared before it.
  Map map{c.reg};
  Pos lo{0, 0, 0}, hi{47, 47, 47};  // 3^3 blocks; their top is open to the sky

  void SetUp() override {
    for (int z = 0; z < 3; ++z)
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) map.create_block({x, y, z});
    PcgRandom rng(7);
    VoxelBuffer vm;
    vm.read_from_map(map, lo, hi);
    for (size_t i = 0; i < vm.data.size(); ++i) vm.data[i] = random_content(rng);
    // The light must be exact before the cube is stored, because the tests compare from this state
    // onwards.
    calc_lighting(vm, c.reg);
    vm.write_to_map(map);
  }
  content_t random_content(PcgRandom& rng) {
    const content_t pick[] = {CONTENT_AIR, CONTENT_AIR, CONTENT_AIR, CONTENT_AIR, c.stone, c.stone,
                              c.glass,     c.leaves,    c.torch,     c.lava_src};
    int64_t k = rng.next(0, 99);
    // The two light sources sit at indices 8 and 9 and come up about once in a hundred each; all
    // other draws use the first eight entries, half of them air.
    return k < 2 ? pick[8 + k] : pick[rng.next(0, 7)];
  }
  // Number of nodes whose light differs from a fresh computation.
  int mismatches() {
    VoxelBuffer vm;
    vm.read_from_map(map, lo, hi);
    // The copy has to be taken first, since calc_lighting overwrites param1 in this same buffer.
    // Nothing is written back, so counting does not mend the map.
    std::vector<uint8_t> live = vm.param1;
    calc_lighting(vm, c.reg);
    int bad = 0;
    for (size_t i = 0; i < live.size(); ++i) bad += live[i] != vm.param1[i];
    return bad;
  }
};

TEST_F(LiveLight, NodeChangesKeepTheLightExact) {
  // Nothing calls the updater directly: set_node alone must bring the light up to date, so it has
  // to exist before the first change.
  LightUpdater updater(map);
  PcgRandom rng(11);
  // Scripted first: a torch placed and taken away, a roof over a shaft and off again.
  map.set_node({20, 20, 20}, Node(c.torch));
  ASSERT_EQ(mismatches(), 0);
  map.set_node({20, 20, 20}, Node(CONTENT_AIR));
  ASSERT_EQ(mismatches(), 0);
  for (int y = 0; y <= 47; ++y) map.set_node({30, y, 30}, Node(CONTENT_AIR));
  ASSERT_EQ(light_day(map.get_node({30, 0, 30}).param1), LIGHT_SUN);
  map.set_node({30, 47, 30}, Node(c.stone));
  // How much light seeps in from the sides depends on the random surroundings, so only the loss of
  // full sun is checked here and the count below judges the rest.
  EXPECT_LT(light_day(map.get_node({30, 0, 30}).param1), LIGHT_SUN);
  ASSERT_EQ(mismatches(), 0);
  map.set_node({30, 47, 30}, Node(c.glass));
  EXPECT_EQ(light_day(map.get_node({30, 0, 30}).param1), LIGHT_SUN);
  ASSERT_EQ(mismatches(), 0);
  for (int step = 0; step < 100; ++step) {
    Pos p{(int)rng.next(0, 47), (int)rng.next(0, 47), (int)rng.next(0, 47)};
    map.set_node(p, Node(random_content(rng)));
    ASSERT_EQ(mismatches(), 0) << "after change " << step;
  }
}

TEST_F(LiveLight, BufferWriteBacksKeepTheLightExact) {
  PcgRandom rng(5);
  for (int round = 0; round < 6; ++round) {
    // The corner goes no higher than 40, so the box of 7 nodes a side ends at 46 at most and stays
    // inside the cube.
    Pos a{(int)rng.next(0, 40), (int)rng.next(0, 40), (int)rng.next(0, 40)};
    VoxelBuffer vm;
    vm.read_from_map(map, a, a + Pos{6, 6, 6});
    for (int k = 0; k < 60; ++k)
      vm.set_node(a + Pos{(int)rng.next(0, 6), (int)rng.next(0, 6), (int)rng.next(0, 6)}, Node(random_content(rng)));
    if (round % 2 == 0) {
      write_to_map_with_light(vm, map, c.reg);
    } else {
      // The plain write also stores the buffer's outdated light, so the update must follow it and
      // cover the same box.
      vm.write_to_map(map);
      update_light_in_box(map, c.reg, vm.area().min, vm.area().max);
    }
    ASSERT_EQ(mismatches(), 0) << "round " << round;
  }
}

}  // namespace
