// Worlds of the valley generator's earlier versions, 1.0 to 2.2.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/players/player.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/tolvane_mapgen/rules.h"
#include "mods/tolvane_mapgen/tests/trees_util.h"
#include "mods/tolvane_mapgen/tests/util.h"

using namespace valley_test;
using engine::Pos;
using engine::Vec3;

namespace {

std::string version(const std::string& v) { return "version = " + v + "\n"; }

engine::NoiseParams constant(double v) { return {.offset = v, .scale = 0, .spread = {100, 100, 100}, .octaves = 1}; }

// 1.0 and 1.1 read no set from tlm.conf: a test makes its sets constant in the table itself.
void set_constant(tlm::Tlm& t, const std::map<int, double>& offsets) {
  for (size_t i = 0; i < t.noises.size(); ++i) {
    auto it = offsets.find((int)i + 1);
    t.noises[i] = constant(it == offsets.end() ? 0 : it->second);
  }
}

// The column of the worked examples: ground level G = 24.69, caves off.
const std::map<int, double> kColumn = {{1, 10}, {2, 0.5}, {3, 3}, {4, 0.5}, {5, 0.5}, {6, 0}, {7, 3},
                                       {8, 1},  {9, 1},   {10, 1}, {11, 1}};

std::map<int, double> with(std::map<int, double> m, const std::map<int, double>& more) {
  for (auto [k, v] : more) m[k] = v;
  return m;
}

// The blocks of the column (0, 0) from lo to hi in a chunk of this world, every draw `r`.
// Without the base ores, which would speckle the stone.
std::vector<std::string> column(testing_world::TestWorld& w, int lo, int hi, double r) {
  auto rng = constant_random(r);
  w->mapgen().clear_ores();
  const int y0 = -32 + 80 * (int)std::floor((lo + 32) / 80.0);
  const Pos minp{kMinp.x, y0, kMinp.z}, maxp{kMaxp.x, y0 + 79, kMaxp.z};
  auto vm = chunk_buffer(minp, maxp);
  table(w).generate_in(vm, minp, maxp, 0);
  std::vector<std::string> out;
  for (int y = lo; y <= hi; ++y) out.push_back(name_at(*w, vm, {0, y, 0}));
  return out;
}

// A world of `v` whose sets are those given: through tlm.conf from 1.2 on, in the table before.
std::unique_ptr<testing_world::TestWorld> early_world(const std::string& v, const std::map<int, double>& noises,
                                                      const std::string& more = "") {
  bool definable = v >= "1.2";
  auto w = world(version(v) + (definable ? constant_noises(noises) : "") + more);
  if (!definable) set_constant(table(*w), noises);
  return w;
}

using Names = std::vector<std::string>;
const std::string kAir = "air", kStone = "default:stone", kDirt = "default:dirt", kGrass = "default:dirt_with_grass",
                  kWater = "default:water_source", kSand = "default:sand";

}  // namespace

TEST(ValleyEarly, NewWorldsRecordTheirVersionsKeys) {
  std::vector<std::string> v12 = {"version"};
  for (int i = 1; i <= 12; ++i) v12.push_back("noise_" + std::to_string(i));
  for (const char* k :
       {"average_stone_level", "river_size", "caves_size", "lava_depth", "surface_lava", "player_max_distance"})
    v12.push_back(k);
  std::vector<std::string> v13 = v12;
  v13.insert(v13.begin() + 13, {"noise_13", "noise_14", "noise_15", "noise_16"});
  for (const char* k : {"clay_threshold", "silt_threshold", "sand_threshold", "dirt_threshold", "water_level"})
    v13.push_back(k);
  const std::vector<std::string> tail = {"spawn", "respawn", "waterflow"};
  struct Case {
    const char* version;
    std::vector<std::string> keys;
  } cases[] = {{"1.0", {"version"}}, {"1.1", {"version"}}, {"1.2", v12}, {"1.3", v13}};
  for (Case& c : cases) {
    c.keys.insert(c.keys.end(), tail.begin(), tail.end());
    // A new world made with the engine setting, as `--set tlm_version=...` does.
    auto w = world("", {{"tlm_version", c.version}});
    tlm::Tlm& t = table(*w);
    EXPECT_EQ(t.settings.keys(), c.keys) << c.version;
    EXPECT_TRUE(t.generate && t.spawnplayer && t.get_noise && t.get_elevation) << c.version;
    EXPECT_FALSE(t.get_temperature || t.test_snow || t.test_dry) << c.version;
    EXPECT_EQ(t.noises.size(), (size_t)(c.version == std::string("1.0")   ? 7
                                        : c.version == std::string("1.1") ? 11
                                        : c.version == std::string("1.2") ? 12
                                                                          : 16))
        << c.version;
    // No stone sheets, and the base growers stay.
    for (const auto& o : (*w)->mapgen().ores()) EXPECT_NE(o.type, engine::OreDef::Type::sheet) << c.version;
  }
  auto w = world(version("1.2"));
  EXPECT_EQ(table(*w).settings.get("noise_1"), "-10, 50, (1024,1024,1024), 5202, 6, 0.4, 2");
  EXPECT_EQ(table(*w).settings.get("noise_7"), "3, 1.75, (256,256,256), 1605, 3, 0.5, 2");
  EXPECT_NEAR(table(*w).early->dirt_divisor, 3.833, 1e-3);
}

