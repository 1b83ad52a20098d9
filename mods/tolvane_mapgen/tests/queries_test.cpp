#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/players/players.h"
#include "mods/tolvane_mapgen/tests/util.h"

using namespace valley_test;
using engine::Vec3;
using tlm::Pos2d;

TEST(ValleyQueries, TemperatureAndSnow) {
  auto w = world(constant_noises({{12, 0.5}, {17, 2}}));
  tlm::Tlm& t = table(*w);
  // At 0 the underground formula applies and its heat term vanishes.
  EXPECT_DOUBLE_EQ(t.get_temperature({3, 0, 4}), 2);
  // At 100 the temperature equals the snow threshold, which counts as snow.
  EXPECT_NEAR(t.get_temperature({0, 100, 0}), 0.92587, 1e-5);
  EXPECT_EQ(t.get_temperature({0, 100, 0}), t.params.snow_threshold);
  EXPECT_TRUE(t.test_snow({0, 100, 0}));
  EXPECT_FALSE(t.test_snow({0, 99, 0}));
  // Below 0: 2 * 0.5^(100/90) + 20 * 1.5 * (1 - 2^(-100/2000)).
  EXPECT_NEAR(t.get_temperature({0, -100, 0}), 0.92587 + 30 * (1 - std::pow(2.0, -0.05)), 1e-5);
}

TEST(ValleyQueries, HumidityOfASurfaceNode) {
  // v13 = 0.2, v15 = -0.1, v18 = 0.3; base ground 15; noise 7 at 4.25 makes the dirt
  // thickness 3 at y = 20 (its offset also sets the dirt reduction).
  auto w = world(constant_noises({{1, 15}, {7, 4.25}, {13, 0.2}, {15, -0.1}, {18, 0.3}, {17, 2}}));
  tlm::Tlm& t = table(*w);
  EXPECT_NEAR(t.get_humidity_raw({5, 5}), 1.866, 1e-3);
  EXPECT_NEAR(t.get_humidity({5, 20, 5}), 2.518, 1e-3);
  EXPECT_FALSE(t.test_dry({5, 20, 5}));
  EXPECT_NEAR(t.get_temperature({5, 21, 5}), 1.701, 1e-3);
  EXPECT_FALSE(t.test_snow({5, 21, 5}));
  auto dry = world(constant_noises({{1, 15}, {7, 4.25}, {13, 0.2}, {15, -0.1}, {18, 0.3}, {17, 2}}) +
                   "dry_dirt_threshold = 2.6\n");
  EXPECT_TRUE(table(*dry).test_dry({5, 20, 5}));
}

TEST(ValleyQueries, ElevationOfTheWorkedColumns) {
  std::map<int, double> col{{1, 10}, {2, 0.5}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}};
  auto w = world(constant_noises(col));
  tlm::Tlm& t = table(*w);
  tlm::Elevation e = t.get_elevation({0, 0});
  EXPECT_EQ(e.level, 23);
  EXPECT_FALSE(e.river);
  col[6] = 1;  // the filling lifts the ground to 24.808
  auto w2 = world(constant_noises(col));
  EXPECT_EQ(table(*w2).get_elevation({0, 0}).level, 25);
  col[2] = 0.02;
  auto w3 = world(constant_noises(col));
  e = table(*w3).get_elevation({7.5, -3.2});
  EXPECT_EQ(e.level, 19);  // the base ground rounded up
  EXPECT_TRUE(e.river);
  EXPECT_EQ(table(*w3).get_noise(Pos2d{1, 2}, 3), 3);
  EXPECT_EQ(table(*w3).get_noise(Vec3{1, 2, 3}, 6), 1);
}

TEST(ValleyQueries, AgreeWithTheGeneratedTerrain) {
  // Without caves and plants the first open level is where the ground ends.
  auto w = world("caves = false\nplants = false\ntrees = false\n");
  tlm::Tlm& t = table(*w);
  // A chunk where the built-in terrain meets the air.
  engine::Pos minp{-32, -32, -32}, maxp{47, 47, 47};
  for (int k = 0; k < 4; ++k) {
    tlm::Elevation e = t.get_elevation({0, 0});
    if (e.level > minp.y + 1 && e.level < maxp.y) break;
    int cy = (int)std::floor((e.level + 32) / 80);
    minp.y = cy * 80 - 32;
    maxp.y = minp.y + 79;
  }
  auto vm = chunk_buffer(minp, maxp);
  t.generate_in(vm, minp, maxp, 0);
  // Ground is whatever is neither open air nor water: ores replace some of its stone.
  auto ground = [&](engine::Pos p) {
    const std::string& n = name_at(**w, vm, p);
    return n != "air" && n != "default:water_source" && n != "default:river_water_source" && n != "default:snow";
  };
  int checked = 0;
  for (int x = minp.x; x <= maxp.x; x += 7)
    for (int z = minp.z; z <= maxp.z; z += 7) {
      tlm::Elevation e = t.get_elevation({(double)x, (double)z});
      if (e.river || e.level <= minp.y || e.level > maxp.y) continue;
      int y = (int)e.level;
      EXPECT_TRUE(ground({x, y - 1, z})) << x << "," << z;
      EXPECT_FALSE(ground({x, y, z})) << x << "," << z;
      ++checked;
    }
  EXPECT_GT(checked, 20);
}

