#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/mapgen/mapgen.h"
#include "mods/tolvane_mapgen/tests/util.h"

using namespace valley_test;
using engine::Pos;

namespace {

// A small chunk whose columns are all alike (constant noises), generated from the given tlm.conf;
// its y range runs from lo to lo + 31. Plants registered before generating see the conditions;
// the plant table stays out, so that nothing else claims or covers a surface.
struct Small {
  std::unique_ptr<testing_world::TestWorld> w;
  engine::VoxelBuffer vm;
  Pos minp, maxp;
  std::vector<tlm::Conditions> seen;  // the conditions at (0, z = 0)
  std::vector<Pos> seen_at;

  Small(const std::string& conf, int lo)
      : w(world(conf + "plants = false\ntrees = false\n")), minp{-8, lo, -8}, maxp{7, lo + 31, 7} {
    vm = chunk_buffer(minp, maxp);
  }
  tlm::Tlm& t() { return table(*w); }
  void watch() {
    tlm::PlantDef spy;
    spy.nodes = tlm::PlantNodes::one("air");
    spy.cover = 0;
    spy.check = [this](const tlm::Conditions& c, Pos p) {
      if (p.x == 0 && p.z == 0) {
        seen.push_back(c);
        seen_at.push_back(p);
      }
      return false;
    };
    t().register_plant(std::move(spy));
  }
  void generate() { t().generate_in(vm, minp, maxp, 0); }
  std::string at(int y) { return name_at(**w, vm, {0, y, 0}); }
};

// The worked surface node: v1 = 11 and noise 3 = 2 give a base ground of 15; noise 2 = 0.5,
// v4 = 0.6, v5 = 2 and noise 6 = 1 put the top of the ground at y = 20; noise 7 = 4.25 gives a
// thickness of 3 there; v13 = 0.2, v15 = -0.1, v18 = 0.3 and v17 = 2.
std::map<int, double> worked(std::map<int, double> more = {}) {
  std::map<int, double> n{{1, 11}, {2, 0.5}, {3, 2}, {4, 0.6}, {5, 2}, {6, 1}, {7, 4.25},
                          {13, 0.2}, {15, -0.1}, {18, 0.3}, {17, 2}};
  for (auto [k, v] : more) n[k] = v;
  return n;
}
const std::string kFlat = "ores = false\ncaves = false\n";

}  // namespace

TEST(ValleyGround, WorkedSurfaceNode) {
  Small s(constant_noises(worked()) + kFlat, 0);
  s.watch();
  s.generate();
  EXPECT_EQ(s.at(19), "default:dirt");
  EXPECT_EQ(s.at(20), "default:dirt_with_grass");
  EXPECT_EQ(s.at(21), "air");
  ASSERT_EQ(s.seen.size(), 1u);
  EXPECT_EQ(s.seen_at[0], (Pos{0, 21, 0}));
  const tlm::Conditions& c = s.seen[0];
  EXPECT_NEAR(c.humidity, 2.518, 5e-4);
  EXPECT_NEAR(c.temp, 1.701, 5e-4);
  EXPECT_NEAR(c.sea_water, 0.1114, 5e-5);
  EXPECT_NEAR(c.river_water, 0.3150, 5e-5);
  EXPECT_NEAR(c.water, 0.3913, 5e-5);
  EXPECT_NEAR(c.thickness, 3, 1e-9);
  EXPECT_NEAR(c[tlm::Noise::rivers], 0.45, 1e-12);
  EXPECT_DOUBLE_EQ(c[tlm::Noise::valley_depth], 4);
  EXPECT_DOUBLE_EQ(c[tlm::Noise::base_height], 11);
  EXPECT_DOUBLE_EQ(c[tlm::Noise::filling], 1);
  EXPECT_DOUBLE_EQ(c[tlm::Noise::temperature], 2);
  // Every column is alike: one surface each, handed over once.
  EXPECT_EQ(std::count(s.vm.data.begin(), s.vm.data.end(), *(*s.w)->registry().content_id("default:dirt_with_grass")),
            16 * 16);
}

TEST(ValleyGround, CaveNoisesInTheConditions) {
  struct Case {
    const char* conf;
    std::map<int, double> noises;
    double v8, v12;
    std::optional<double> v19;
  } cases[] = {
      {"caves = false\n", {}, -1, -1, std::nullopt},
      // Four-noise caves that leave this ground whole (noise 8 = 1 is no cave anywhere).
      {"", {{8, 1}, {12, 0.3}}, 1, 0.3, std::nullopt},
      {"simple_caves = true\n", {{19, 0.5}, {20, 0.5}}, -1, -1, 0.5},
  };
  for (const Case& k : cases) {
    Small s(constant_noises(worked(k.noises)) + "ores = false\n" + k.conf, 0);
    s.watch();
    s.generate();
    ASSERT_EQ(s.seen.size(), 1u) << k.conf;
    EXPECT_DOUBLE_EQ(s.seen[0][tlm::Noise::cave1], k.v8) << k.conf;
    EXPECT_DOUBLE_EQ(s.seen[0][tlm::Noise::lava], k.v12) << k.conf;
    EXPECT_EQ(s.seen[0].simple_cave1, k.v19) << k.conf;
    EXPECT_EQ(s.seen[0].simple_cave2, k.v19) << k.conf;
  }
}