TEST(ValleyEarly, WorkedColumns) {
  struct Case {
    const char* version;
    std::map<int, double> noises;
    double r;
    int lo, hi;
    Names want;
  } cases[] = {
      // G 24.69: grass on top, a dirt layer of depth 2 (r 0.1), stone below.
      {"1.2", kColumn, 0.1, 21, 25, {kStone, kStone, kDirt, kGrass, kAir}},
      // A river column: the bed at B - 3 = 16, water two nodes above it.
      {"1.2", with(kColumn, {{2, 0.02}}), 0.1, 15, 19, {kDirt, kWater, kWater, kWater, kAir}},
      {"1.2", with(kColumn, {{1, 2.5}, {3, 0}}), 0.1, 2, 3, {kGrass, kAir}},
      // A beach column below its height 3: the surface and the dirt layer are sand.
      {"1.3", with(kColumn, {{1, 2.5}, {3, 0}, {15, 0.5}, {16, 4}}), 0.1, 1, 3, {kSand, kSand, kAir}},
      {"1.3", with(kColumn, {{13, 0.9}, {14, 0.9}}), 0.1, 23, 24,
       {"tolvane_mapgen:dirt_clayey", "tolvane_mapgen:dirt_clayey_with_grass"}},
      {"1.3", with(kColumn, {{15, 0.8}}), 0.1, 23, 24, {"default:desert_sand", "default:desert_sand"}},
      // 1.0: depth ceil(2.3 + 0.9) = 4; ceil(-0.4 + 0.3) = 0 leaves bare stone.
      {"1.0", with(kColumn, {{7, 2.3}}), 0.9, 20, 24, {kStone, kDirt, kDirt, kDirt, kGrass}},
      {"1.0", with(kColumn, {{7, -0.4}}), 0.3, 24, 25, {kStone, kAir}},
      // A surface at height 0 is dirt under the sea, never grass.
      {"1.0", with(kColumn, {{1, 0.5}, {3, 0}}), 0.5, 0, 2, {kDirt, kWater, kAir}},
      // 1.1 thins the layer by sqrt(49) / 3.5 = 2 at height 49: N7 2 leaves depth ceil(r).
      {"1.1", with(kColumn, {{1, 35}, {7, 2}}), 0, 49, 50, {kStone, kAir}},
      {"1.1", with(kColumn, {{1, 35}, {7, 2}}), 0.01, 49, 50, {kGrass, kAir}},
  };
  for (const Case& c : cases) {
    auto w = early_world(c.version, c.noises);
    EXPECT_EQ(column(*w, c.lo, c.hi, c.r), c.want) << c.version << " at " << c.lo;
  }
}

TEST(ValleyEarly, CavesAndLavaByVersion) {
  // Cave noises 0 everywhere: every ground node is a cave. 1.0 has none; 1.1 leaves them open;
  // 1.2 fills them with lava where N11 + N12 > 2^(y / 2000) below 0 (or anywhere with
  // surface_lava); a cave node never becomes water.
  auto caves = with(kColumn, {{8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}});
  auto hot = with(caves, {{12, 1.5}});
  struct Case {
    const char* version;
    std::map<int, double> noises;
    std::string more;
    Names want;  // at -1, 0, 1, 24
  } cases[] = {
      {"1.0", caves, "", {kStone, kStone, kStone, kGrass}},
      {"1.1", caves, "", {kAir, kAir, kAir, kAir}},
      {"1.2", caves, "", {kAir, kAir, kAir, kAir}},
      {"1.2", hot, "", {"default:lava_source", kAir, kAir, kAir}},
      {"1.2", hot, "surface_lava = true\n", {"default:lava_source", "default:lava_source", "default:lava_source",
                                             "default:lava_source"}},
      // 1.3: lava below water_level - 1.
      {"1.3", hot, "water_level = 3\n", {"default:lava_source", "default:lava_source", "default:lava_source", kAir}},
  };
  for (const Case& c : cases) {
    auto w = early_world(c.version, c.noises, c.more);
    Names got;
    for (int y : {-1, 0, 1, 24}) got.push_back(column(*w, y, y, 0.5)[0]);
    EXPECT_EQ(got, c.want) << c.version << " " << c.more;
  }
}

