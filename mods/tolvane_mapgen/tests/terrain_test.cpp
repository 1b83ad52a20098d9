#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/log.h"
#include "engine/mapgen/light.h"
#include "engine/mapgen/mapgen.h"
#include "mods/tolvane_mapgen/mapgen.h"
#include "mods/tolvane_mapgen/tests/util.h"

using namespace valley_test;
using engine::Pos;

namespace {

// The column of the worked examples: v1 = 10, noise 3 = 3 (v3 = 9, base ground 19), v4 = 0.6,
// v5 = 0.5, with noise 2 and noise 6 as given. Without ores, caves, plants and trees, so that
// the ground shows the shape and the sky stays open above it.
std::string column(double noise2, double noise6, bool ores = false) {
  return constant_noises({{1, 10}, {2, noise2}, {3, 3}, {4, 0.6}, {5, 0.5}, {6, noise6}, {7, 4}, {17, 2}}) +
         (ores ? "" : "ores = false\n") + "caves = false\nplants = false\ntrees = false\n";
}

const std::string kWater = "default:water_source",
                  kRiver = "default:river_water_source", kAir = "air", kGround = "ground";

// The blocks of the column at (0, z = 0) from y = lo to hi, named; the soils and stone of the
// ground all as "ground".
std::vector<std::string> profile(const std::string& conf, int lo, int hi, Settings settings = {}) {
  auto w = world(conf, std::move(settings));
  auto vm = chunk_buffer(kMinp, kMaxp);
  table(*w).generate_in(vm, kMinp, kMaxp, 0);
  std::vector<std::string> out;
  for (int y = lo; y <= hi; ++y) {
    const std::string& name = name_at(**w, vm, {0, y, 0});
    out.push_back(name == kWater || name == kRiver || name == kAir ? name : kGround);
  }
  return out;
}

}  // namespace

TEST(ValleyTerrain, ColumnProfile) {
  // Mountain ground 22.872 and slopes 1.936: without filling the ground ends at 22; a filling
  // of 1 lifts it by the slopes to 24.808, so to 24.
  EXPECT_EQ(profile(column(0.5, 0), 21, 24), (std::vector<std::string>{kGround, kGround, kAir, kAir}));
  EXPECT_EQ(profile(column(0.5, 1), 23, 26), (std::vector<std::string>{kGround, kGround, kAir, kAir}));
  EXPECT_EQ(profile(column(0.5, -1), 19, 22), (std::vector<std::string>{kGround, kGround, kAir, kAir}));
}

TEST(ValleyTerrain, RiverColumn) {
  // Noise 2 = 0.02: river distance -0.03, bed depth 3.666, mountain ground 15.334; noise 6 has
  // no say in a river column.
  std::vector<std::string> river{kGround, kRiver, kRiver, kAir, kAir};
  EXPECT_EQ(profile(column(0.02, 0), 15, 19), river);
  EXPECT_EQ(profile(column(0.02, 5), 15, 19), river);
  EXPECT_EQ(profile(column(0.02, 0) + "river_water = false\n", 15, 19),
            (std::vector<std::string>{kGround, kWater, kWater, kAir, kAir}));
  // A river at or below sea level holds sea water up to the sea's level.
  EXPECT_EQ(profile(column(0.02, 0) + "water_level = 20\n", 15, 21),
            (std::vector<std::string>{kGround, kWater, kWater, kWater, kWater, kWater, kAir}));
  // Without rivers the column keeps its valley shape: mountain ground 19.00999.
  EXPECT_EQ(profile(column(0.02, 0) + "river_size = 0\n", 18, 21),
            (std::vector<std::string>{kGround, kGround, kAir, kAir}));
}