namespace {

std::unique_ptr<engine::ScopedRandom> script(std::vector<double> v) {
  return std::make_unique<engine::ScopedRandom>(std::make_unique<engine::ScriptedRandom>(std::move(v)));
}

struct CountingElevation {
  int calls = 0;
  std::vector<Pos2d> asked;
};

// Counts the elevations the spawn search asks for.
void count(tlm::Tlm& t, CountingElevation& c) {
  auto inner = t.get_elevation;
  t.get_elevation = [inner, &c](Pos2d p) {
    ++c.calls;
    c.asked.push_back(p);
    return inner(p);
  };
}

}  // namespace

TEST(ValleySpawn, OnLand) {
  // Valleys at level 23 everywhere, except rivers where noise 2 is small: a constant world has
  // one or the other, so land first.
  auto w = world(constant_noises({{1, 10}, {2, 0.5}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}}));
  tlm::Tlm& t = table(*w);
  auto rng = script({0.125, 0.5});  // angle pi/4, distance 225
  auto player = std::make_shared<engine::Player>("sam", nullptr);
  CountingElevation c;
  count(t, c);
  EXPECT_TRUE(t.spawnplayer(player));
  double r = 225 / std::sqrt(2.0);
  EXPECT_EQ(player->get_pos(), (Vec3{std::floor(r + 0.5), 24, std::floor(r + 0.5)}));
  ASSERT_EQ(c.calls, 1);
  EXPECT_DOUBLE_EQ(c.asked[0].x, r);  // the first point is asked unrounded
}

TEST(ValleySpawn, WalksTowardTheOriginUntilDryLand) {
  // Sea level 30 drowns the level-23 land: no point qualifies, and the walk ends after at most
  // d + 450 steps with the fallback above the sea.
  for (const char* extra : {"water_level = 30\n", "river_size = 60\n"}) {
    auto w = world(constant_noises({{1, 10}, {2, 0.5}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}}) + extra);
    tlm::Tlm& t = table(*w);
    auto rng = script({0.0, 0.1});  // along +x, distance 45
    CountingElevation c;
    count(t, c);
    engine::LogCapture log(engine::LogLevel::warning);
    auto player = std::make_shared<engine::Player>("sam", nullptr);
    EXPECT_TRUE(t.spawnplayer(player));
    EXPECT_EQ(c.calls, 1 + 45 + 450) << extra;
    EXPECT_EQ(c.asked[1], (Pos2d{44, 0}));
    EXPECT_EQ(c.asked.back(), (Pos2d{-450, 0}));
    EXPECT_TRUE(log.contains("no dry land found for sam")) << extra;
    Vec3 pos = player->get_pos();
    EXPECT_GE(pos.y, t.params.water_level + 2) << extra;
  }
}

TEST(ValleySpawn, AllWaterWorldUsesTheBuiltinFallback) {
  auto w = world(constant_noises({{1, -60}, {2, 0.5}, {3, 1}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}}));
  tlm::Tlm& t = table(*w);
  auto rng = script({0.5, 0.999});
  auto player = std::make_shared<engine::Player>("sea", nullptr);
  EXPECT_TRUE(t.spawnplayer(player));
  Vec3 pos = player->get_pos();
  EXPECT_EQ(pos.y, 3);  // one above the sea's surface at level 1, in the form of a spawn point
  EXPECT_LE(std::hypot(pos.x, pos.z), 451);
}

TEST(ValleySpawn, FindsLandBeyondTheSea) {
  auto w = world(constant_noises({{1, 10}, {2, 0.5}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}}));
  tlm::Tlm& t = table(*w);
  auto inner = t.get_elevation;
  // A coast at x = -20: land west of it at level 23, sea east of it.
  t.get_elevation = [inner](Pos2d p) {
    tlm::Elevation e = inner(p);
    if (p.x > -20) e.level = -5;
    return e;
  };
  auto rng = script({0.0, 0.2});  // along +x, distance 90
  auto player = std::make_shared<engine::Player>("sam", nullptr);
  EXPECT_TRUE(t.spawnplayer(player));
  EXPECT_EQ(player->get_pos().x, -20);
  EXPECT_EQ(player->get_pos().z, 0);
}