TEST(ValleyEarly, EveryVersionStoresTheRegisteredOres) {
  // A deep chunk of stone as the world stores it: 1.1's caves take a little of the stone, so
  // each kind's share of the stone and ores is compared, kind by kind, with 1.0's.
  const Pos lo{-32, -192, -32}, hi{47, -113, 47};
  auto shares = [&](const std::string& v) {
    auto w = world(version(v));
    (*w)->mapgen().ensure_generated(lo, hi);
    std::map<std::string, double> count;
    double host = 0;
    std::set<std::string> ores;
    for (const engine::OreDef& o : (*w)->mapgen().ores()) ores.insert(o.ore);
    for (int z = lo.z; z <= hi.z; ++z)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) {
          const std::string& name = (*w)->registry().node_name((*w)->map().get_node({x, y, z}).content);
          if (ores.count(name)) ++count[name];
          if (ores.count(name) || name == kStone) ++host;
        }
    for (auto& [name, n] : count) n /= host;
    return count;
  };
  const auto base = shares("1.0");
  // Every kind registered for this depth in stone: coal, iron, copper, gold, mese, diamond, gravel.
  std::set<std::string> kinds;
  auto w10 = world(version("1.0"));
  for (const engine::OreDef& o : (*w10)->mapgen().ores())
    if (o.y_min <= hi.y && o.y_max >= lo.y && o.wherein == std::vector<std::string>{kStone}) kinds.insert(o.ore);
  EXPECT_GE(kinds.size(), 7u);
  for (const std::string& k : kinds) EXPECT_TRUE(base.count(k)) << "1.0 has no " << k;
  for (const char* v : {"1.1", "1.2"}) {
    const auto got = shares(v);
    EXPECT_EQ(got.size(), base.size()) << v;
    for (auto [name, share] : base) {
      ASSERT_TRUE(got.count(name)) << v << " has no " << name;
      EXPECT_NEAR(got.at(name), share, share * 0.1) << v << " " << name;
    }
  }
}

TEST(ValleyEarly, BufferAloneOresStayInTheChunk) {
  // All stone: N1 high. The second chunk's ores must not reach into the first one, which lies
  // in its margin.
  auto w = world(version("1.0"));
  set_constant(table(*w), {{1, 500}, {3, 0}, {4, 0.5}, {5, 0.5}, {7, 3}});
  auto rng = constant_random(0.5);
  engine::Mapgen& mg = (*w)->mapgen();
  mg.ensure_generated({0, 0, 0}, {0, 0, 0});
  std::vector<engine::content_t> first;
  for (int z = -32; z <= 47; ++z)
    for (int x = 40; x <= 47; ++x) first.push_back((*w)->map().get_node({x, 10, z}).content);
  EXPECT_GT(std::count(first.begin(), first.end(), *(*w)->registry().content_id("default:stone")), 0);
  mg.ensure_generated({60, 0, 0}, {60, 0, 0});
  std::vector<engine::content_t> again;
  for (int z = -32; z <= 47; ++z)
    for (int x = 40; x <= 47; ++x) again.push_back((*w)->map().get_node({x, 10, z}).content);
  EXPECT_EQ(again, first);
}

TEST(ValleyEarly, LaterVersionsShapesAndKeysChangeNothing) {
  // 1.3 with its defaults has 1.2's shape, caves, lava and water; a noise key in a 1.0 world's
  // file is not read.
  auto kind = [](engine::Api& api, engine::content_t c) {
    const std::string& n = api.registry().node_name(c);
    if (n == "air" || n == "default:water_source" || n == "default:lava_source") return n;
    return std::string("ground");
  };
  auto chunk = [&](testing_world::TestWorld& w, Pos minp, bool kinds) {
    engine::ScopedRandom rng(std::make_unique<engine::ScriptedRandom>());
    auto vm = chunk_buffer(minp, minp + Pos{79, 79, 79});
    table(w).generate_in(vm, minp, minp + Pos{79, 79, 79}, 0);
    std::vector<std::string> out;
    for (auto c : vm.data) out.push_back(kinds ? kind(*w, c) : w->registry().node_name(c));
    return out;
  };
  auto w12 = world(version("1.2")), w13 = world(version("1.3"));
  for (Pos minp : {Pos{-32, -32, -32}, Pos{-32, -112, -32}, Pos{368, -1712, 48}})
    EXPECT_EQ(chunk(*w12, minp, true), chunk(*w13, minp, true)) << engine::pos_to_string(minp);
  auto plain = world(version("1.0"));
  auto keyed = world(version("1.0") + "noise_1 = 50, 0, (1,1,1), 1, 1, 1, 2\nwater_level = 30\n");
  EXPECT_EQ(chunk(*plain, kMinp, false), chunk(*keyed, kMinp, false));
}

