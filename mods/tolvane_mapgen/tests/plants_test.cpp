#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "mods/tolvane_mapgen/tests/util.h"

using namespace valley_test;
using engine::Pos;

namespace {

tlm::PlantDef record(tlm::PlantNodes nodes, double cover, double density, double priority,
                     std::function<bool(const tlm::Conditions&, Pos)> check = nullptr) {
  tlm::PlantDef d;
  d.nodes = std::move(nodes);
  d.cover = cover;
  d.density = density;
  d.priority = priority;
  d.check = check ? std::move(check) : [](const tlm::Conditions&, Pos) { return true; };
  return d;
}

// A registry of the given records (the plant table left out), sorted as at the first chunk, and
// a small buffer whose soil surface is at (0, 0, 0).
struct Registry {
  std::unique_ptr<testing_world::TestWorld> w = world("plants = false\ntrees = false\n");
  engine::VoxelBuffer vm{engine::IndexArea({-1, -1, -1}, {1, 6, 1}), engine::CONTENT_AIR};
  tlm::Tlm& t() { return table(*w); }
  // Runs the chooser for the node above the surface; `remaining` tells the draws it left.
  void choose(std::vector<double> draws) {
    engine::ScopedRandom r(std::make_unique<engine::ScriptedRandom>(std::move(draws)));
    t().choose_generate_plant({}, {0, 1, 0}, vm.data, vm.area(), vm.area().index(0, 1, 0));
    remaining = dynamic_cast<engine::ScriptedRandom&>(r.get()).remaining();
  }
  std::string at(int y) { return name_at(**w, vm, {0, y, 0}); }
  size_t remaining = 0;
};

}  // namespace

TEST(ValleyPlants, PriorityOrder) {
  Registry reg;
  tlm::Tlm& t = reg.t();
  auto named = [](const char* name, double priority) { return record(tlm::PlantNodes::one(name), 0, 0, priority); };
  // The first record of 75 gets the key 76; a later record of 76 still comes before it.
  for (auto [name, prio] : {std::pair{"default:papyrus", 75.0}, {"default:cactus", 59.9}, {"default:dry_shrub", 76.0},
                            {"default:junglegrass", 59.1}, {"default:grass_1", 10.0}})
    EXPECT_TRUE(t.register_plant(named(name, prio)));
  EXPECT_DOUBLE_EQ(t.registered_plants[0].priority, 76);
  EXPECT_DOUBLE_EQ(t.registered_plants[1].priority, 59.5);
  t.run_first_mapgen_hooks();
  std::vector<std::string> order;
  for (const auto& d : t.registered_plants) order.push_back(d.nodes.names[0]);
  EXPECT_EQ(order, (std::vector<std::string>{"default:dry_shrub", "default:papyrus", "default:cactus",
                                             "default:junglegrass", "default:grass_1"}));
  // Names became block ids.
  EXPECT_EQ(t.registered_plants[0].nodes.ids, std::vector<engine::content_t>{*(*reg.w)->registry().content_id("default:dry_shrub")});
}

TEST(ValleyPlants, LateAndUnresolvedRecordsAreRefusedWithAWarning) {
  Registry reg;
  tlm::Tlm& t = reg.t();
  engine::LogCapture log(engine::LogLevel::warning);
  t.register_plant(record(tlm::PlantNodes::one("nope:flower"), 1, 1, 50));
  t.register_plant(record(tlm::PlantNodes::of_roles({{"trunk", {"default:tree"}}, {"leaves", {"nope:leaves"}}}), 1, 1, 40));
  t.register_plant(record(tlm::PlantNodes::list({"default:dry_shrub", "nope:shrub"}), 1, 1, 30));
  t.register_plant(record(tlm::PlantNodes::one("default:grass_1"), 1, 1, 20));
  t.run_first_mapgen_hooks();
  ASSERT_EQ(t.registered_plants.size(), 1u);
  EXPECT_EQ(t.registered_plants[0].nodes.names[0], "default:grass_1");
  EXPECT_FALSE(t.register_plant(record(tlm::PlantNodes::one("default:dry_shrub"), 1, 1, 99)));
  EXPECT_EQ(t.registered_plants.size(), 1u);
  std::string all;
  for (const auto& l : log.at(engine::LogLevel::warning)) all += l + "\n";
  for (const char* name : {"nope:flower", "nope:leaves", "nope:shrub"}) EXPECT_NE(all.find(name), std::string::npos);
  EXPECT_NE(all.find("register_plant after the first generated chunk is refused"), std::string::npos);
  // The unresolved names never reach a buffer: the one record left places grass.
  reg.choose({0.5});
  EXPECT_EQ(reg.at(1), "default:grass_1");
}