TEST(ValleyGround, SoilFamilies) {
  struct Case {
    double v13, v14, v15;
    const char* surface;
    const char* below;
  } cases[] = {
      {0.4, 0.2, 0.1, "default:dirt_with_grass", "default:dirt"},
      {0.5, 0.5, 0.5, "default:dirt_with_grass", "default:dirt"},  // the threshold itself is not passed
      {0.8, 0.8, 0.1, "tolvane_mapgen:dirt_clayey_with_grass", "tolvane_mapgen:dirt_clayey"},  // clay wins ties
      {0.1, 0.8, 0.8, "tolvane_mapgen:dirt_silty_with_grass", "tolvane_mapgen:dirt_silty"},    // silt before sand
      {0.1, 0.2, 0.7, "tolvane_mapgen:dirt_sandy_with_grass", "tolvane_mapgen:dirt_sandy"},
      {1.2, 0.2, 0.1, "tolvane_mapgen:red_clay", "tolvane_mapgen:red_clay"},
      {0.1, 1.2, 0.1, "tolvane_mapgen:silt", "tolvane_mapgen:silt"},
      {0.1, 0.2, 0.9, "default:desert_sand", "default:desert_sand"},
  };
  for (const Case& k : cases) {
    // v18 = 0.5 keeps every one of them humid; noise 16 = 0 leaves no beach.
    Small s(constant_noises(worked({{13, k.v13}, {14, k.v14}, {15, k.v15}, {18, 0.5}})) + kFlat, 0);
    s.generate();
    EXPECT_EQ(s.at(20), k.surface) << k.v13 << " " << k.v14 << " " << k.v15;
    EXPECT_EQ(s.at(19), k.below) << k.v13 << " " << k.v14 << " " << k.v15;
  }
}

TEST(ValleyGround, BeachesSnowAndDryGrass) {
  // Snow from y = 10 up with constant noise 17 (the snow threshold falls with the snow level).
  const std::string cold = "average_snow_level = 10\n";
  struct Case {
    std::map<int, double> noises;
    std::string conf;
    const char* surface;
    const char* below;
    const char* above;
  } cases[] = {
      // Beach level 0.6 * 40 + 1 = 25 lies above the surface: sand on top and beneath, cold or not.
      {{{15, 0.6}, {16, 40}}, "", "default:sand", "default:sand", "air"},
      {{{15, 0.6}, {16, 40}}, cold, "default:sand", "default:sand", "air"},
      // Beach level 0.6 * 10 + 1 = 7 lies below it: the sandy family.
      {{{15, 0.6}, {16, 10}, {18, 0.5}}, "", "tolvane_mapgen:dirt_sandy_with_grass", "tolvane_mapgen:dirt_sandy", "air"},
      {{}, cold, "default:dirt_with_snow", "default:dirt", "default:snow"},
      {{{13, 0.8}, {18, -2}}, "", "tolvane_mapgen:dirt_clayey_with_dry_grass", "tolvane_mapgen:dirt_clayey", "air"},
  };
  for (const Case& k : cases) {
    Small s(constant_noises(worked(k.noises)) + kFlat + k.conf, 0);
    s.generate();
    EXPECT_EQ(s.at(20), k.surface) << k.conf << k.surface;
    EXPECT_EQ(s.at(19), k.below) << k.conf << k.surface;
    EXPECT_EQ(s.at(21), k.above) << k.conf << k.surface;
  }
}

TEST(ValleyGround, ThresholdsMetExactly) {
  // Humidity equal to the dry threshold is dry; a hair above it is not.
  auto clayey = constant_noises(worked({{13, 0.8}}));
  double h = 0;
  {
    Small probe(clayey + kFlat, 0);
    h = probe.t().get_humidity({0, 20, 0});
  }
  for (auto [threshold, want] : {std::pair{h, "tolvane_mapgen:dirt_clayey_with_dry_grass"},
                                 {std::nextafter(h, 0.0), "tolvane_mapgen:dirt_clayey_with_grass"}}) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", threshold);  // read back to the same number
    Small s(clayey + kFlat + "dry_dirt_threshold = " + text + "\n", 0);
    s.generate();
    EXPECT_EQ(s.at(20), want);
  }

  // A flat column (no valley, no slopes) whose ground ends at y = 99: the temperature above it,
  // at 100, equals the snow threshold with v17 = 2.
  Small s(constant_noises({{1, 99.5}, {2, 0.05}, {3, 0}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}}) + kFlat, 80);
  s.generate();
  EXPECT_DOUBLE_EQ(s.t().get_temperature({0, 100, 0}), s.t().params.snow_threshold);
  EXPECT_EQ(s.at(99), "default:dirt_with_snow");
  EXPECT_EQ(s.at(100), "default:snow");
}