TEST(ValleyTerrain, RiverBedStaysNearTheSea) {
  // Base ground -3 (v1 = -12): the bed would reach down to -6.666, but stops at sea level - 6.
  std::string conf =
      constant_noises({{1, -12}, {2, 0.02}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}}) + "ores = false\ncaves = false\n";
  std::vector<std::string> want(3, kGround);  // -8 .. -6
  want.resize(10, kWater);                   // -5 .. 1
  want.push_back(kAir);
  EXPECT_EQ(profile(conf, -8, 2), want);
}

TEST(ValleyTerrain, SeaFillsOpenNodesUpToItsLevel) {
  std::string conf = column(0.5, 0) + "water_level = 25\n";
  EXPECT_EQ(profile(conf, 22, 26), (std::vector<std::string>{kGround, kWater, kWater, kWater, kAir}));
}

TEST(ValleyTerrain, WriteOutLightsTheChunk) {
  auto w = world(column(0.5, 0));
  auto vm = chunk_buffer(kMinp, kMaxp);
  table(*w).generate_in(vm, kMinp, kMaxp, 0);
  EXPECT_EQ(engine::light_day(vm.get_node({0, 23, 0}).param1), engine::LIGHT_SUN);
  EXPECT_EQ(engine::light_day(vm.get_node({5, 47, 9}).param1), engine::LIGHT_SUN);
  EXPECT_EQ(vm.get_node({0, 10, 0}).param1, 0);  // under the ground
  EXPECT_EQ(vm.get_node({0, 23, 0}).param1 >> 4, 0);  // no source: the night bank stays dark
}

TEST(ValleyTerrain, FirstChunkHooksRunOnceAndCloseRegistration) {
  auto w = world(column(0.5, 0));
  tlm::Tlm& t = table(*w);
  int runs = 0;
  EXPECT_TRUE(t.register_on_first_mapgen([&] { ++runs; }));
  auto vm = chunk_buffer(kMinp, kMaxp);
  t.generate_in(vm, kMinp, kMaxp, 0);
  t.generate_in(vm, kMinp, kMaxp, 0);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(t.register_on_first_mapgen([&] { ++runs; }));
  EXPECT_EQ(t.timings.total.size(), 2u);
}

TEST(ValleyTerrain, DeferredJobsRunInOrderIncludingJobsTheyQueue) {
  auto w = world();
  tlm::Tlm& t = table(*w);
  std::vector<int> ran;
  t.execute_after_mapgen();  // an empty queue does nothing
  t.register_after_mapgen([&](int a, int b) {
    ran.push_back(a + b);
    t.register_after_mapgen([&](int c) { ran.push_back(c); }, 3);
  }, 1, 1);
  t.register_after_mapgen([&](int a) { ran.push_back(a); }, 2);
  t.execute_after_mapgen();
  EXPECT_EQ(ran, (std::vector<int>{2, 2, 3}));
  EXPECT_TRUE(t.after_mapgen.local().empty());
}

TEST(ValleyTerrain, OutsideStoneHookSeesTheWalkedChunkBeforeTheOres) {
  auto w = world(column(0.5, 0, /*ores=*/true));
  engine::Api& api = **w;
  const engine::content_t stone = *api.registry().content_id("default:stone");
  int calls = 0;
  api.tables().create<tlm::StoneHook>("grismoke_mapgen", [&](std::span<engine::content_t> data,
                                                               const engine::IndexArea& area, Pos minp, Pos maxp,
                                                               uint64_t seed) {
    ++calls;
    EXPECT_EQ(minp, kMinp);
    EXPECT_EQ(maxp, kMaxp);
    EXPECT_EQ(seed, 77u);
    // Stone and the soil over it fill the ground: no ore has replaced any of it yet.
    size_t ground = 0;
    for (const char* name : {"default:stone", "default:dirt", "default:dirt_with_grass"})
      ground += std::count(data.begin(), data.end(), *api.registry().content_id(name));
    EXPECT_EQ(ground, 80u * 80 * (22 + 32 + 1));
    data[(size_t)area.index(0, 30, 0)] = stone;    // its changes are written with the chunk
  });
  auto vm = chunk_buffer(kMinp, kMaxp);
  table(*w).generate_in(vm, kMinp, kMaxp, 77);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(api.map().get_node({0, 30, 0}).content, stone);
}