TEST(ValleyEarly, SpawnSearch) {
  auto script = [](std::vector<double> v) {
    return std::make_unique<engine::ScopedRandom>(std::make_unique<engine::ScriptedRandom>(std::move(v)));
  };
  {
    // 1.0: the origin is taken when its elevation is 2 or more, with one draw.
    auto w = early_world("1.0", kColumn);
    auto rng = script({0.25});
    auto* src = dynamic_cast<engine::ScriptedRandom*>(&engine::shared_random());
    auto player = std::make_shared<engine::Player>("ann", nullptr);
    EXPECT_TRUE(table(*w).spawnplayer(player));
    EXPECT_EQ(player->get_pos(), (Vec3{0, 26, 0}));
    EXPECT_EQ(src->draws(), 1);
  }
  {
    // An all-sea 1.1 world: the walk stops after 450 steps with a warning, above the sea.
    engine::LogCapture log(engine::LogLevel::warning);
    auto w = early_world("1.1", with(kColumn, {{1, -50}}));
    auto rng = script({0});
    auto player = std::make_shared<engine::Player>("bo", nullptr);
    EXPECT_TRUE(table(*w).spawnplayer(player));
    EXPECT_TRUE(log.contains("no dry land found for bo"));
    EXPECT_GE(player->get_pos().y, 2);
  }
  {
    // 1.2: two draws, the start at (-d cos a, -d sin a); land at once.
    auto w = early_world("1.2", kColumn);
    auto rng = script({0, 0.5});
    auto player = std::make_shared<engine::Player>("cy", nullptr);
    EXPECT_TRUE(table(*w).spawnplayer(player));
    EXPECT_EQ(player->get_pos(), (Vec3{-225, 26, 0}));
  }
  {
    // 1.2: a river column everywhere (|noise 2| below the river size) is never taken.
    engine::LogCapture log(engine::LogLevel::warning);
    auto w = early_world("1.2", with(kColumn, {{2, 0.02}}));
    auto rng = script({0, 0.5});
    EXPECT_TRUE(table(*w).spawnplayer(std::make_shared<engine::Player>("di", nullptr)));
    EXPECT_TRUE(log.contains("no dry land found for di"));
  }
}

TEST(ValleyEarly, PointQueryAndElevation) {
  auto w = world(version("1.2"));
  tlm::Tlm& t = table(*w);
  // The four-number form: no lacunarity, so the engine's 2; equal to the map for noise 1.
  const engine::NoiseParams& np = t.noises[0];
  const double x = 123.4, z = -56.7;
  EXPECT_DOUBLE_EQ(t.get_noise(tlm::Pos2d{x, z}, 1),
                   engine::noise_single_2d(np.seed, np.octaves, np.persistence, x / 1024, z / 1024, t.world_seed()) *
                           50 -
                       10);
  EXPECT_NEAR(t.get_noise(tlm::Pos2d{x, z}, 1), engine::noise_2d(np, x, z, t.world_seed()), 1e-9);
  // The elevation: a free level with ground below it.
  for (double px : {0.0, 100.0, -300.0}) {
    tlm::Elevation e = t.get_elevation({px, 7});
    auto ground = [&](double y) {
      // Ground as the query finds it, from the same point values.
      double d = t.get_noise(tlm::Pos2d{px, 7}, 3), b = t.get_noise(tlm::Pos2d{px, 7}, 1) + d * d;
      double n2 = t.get_noise(tlm::Pos2d{px, 7}, 2), n4 = t.get_noise(tlm::Pos2d{px, 7}, 4);
      double v = d * d * (1 - std::exp(-(n2 / n4) * (n2 / n4)));
      return t.get_noise(Vec3{px, y, 7}, 6) * t.get_noise(tlm::Pos2d{px, 7}, 5) * v > y - (b + v);
    };
    EXPECT_FALSE(ground(e.level)) << px;
    EXPECT_TRUE(ground(e.level - 1)) << px;
    EXPECT_FALSE(e.river);
  }
  // A recorded set that divides by zero leaves the column without ground, and the search ends.
  auto broken = world(version("1.2") + "noise_2 = 0, 0, (1,1,1), 1, 1, 1, 2\nnoise_4 = 0, 0, (1,1,1), 1, 1, 1, 2\n");
  EXPECT_TRUE(std::isinf(table(*broken).get_elevation({0, 0}).level));
}

TEST(ValleyEarly, ElevationSearchReachesAFillingWithAnOffset) {
  // A recorded filling noise with an offset moves the surface by offset times the slopes: the
  // search must go that far, up or down, before it gives up.
  const std::map<int, double> worked20 = {{1, 10}, {2, 0.5}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 3}};
  struct Case {
    const char* version;
    std::map<int, double> noises;
    double level;
  } cases[] = {
      // G 24.69, S 2.84: ground below G + 5 S = 38.91, or below G - 5 S = 10.47.
      {"1.2", with(kColumn, {{6, 5}}), 39},
      {"1.2", with(kColumn, {{6, -5}}), 11},
      // G 23.51, S 2.25 from the raw noise 2.
      {"2.0", with(worked20, {{6, 5}}), 35},
      // The current version: G 22.87, S 1.94 from the river distance.
      {"2.3", with(worked20, {{6, 5}}), 33},
      {"2.3", with(worked20, {{6, -5}}), 14},
  };
  for (const Case& c : cases) {
    auto w = world(version(c.version) + constant_noises(c.noises));
    EXPECT_EQ(table(*w).get_elevation({0, 0}).level, c.level) << c.version << " " << c.noises.at(6);
  }
}

namespace {

// Part of the worked column in 2.0: G 23.506 from the raw noise 2.
const std::map<int, double> kColumn20 = {{1, 10}, {2, 0.5}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 3}, {8, 1},
                                         {9, 1},  {10, 1},  {11, 1}, {17, 2}};
const std::string kOff = "trees = false\nplants = false\n";

}  // namespace