TEST(ValleyStats, PrintedByLevel) {
  auto w1 = world("", {{"tlm_log_level", "1"}});
  tlm::Tlm& t = table(*w1);
  testing::internal::CaptureStdout();
  tlm::print_statistics(t);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no chunk yet
  t.timings = {{0.001}, {0.002}, {0.003}, {0.004}, {0.01}};
  testing::internal::CaptureStdout();
  tlm::print_statistics(t);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[Tolvane Mapgen] Mapgen statistics:\n"
            "[Tolvane Mapgen] TOTAL:\n"
            "                               average 10 ms\n"
            "                    standard deviation 0 ms\n");
  t.loglevel = 2;
  t.timings = {{0.001, 0.003}, {0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}, {0.01, 0.03}};
  testing::internal::CaptureStdout();
  tlm::print_statistics(t);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[Tolvane Mapgen] Mapgen preparation step:\n"
                     "                               average 2 ms\n"
                     "                    standard deviation 1 ms\n"
                     "[Tolvane Mapgen] Noises calculation step:\n"
                     "                               average 100 ms\n"
                     "                    standard deviation 0 ms\n"),
            std::string::npos);
  EXPECT_NE(out.find("[Tolvane Mapgen] Data writing step:\n"), std::string::npos);
  EXPECT_NE(out.find("[Tolvane Mapgen] TOTAL:\n                               average 20 ms\n"
                     "                    standard deviation 10 ms\n"),
            std::string::npos);
  testing::internal::CaptureStdout();
  (*w1)->world().shutdown();  // the shutdown handler prints them
  EXPECT_EQ(testing::internal::GetCapturedStdout(), out);
  t.loglevel = 0;
  testing::internal::CaptureStdout();
  tlm::print_statistics(t);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ValleyLog, LoadingLinesFollowTheLevel) {
  auto loading = [](Settings s) {
    testing::internal::CaptureStdout();
    auto w = world("", std::move(s));
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(loading({}), "");
  EXPECT_EQ(loading({{"tlm_log_level", "0"}}), "");
  EXPECT_EQ(loading({{"tlm_log_level", "1"}}), "[Tolvane Mapgen] Loaded !\n");
  EXPECT_EQ(loading({{"tlm_log_level", "2"}}),
            "[Tolvane Mapgen] Loading basic functions ...\n"
            "[Tolvane Mapgen] Loading settings API ...\n"
            "[Tolvane Mapgen] Loading mapgen ...\n"
            "[Tolvane Mapgen] Loading nodes ...\n"
            "[Tolvane Mapgen] Loaded !\n");
  engine::LogCapture log(engine::LogLevel::warning);
  EXPECT_EQ(loading({{"tlm_log_level", "loud"}}), "");
  EXPECT_TRUE(log.contains("tlm_log_level = \"loud\" is not a number"));
}

TEST(ValleySpawn, HooksFollowTheSpawnSettings) {
  std::string land = constant_noises({{1, 10}, {2, 0.5}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}});
  auto w = world(land + "spawn = false\n");
  engine::Api& api = **w;
  auto p = api.players().join("newcomer");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->get_pos(), api.players().engine_spawn_pos());  // placed by the engine, not the search
  api.players().respawn("newcomer");
  EXPECT_EQ(p->get_pos().y, 24);
  auto searched = world(land + "respawn = false\n");
  auto q = (*searched)->players().join("newcomer");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->get_pos().y, 24);
}

TEST(ValleyTerrain, HandlerRunsFirstAndFillsTheMap) {
  auto w = world(constant_noises({{1, 10}, {2, 0.5}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}}) +
                 "ores = false\ncaves = false\nplants = false\ntrees = false\n");
  engine::Api& api = **w;
  bool saw_grass = false;
  api.mapgen().register_on_generated([&](engine::Pos, engine::Pos, uint64_t) {
    auto* vm = api.mapgen().chunk_buffer();
    saw_grass = vm && api.registry().node_name(vm->get_node({0, 22, 0}).content) == "default:dirt_with_grass";
  });
  api.mapgen().ensure_generated({0, 0, 0}, {0, 30, 0});
  EXPECT_TRUE(saw_grass);
  EXPECT_EQ(api.map().get_node({0, 22, 0}).content, *api.registry().content_id("default:dirt_with_grass"));
  EXPECT_EQ(api.map().get_node({0, 23, 0}).content, engine::CONTENT_AIR);
}