// The base content has no dry-grass dirt: that expected fallback is logged once, at info level.
TEST(ValleyTerrain, UnregisteredBlocksFallBackOnceAndAreLoggedOnce) {
  auto w = world();
  engine::Api& api = **w;
  ASSERT_FALSE(api.registry().registered("default:dirt_with_dry_grass"));
  engine::LogCapture log(engine::LogLevel::info);
  tlm::Tlm& t = table(*w);
  tlm::BlockIds ids = tlm::lookup_blocks(t);
  EXPECT_EQ(ids[tlm::Role::dry_grass], *api.registry().content_id("default:dirt_with_grass"));
  EXPECT_EQ(ids[tlm::Role::air], engine::CONTENT_AIR);
  tlm::lookup_blocks(t);
  auto said = [&log](engine::LogLevel level) {
    int n = 0;
    for (const auto& line : log.at(level))
      if (line.find("default:dirt_with_dry_grass is not registered") != std::string::npos) ++n;
    return n;
  };
  EXPECT_EQ(said(engine::LogLevel::info), 1);
  EXPECT_EQ(said(engine::LogLevel::warning), 0);
}

TEST(ValleyTerrain, ChunkLogLinesFollowTheLevel) {
  auto lines_at = [](const char* level) {
    auto w = world(column(0.5, 0), {{"tlm_log_level", level}});
    auto vm = chunk_buffer(kMinp, kMaxp);
    testing::internal::CaptureStdout();
    table(*w).generate_in(vm, kMinp, kMaxp, 0);
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(lines_at("0"), "");
  std::string one = lines_at("1");
  EXPECT_EQ(one.find("[Tolvane Mapgen] Generating map from (-32,-32,-32) to (47,47,47) ...\n"), 0u);
  EXPECT_NE(one.find("\n[Tolvane Mapgen] Mapgen finished in "), std::string::npos);
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 2);
  std::string two = lines_at("2");
  for (const char* line :
       {"Preparing to generate map from (-32,-32,-32) to (47,47,47) ...", "Mapgen preparation finished in ",
        "Calculating noises ...", "Noises calculation finished in ", "Collecting data ...",
        "Data collecting finished in ", "Writing data ...", "Data writing finished in ", "Mapgen finished in "})
    EXPECT_NE(two.find(std::string("[Tolvane Mapgen] ") + line), std::string::npos) << line;
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 9);
}

TEST(ValleyTerrain, ChunksGeneratedAtOnceWriteTheirLinesTogether) {
  // 18 chunks on 8 threads, in the current version and an earlier one: each chunk's nine lines
  // come in order, one block after the other.
  for (const char* conf : {"", "version = 1.1\n"}) {
    auto w = world(conf, {{"tlm_log_level", "2"}});
    (*w)->mapgen().set_threads(8);
    testing::internal::CaptureStdout();
    (*w)->mapgen().ensure_generated({-32, -32, -32}, {207, 127, 207});
    std::istringstream out(testing::internal::GetCapturedStdout());
    const std::vector<std::string> steps = {
        "Preparing to generate map from ", "Mapgen preparation finished in ", "Calculating noises ...",
        "Noises calculation finished in ", "Collecting data ...", "Data collecting finished in ",
        "Writing data ...", "Data writing finished in ", "Mapgen finished in "};
    std::string line;
    int chunks = 0;
    size_t at = 0;
    while (std::getline(out, line)) {
      ASSERT_EQ(line.rfind("[Tolvane Mapgen] " + steps[at], 0), 0u) << conf << " chunk " << chunks << ": " << line;
      at = (at + 1) % steps.size();
      chunks += at == 0;
    }
    EXPECT_EQ(at, 0u) << conf;
    EXPECT_EQ(chunks, 18) << conf;
  }
}