TEST(ValleyVersion20, KeysAndColumns) {
  auto w = world("", {{"tlm_version", "2.0"}});
  tlm::Tlm& t = table(*w);
  EXPECT_EQ(t.settings.keys().size(), 39u);
  for (const char* k : {"river_depth", "caves", "simple_caves", "cave_stuff", "dry_dirt_threshold", "river_water",
                        "ores", "stone_ores", "leaves_colors", "noise_19", "noise_20"})
    EXPECT_FALSE(t.settings.has(k)) << k;
  EXPECT_EQ(t.settings.get("tree_density"), "5");
  EXPECT_NEAR(t.params.dirt_reduction, 3.8333, 1e-4);
  EXPECT_NEAR(t.params.snow_threshold, 0.92587, 1e-5);
  for (const auto& o : (*w)->mapgen().ores()) EXPECT_NE(o.type, engine::OreDef::Type::sheet);

  auto w1 = world(version("2.0") + constant_noises(kColumn20) + kOff);
  EXPECT_EQ(column(*w1, 20, 24, 0.1), (Names{kStone, kStone, kDirt, kGrass, kAir}));
  // A flat bed at B - 3 = 16 under plain water to 18.
  auto w2 = world(version("2.0") + constant_noises(with(kColumn20, {{2, 0.02}})) + kOff);
  EXPECT_EQ(column(*w2, 15, 19, 0.1), (Names{kDirt, kWater, kWater, kWater, kAir}));
}

TEST(ValleyVersion20, PinesWhereTheirRuleHolds) {
  // Temperature 0.83 and humidity 1.26 at the surface: only the pine rule holds.
  auto w = world(version("2.0") + constant_noises(with(kColumn20, {{17, 1}, {15, 0.3}})) + "plants = false\n");
  engine::ScopedRandom rng(std::make_unique<engine::ScriptedRandom>());
  auto vm = chunk_buffer(kMinp, kMaxp);
  table(*w).generate_in(vm, kMinp, kMaxp, 0);
  auto count = [&](const char* name) { return std::count(vm.data.begin(), vm.data.end(), *(*w)->registry().content_id(name)); };
  EXPECT_GT(count("default:pinetree"), 0);
  EXPECT_GT(count("default:pine_needles"), 0);
  EXPECT_EQ(count("default:tree") + count("default:jungletree"), 0);
}

TEST(ValleyVersion20, BareSurfacesDrawButGrowNothing) {
  // Noise 7 at -5: no node gets dirt. Every ground node of the column draws its depth; the
  // surface (23) also draws a tree roll and a plant roll, and stays bare stone; cold, it takes
  // a snow layer.
  for (bool cold : {false, true}) {
    // A snow line of 10 puts the surface above it.
    auto w = world(version("2.0") + constant_noises(with(kColumn20, {{7, -5}})) +
                   (cold ? "average_snow_level = 10\n" : ""));
    auto src = std::make_unique<engine::ScriptedRandom>(std::vector<double>(26, 0.0));
    engine::ScriptedRandom& r = *src;
    engine::ScopedRandom rng(std::move(src));
    const Pos minp{0, 0, 0}, maxp{0, 31, 0};
    auto vm = chunk_buffer(minp, maxp);
    table(*w).generate_in(vm, minp, maxp, 0);
    EXPECT_EQ(r.draws(), 26) << cold;
    EXPECT_EQ(r.extra_draws(), 0) << cold;
    EXPECT_EQ(name_at(**w, vm, {0, 23, 0}), kStone);
    EXPECT_EQ(name_at(**w, vm, {0, 24, 0}), cold ? "default:snow" : kAir);
  }
}

TEST(ValleyVersion20, RuleTables) {
  using tlm::In;
  auto input = [](double temp, double humidity, double water, double v13, double v14, double v15, double v16) {
    tlm::RuleInput in;
    in.v = {temp, humidity, water, v13, v14, v15, v16};
    return in;
  };
  struct Case {
    bool trees;
    tlm::RuleInput in;
    std::vector<double> draws;
    int want;
    int minor = 0;
  } cases[] = {
      // Apple or plain from a temperature of 0.85 on, below 2.3.
      {true, input(0.85, 1, 0, 0, 0, 0.3, 0), {}, 0},
      {true, input(2.3, 1, 0, 0, 0, 0.3, 0), {}, -1},
      // The pine between 0.38 and 1, both open, and with 0 < v15 < 0.55.
      {true, input(0.38, 1, 0, 0, 0, 0.3, 0), {}, -1},
      {true, input(0.5, 1, 0, 0, 0, 0.3, 0), {}, 2},
      {true, input(0.5, 1, 0, 0, 0, 0, 0), {}, -1},
      {true, input(2, 2.5, 0, 0, 0, 0.3, 2.5), {}, 1},
      // Papyrus needs its draw below 0.04; a failed draw goes on to the grass rule and its draw.
      {false, input(1.2, 3.5, 0.8, 0, 0, 0.3, 0), {0.03}, 0},
      {false, input(1.2, 3.5, 0.8, 0, 0, 0.3, 0), {0.05}, -1},
      {false, input(1.2, 2, 0.8, 0, 0, 0.3, 0), {0.69}, 1},
      {false, input(1.2, 2, 0.8, 0, 0, 0.3, 0), {0.7}, -1},
      {false, input(1.9, 2.3, 0, 0, 0, 0.3, 1.9), {}, 2},
      {false, input(1.9, 0.4, 0, 0, 0, 0.7, -1), {0.1}, 3},
      // 2.1: the pine first, its draw below 0.3; a failed draw falls to the apple rule.
      {true, input(1, 0.5, 0, 0, -0.1, 0.3, 0), {0.2}, 3, 1},
      {true, input(1, 0.5, 0, 0, -0.1, 0.3, 0), {0.3}, 0, 1},
      // 2.0's pine conditions give 2.1's fir.
      {true, input(0.5, 1, 0, 0, 0, 0.3, 0), {}, 4, 1},
      // 2.1's dry plants: no bound above on v15 and no temperature here.
      {false, input(1, 0.4, 0, 0, 0, 0.95, 0), {0.1}, 4, 1},
      {false, input(1, 0.4, 0, 0, 0, 0.95, 0), {}, -1, 0},
  };
  for (const Case& c : cases) {
    auto src = std::make_unique<engine::ScriptedRandom>(c.draws);
    engine::ScriptedRandom& r = *src;
    engine::ScopedRandom rng(std::move(src));
    auto rules = c.trees ? tlm::tree_rules(c.minor) : tlm::plant_rules(c.minor);
    EXPECT_EQ(tlm::first_rule(rules, c.in, r), c.want) << c.minor << ": " << c.in.v[0] << " " << c.in.v[5];
    EXPECT_EQ(r.draws(), (int)c.draws.size());
  }
}