TEST(ValleyPlants, ChooserWalk) {
  // Three records in this order: A (cover 0.6, density 0.24), B refusing, C (cover 0.3, density
  // 0.3), D (cover 1, density 1). B's check leaves r as it was.
  struct Case {
    double r;
    const char* placed;
  } cases[] = {
      {0.2, "default:dry_shrub"},      // A places
      {0.5, "air"},                    // A claims the node but places nothing
      {0.7, "default:junglegrass"},    // on to C with (0.7 - 0.6) / 0.4 = 0.25
      {0.9, "default:grass_1"},        // on to C with 0.75, then to D
  };
  for (const Case& k : cases) {
    Registry reg;
    tlm::Tlm& t = reg.t();
    int b_checks = 0;
    t.register_plant(record(tlm::PlantNodes::one("default:dry_shrub"), 0.6, 0.24, 4));
    t.register_plant(record(tlm::PlantNodes::one("default:papyrus"), 1, 1, 3, [&](const tlm::Conditions&, Pos) {
      ++b_checks;
      return false;
    }));
    t.register_plant(record(tlm::PlantNodes::one("default:junglegrass"), 0.3, 0.3, 2));
    t.register_plant(record(tlm::PlantNodes::one("default:grass_1"), 1, 1, 1));
    t.run_first_mapgen_hooks();
    reg.choose({k.r});
    EXPECT_EQ(reg.at(1), k.placed) << k.r;
    EXPECT_EQ(b_checks, k.r < 0.6 ? 0 : 1) << k.r;
    EXPECT_EQ(reg.remaining, 0u);
  }

  // A record of cover 0 never claims a node; nothing claiming it places nothing.
  Registry reg;
  reg.t().register_plant(record(tlm::PlantNodes::one("default:dry_shrub"), 0, 0, 1));
  reg.t().run_first_mapgen_hooks();
  reg.choose({0});
  EXPECT_EQ(reg.at(1), "air");
}

TEST(ValleyPlants, ListsStackAndGrowFunctionsPlaceThemselves) {
  Registry reg;
  tlm::Tlm& t = reg.t();
  t.register_plant(record(tlm::PlantNodes::list({"default:papyrus", "default:cactus"}, 4), 0.5, 0.5, 3));
  tlm::PlantDef tree = record(tlm::PlantNodes::of_roles({{"trunk", {"default:tree"}}, {"air", {"air"}}}), 1, 1, 2);
  Pos grown_at;
  int64_t grown_index = -1;
  tree.grow = [&](const tlm::PlantNodes& nodes, Pos p, std::span<engine::content_t> data, const engine::IndexArea&,
                  int64_t index, const tlm::Conditions&) {
    grown_at = p;
    grown_index = index;
    data[(size_t)index] = nodes.first("trunk");
  };
  t.register_plant(std::move(tree));
  t.run_first_mapgen_hooks();

  // The snow layer the generator put on the soil is replaced.
  reg.vm.set_node({0, 1, 0}, *(*reg.w)->registry().content_id("default:snow"));
  reg.choose({0.1, 2});  // the list's second entry, four high
  for (int y = 1; y <= 4; ++y) EXPECT_EQ(reg.at(y), "default:cactus") << y;
  EXPECT_EQ(reg.at(5), "air");
  EXPECT_EQ(reg.remaining, 0u);

  reg.choose({0.7});
  EXPECT_EQ(grown_at, (Pos{0, 1, 0}));
  EXPECT_EQ(grown_index, reg.vm.area().index(0, 1, 0));
  EXPECT_EQ(reg.at(1), "default:tree");
  EXPECT_EQ(t.registered_plants[1].nodes.first("air"), engine::CONTENT_AIR);
  EXPECT_EQ(t.registered_plants[1].nodes.first("fruit"), engine::CONTENT_IGNORE);
}

TEST(ValleyPlants, ChunkHandsEverySoilSurfaceToTheChooser) {
  // A cold flat column: snow soil under a snow layer, which the plant replaces. Only this
  // test's record is registered.
  auto w = world(constant_noises({{1, 10}, {2, 0.5}, {3, 3}, {4, 0.6}, {5, 0.5}, {7, 4}, {17, 2}}) +
                 "ores = false\ncaves = false\naverage_snow_level = 10\nplants = false\ntrees = false\n");
  tlm::Tlm& t = table(*w);
  t.register_plant(record(tlm::PlantNodes::one("default:dry_shrub"), 1, 1, 1));
  auto vm = chunk_buffer(kMinp, kMaxp);
  t.generate_in(vm, kMinp, kMaxp, 0);
  EXPECT_EQ(name_at(**w, vm, {0, 22, 0}), "default:dirt_with_snow");
  EXPECT_EQ(name_at(**w, vm, {0, 23, 0}), "default:dry_shrub");
  EXPECT_EQ(std::count(vm.data.begin(), vm.data.end(), *(*w)->registry().content_id("default:dry_shrub")), 80 * 80);
}