TEST(ValleyGround, SurfaceWithoutDirtIsStone) {
  // Noise 7 = 0.5: the dirt no longer thins with height and stays 0.5 thick; with draws of 0 the
  // dirt depth is 0 everywhere.
  for (bool cold : {false, true}) {
    auto r = constant_random(0);
    Small s(constant_noises(worked({{7, 0.5}})) + kFlat + (cold ? "average_snow_level = 10\n" : ""), 0);
    s.generate();
    EXPECT_EQ(s.at(19), "default:stone");
    EXPECT_EQ(s.at(20), "default:stone");
    EXPECT_EQ(s.at(21), cold ? "default:snow" : "air");
  }
}

TEST(ValleyGround, DeepDirtBeyondTheNoiseMap) {
  // Noise 7 = 40 makes the dirt deeper than the six rows the noise-6 map has above the chunk:
  // the chunk's top rows still find the open air above the ground, and are dirt.
  // The ground reaches y = 29, above the chunk's top row 28; the map reaches 34.
  Small s(constant_noises(worked({{7, 40}, {1, 20}})) + kFlat, -3);
  s.generate();
  for (int y = -3; y <= 28; ++y) EXPECT_EQ(s.at(y), "default:dirt") << y;
}

TEST(ValleyGround, FourNoiseCavesAndLava) {
  // Caves everywhere (noise 11 = 0.2 is small), and v11 + v12 = 1.1 above 2 ^ (y / 2000) for
  // every y of the chunk: lava up to the lava ceiling, open cave above it, also below sea level.
  auto conf = [](const std::string& more) {
    return constant_noises(worked({{11, 0.2}, {12, 0.9}})) + "ores = false\n" + more;
  };
  struct Case {
    std::string more;
    int lava_top;
  } cases[] = {{"", -1}, {"lava_max_height = -5\n", -5}};
  for (const Case& k : cases) {
    Small s(conf(k.more), -16);
    s.generate();
    EXPECT_EQ(s.at(k.lava_top), "default:lava_source") << k.more;
    EXPECT_EQ(s.at(k.lava_top + 1), "air") << k.more;
    EXPECT_EQ(s.at(1), "air") << k.more;
    EXPECT_EQ(s.at(15), "air") << k.more;
  }
}

TEST(ValleyGround, SimpleCaveLavaLiesOnStoneBelowTheCeiling) {
  // Real noise with small spreads gives many small caves; lava needs stone right below, a
  // node above the chunk's lowest row and a height of at most -1.
  auto w = world("simple_caves = true\nores = false\n"
                 "noise_19 = 0, 0.1, (8,8,8), -8402, 3, 0.5, 2\nnoise_20 = 0, 0.1, (8,8,8), 3944, 3, 0.5, 2\n");
  engine::Api& api = **w;
  const Pos minp{-32, -112, -32}, maxp{47, -33, 47};
  auto vm = chunk_buffer(minp, maxp);
  table(*w).generate_in(vm, minp, maxp, 0);
  const engine::content_t lava = *api.registry().content_id("default:lava_source"),
                          stone = *api.registry().content_id("default:stone");
  int found = 0;
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int y = minp.y; y <= maxp.y; ++y)
      for (int x = minp.x; x <= maxp.x; ++x)
        if (vm.get_node({x, y, z}).content == lava) {
          ++found;
          EXPECT_GT(y, minp.y);
          EXPECT_EQ(vm.get_node({x, y - 1, z}).content, stone) << x << "," << y << "," << z;
        }
  EXPECT_GT(found, 0);

  // Above -1 nothing qualifies.
  const Pos up{-32, -32, -32}, top{47, 47, 47};
  auto vm2 = chunk_buffer(up, top);
  table(*w).generate_in(vm2, up, top, 0);
  for (int z = up.z; z <= top.z; ++z)
    for (int y = 0; y <= top.y; ++y)
      for (int x = up.x; x <= top.x; ++x) ASSERT_NE(vm2.get_node({x, y, z}).content, lava);
}

TEST(ValleyGround, OresOffLeavesNoOreOfAnyPackage) {
  auto ores_in = [](const std::string& conf) {
    auto w = world(constant_noises(worked()) + conf);
    engine::Api& api = **w;
    // One more ore of another package, in every stone node.
    engine::OreDef all;
    all.ore = "default:sandstonebrick";
    all.wherein = {"default:stone"};
    all.clust_scarcity = 1;
    all.clust_num_ores = 1;
    all.clust_size = 1;
    api.mapgen().register_ore(all);
    std::set<engine::content_t> ids;
    // Dirt and sand blobs are left out: the generator writes those blocks itself.
    for (const auto& o : api.mapgen().ores())
      if (o.ore != "default:dirt" && o.ore != "default:sand")
        if (auto id = api.registry().content_id(o.ore)) ids.insert(*id);
    auto vm = chunk_buffer(kMinp, kMaxp);
    table(*w).generate_in(vm, kMinp, kMaxp, 0);
    return std::count_if(vm.data.begin(), vm.data.end(), [&](engine::content_t c) { return ids.count(c) > 0; });
  };
  EXPECT_EQ(ores_in("ores = false\ncaves = false\n"), 0);
  EXPECT_GT(ores_in("caves = false\n"), 0);
}