TEST(ValleyVersion20, BlobBoxFromTheWholeNumberCorner) {
  auto w = world(version("2.0"));
  tlm::Tlm& t = table(*w);
  const engine::content_t leaves = 7;
  engine::VoxelBuffer vm(engine::IndexArea({-10, 0, -10}, {10, 20, 10}), engine::CONTENT_AIR);
  auto rng = constant_random(0.5);  // the blob's seed is 0
  engine::NoiseParams np{.offset = 0.8, .scale = 0.4, .spread = {8, 4, 8}, .seed = 0, .octaves = 3, .persistence = 0.5};
  const Vec3 c{0, 10, 0}, a{2.2, 1.5, 2.2};
  t.make_leavesblob(c, {vm.data, vm.area()}, leaves, a, np);
  // A box of 7 x 5 x 7 whose noise map starts at the centre minus (3, 2, 3).
  engine::NoiseMap map(np, t.world_seed(), 7, 5, 7);
  const double* v = map.map_3d({-3, 8, -3});
  int written = 0;
  for (int z = -10; z <= 10; ++z)
    for (int y = 0; y <= 20; ++y)
      for (int x = -10; x <= 10; ++x) {
        bool in_box = std::abs(x) <= 3 && std::abs(y - 10) <= 2 && std::abs(z) <= 3;
        bool want = false;
        if (in_box) {
          double tx = x / a.x, ty = (y - 10) / a.y, tz = z / a.z;
          want = v[((z + 3) * 5 + (y - 8)) * 7 + (x + 3)] > std::sqrt(tx * tx + ty * ty + tz * tz);
        }
        EXPECT_EQ(vm.get_node({x, y, z}).content == leaves, want) << x << "," << y << "," << z;
        written += want;
      }
  EXPECT_GT(written, 0);
}

TEST(ValleyVersion20, BaseGrowersBuildTheVersionsTrees) {
  for (const char* v : {"2.0", "1.2"}) {
    auto w = world(version(v), {{"tlm_log_level", "3"}});
    load_floor(**w);
    auto* d = (*w)->tables().find<default_::Default>("default");
    ASSERT_TRUE(d && d->grow_tree && d->grow_pine_tree);
    auto rng = constant_random(0.5);
    testing::internal::CaptureStdout();
    Pos p{0, 1, 0};
    d->grow_tree(p, false);
    Pos q{15, 1, 15};
    d->grow_pine_tree(q);
    const std::string out = testing::internal::GetCapturedStdout();
    const bool old = v == std::string("2.0");
    EXPECT_EQ(out.find("Generating tree at (0,1,0)") != std::string::npos, old) << v;
    EXPECT_EQ(out.find("Generating pine tree at (15,1,15)") != std::string::npos, old) << v;
    if (old) {
      EXPECT_EQ((*w)->registry().node_name((*w)->map().get_node({15, 1, 15}).content), "default:pinetree");
      EXPECT_EQ((*w)->registry().node_name((*w)->map().get_node({0, 1, 0}).content), "default:tree");
    }
  }
}

TEST(ValleyVersion20, Queries) {
  // The worked surface node: humidity 1.866 + 0.391 without the soil factor.
  auto w = world(version("2.0") + constant_noises({{1, 11}, {2, 0.5}, {3, 2}, {4, 0.6}, {5, 2}, {6, 1}, {7, 4.25},
                                                   {13, 0.2}, {15, -0.1}, {18, 0.3}, {17, 2}, {12, 0.5}}));
  tlm::Tlm& t = table(*w);
  EXPECT_NEAR(t.get_humidity_raw({0, 0}), 1.866, 5e-4);
  EXPECT_NEAR(t.get_humidity({0, 20, 0}), 2.257, 5e-4);
  EXPECT_NEAR(t.get_temperature({0, 9, 0}), 2 * std::pow(0.5, 0.1), 1e-9);
  EXPECT_NEAR(t.get_temperature({0, -10, 0}), 2 * std::pow(0.5, 10 / 90.0) + 20 * 1.5 * (1 - std::pow(2, -10 / 2000.0)),
              1e-9);
  EXPECT_FALSE(t.test_dry || t.test_snow);
  // The point query has no lacunarity: noise 17's (4) is not the 2.0 value.
  auto plain = world(version("2.0"));
  const tlm::Tlm& tp = table(*plain);
  const Vec3 at{300.5, 20, -77.25};
  EXPECT_GT(std::fabs(tp.get_noise(at, 17) - engine::noise_3d(tp.noises[16], at, tp.world_seed())), 1e-6);
  EXPECT_NEAR(tp.get_noise(at, 6), engine::noise_3d(tp.noises[5], at, tp.world_seed()), 1e-9);
}

TEST(ValleyVersion21, KeysRoundedRiversAndFirs) {
  auto w = world("", {{"tlm_version", "2.1"}});
  tlm::Tlm& t = table(*w);
  const auto keys = t.settings.keys();
  EXPECT_EQ(keys.size(), 41u);
  EXPECT_EQ(keys[19], "river_depth");
  EXPECT_EQ(keys[20], "river_size");
  EXPECT_EQ(keys[37], "river_water");
  EXPECT_DOUBLE_EQ(t.params.river_depth, 4);
  EXPECT_TRUE(t.grow_fir_tree);

  // The rounded bed of the current version: ground to 15, river water at 16 and 17.
  const std::string kRiver = "default:river_water_source";
  auto river = constant_noises(with(kColumn20, {{2, 0.02}})) + kOff;
  for (const char* v : {"2.1", "2.2"}) {
    EXPECT_EQ(column(*world(version(v) + river), 15, 18, 0.1), (Names{kDirt, kRiver, kRiver, kAir})) << v;
    EXPECT_EQ(column(*world(version(v) + river + "river_water = false\n"), 15, 18, 0.1),
              (Names{kDirt, kWater, kWater, kAir}))
        << v;
  }

  // Where 2.0 grows pines, 2.1 and 2.2 grow firs.
  for (const char* v : {"2.0", "2.1", "2.2"}) {
    auto wv = world(version(v) + constant_noises(with(kColumn20, {{17, 1}, {15, 0.3}})) + "plants = false\n");
    engine::ScopedRandom rng(std::make_unique<engine::ScriptedRandom>());
    auto vm = chunk_buffer(kMinp, kMaxp);
    table(*wv).generate_in(vm, kMinp, kMaxp, 0);
    auto count = [&](const char* name) {
      return std::count(vm.data.begin(), vm.data.end(), *(*wv)->registry().content_id(name));
    };
    const bool firs = v != std::string("2.0");
    EXPECT_EQ(count("tolvane_mapgen:fir_tree") > 0, firs) << v;
    EXPECT_EQ(count("default:pinetree") > 0, !firs) << v;
  }
}

TEST(ValleyVersion21, OnlyTheFirSaplingGrowsAndTheElevationKnowsRivers) {
  auto w = world(version("2.1"));
  load_floor(**w);
  engine::ScopedRandom rnd(std::make_unique<FixedDraws>(0.5));
  for (auto [p, s] : {std::pair{Pos{5, 1, 5}, "tolvane_mapgen:fir_sapling"}, {Pos{-15, 1, -15}, "tolvane_mapgen:banana_sapling"}})
    (*w)->map().set_node(p, engine::Node(*(*w)->registry().content_id(s)));
  for (int i = 0; i < 30; ++i) (*w)->world().step(1);
  EXPECT_EQ((*w)->registry().node_name((*w)->map().get_node({5, 1, 5}).content), "tolvane_mapgen:fir_tree");
  EXPECT_EQ((*w)->registry().node_name((*w)->map().get_node({-15, 1, -15}).content), "tolvane_mapgen:banana_sapling");

  auto r = world(version("2.1") + constant_noises(with(kColumn20, {{2, 0.02}})));
  tlm::Elevation e = table(*r).get_elevation({3, 4});
  EXPECT_TRUE(e.river);
  EXPECT_EQ(e.level, 19);  // ceil(base ground 19)
}

TEST(ValleyVersion22, KeysOresAndDirtDepth) {
  auto w = world("", {{"tlm_version", "2.2"}, {"tlm_ores", "false"}, {"tlm_stone_ores", "true"}});
  tlm::Tlm& t = table(*w);
  const auto keys = t.settings.keys();
  EXPECT_EQ(keys.size(), 42u);
  EXPECT_EQ(keys[25], "cave_stuff");
  for (const char* k : {"caves", "simple_caves", "dry_dirt_threshold", "ores", "stone_ores", "leaves_colors"})
    EXPECT_FALSE(t.settings.has(k)) << k;
  EXPECT_TRUE(t.params.ores);
  for (const auto& o : (*w)->mapgen().ores()) EXPECT_NE(o.type, engine::OreDef::Type::sheet);

  // The depth rounds up (2.2) where the current version rounds down from a thickness one more:
  // thickness 1.5 and u 0.5 give 2 at height 0, where 2.3 (thickness 2.5) gives 3.
  auto col = [](double n7) { return with(kColumn20, {{1, 2.5}, {3, 0}, {7, n7}, {17, 2}}); };
  EXPECT_EQ(column(*world(version("2.2") + constant_noises(col(1.5)) + kOff), 0, 3, 0.5),
            (Names{kStone, kDirt, kGrass, kAir}));
  EXPECT_EQ(column(*world(constant_noises(col(2.5)) + kOff + "ores = false\n"), 0, 3, 0.5),
            (Names{kDirt, kDirt, kGrass, kAir}));
}

TEST(ValleyVersion22, BananaDrawsNeverFallThrough) {
  // Temperature 1.92, humidity 2.52, v15 0.62, v16 1.9 at the surface 22: the banana rule holds.
  // Draws: 23 depths, the tree roll, r, then the 1-to-100 number: 10 grows a banana, 11 nothing,
  // and no plant roll follows.
  const auto noises = with(kColumn20, {{17, 2.3}, {15, 0.62}, {16, 1.9}, {18, 0.8}});
  for (int k : {10, 11}) {
    auto w = world(version("2.2") + constant_noises(noises));
    std::vector<double> draws(23, 0.5);
    draws.insert(draws.end(), {0, 0.5, (double)k, 0.5, 0.5});
    auto src = std::make_unique<engine::ScriptedRandom>(draws);
    engine::ScriptedRandom& r = *src;
    engine::ScopedRandom rng(std::move(src));
    const Pos minp{0, 0, 0}, maxp{0, 31, 0};
    auto vm = chunk_buffer(minp, maxp);
    table(*w).generate_in(vm, minp, maxp, 0);
    EXPECT_EQ(name_at(**w, vm, {0, 23, 0}), k == 10 ? "tolvane_mapgen:banana_tree" : kAir) << k;
    if (k == 11) {
      EXPECT_EQ(r.draws(), 26);
      EXPECT_EQ(r.extra_draws(), 0);
    }
  }
}

TEST(ValleyVersion22, StoneHookOncePerChunkFromThisVersionOn) {
  for (const char* v : {"2.1", "2.2"}) {
    auto w = world(version(v));
    struct Call {
      size_t size;
      Pos minp, maxp;
      uint64_t seed;
    };
    std::vector<Call> calls;
    (*w)->tables().create<tlm::StoneHook>(
        "grismoke_mapgen", [&](std::span<engine::content_t> data, const engine::IndexArea& area, Pos minp, Pos maxp,
                               uint64_t seed) {
          EXPECT_EQ(data.size(), (size_t)area.volume());
          calls.push_back({data.size(), minp, maxp, seed});
        });
    auto vm = chunk_buffer(kMinp, kMaxp);
    table(*w).generate_in(vm, kMinp, kMaxp, 99);
    if (v == std::string("2.1")) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].size, vm.data.size());
    EXPECT_EQ(calls[0].minp, kMinp);
    EXPECT_EQ(calls[0].maxp, kMaxp);
    EXPECT_EQ(calls[0].seed, 99u);
  }
}

TEST(ValleyVersion22, SaplingsAndGrowerBindings) {
  auto w = world(version("2.2"));
  load_floor(**w);
  engine::ScopedRandom rnd(std::make_unique<FixedDraws>(0.5));
  const std::pair<Pos, const char*> saplings[] = {
      {{5, 1, 5}, "fir"}, {{-15, 1, -15}, "banana"}, {{15, 1, -15}, "birch"}, {{-15, 1, 15}, "cherry_blossom"},
      {{20, 1, 20}, "mangrove"}};
  for (auto [p, s] : saplings)
    (*w)->map().set_node(p, engine::Node(*(*w)->registry().content_id(std::string("tolvane_mapgen:") + s + "_sapling")));
  for (int i = 0; i < 30; ++i) (*w)->world().step(1);
  for (auto [p, s] : saplings)
    EXPECT_EQ((*w)->registry().node_name((*w)->map().get_node(p).content),
              std::string("tolvane_mapgen:") + s + (s == std::string("mangrove") ? "_sapling" : "_tree"));

  auto* d = (*w)->tables().find<default_::Default>("default");
  EXPECT_FALSE(d->growers.count("grow_mangrove_tree"));
  EXPECT_FALSE(table(*w).grow_willow_tree);
  // Another package reassigns the three growers: grow_new_apple_tree follows grow_tree, the
  // other two stay this version's.
  int called = 0;
  d->grow_tree = [&](Pos&, bool) { ++called; };
  d->grow_jungle_tree = d->grow_pine_tree = [&](Pos&) { called += 100; };
  Pos p{-25, 1, 25};
  d->growers["grow_new_apple_tree"](p);
  d->growers["grow_new_pine_tree"](p);
  EXPECT_EQ(called, 1);
  EXPECT_EQ((*w)->registry().node_name((*w)->map().get_node(p).content), "default:pinetree");
}
