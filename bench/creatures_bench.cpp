// Creatures over a loaded world: 2,000 blocks (stone, a grass surface at y = 40, daylight above),
// 10 connected players. One server step with 100 creatures of mixed kinds (target: under 20 ms,
// median), and one spawn pass of the twelve spawn rules over those blocks (target: under 5 ms).
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/bench_world.h"
#include "engine/api/api.h"
#include "engine/core/log.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beasts/beasts.h"

using namespace engine;

namespace {

constexpr int kBx = 20, kBy = 5, kBz = 20;
constexpr int kSurface = 40;

struct Loaded {
  std::unique_ptr<bench::ScratchWorld> world;
  Api* api = nullptr;

  // `all_rules`: the creatures package with its twelve spawn rules; else the framework alone with
  // one rule on the grass surface (the sheep's numbers).
  explicit Loaded(int creatures, bool all_rules = true, bool no_rule = false) {
    WorldOptions opt;
    opt.mapgen = "singlenode";
    std::vector<std::string> packages{"default", "bucket", "wool", "farming", "beasts"};
    if (all_rules) packages.push_back("wendlow");
    opt.packages = packages;
    world = std::make_unique<bench::ScratchWorld>("creatures-bench-" + std::to_string(creatures) +
                                                      (all_rules ? "" : no_rule ? "-none" : "-one"),
                                                  opt);
    api = world->api.get();
    if (!all_rules && !no_rule) {
      auto& fw = *api->tables().find<beasts::Beasts>("beasts");
      beasts::CreatureDef sheep;
      sheep.type = "animal";
      sheep.collisionbox = {-0.4, -0.01, -0.4, 0.4, 1, 0.4};
      fw.register_creature("bench:sheep", sheep);
      fw.register_spawn("bench:sheep", {"default:dirt_with_grass"}, 20, 8, 9000, 1, 31000);
    }
    Registry& reg = api->registry();
    Node stone(*reg.content_id("default:stone")), dirt(*reg.content_id("default:dirt")),
        grass(*reg.content_id("default:dirt_with_grass")), day(CONTENT_AIR, 0xFF);
    Map& map = api->map();
    for (int bz = 0; bz < kBz; ++bz)
      for (int by = 0; by < kBy; ++by)
        for (int bx = 0; bx < kBx; ++bx) {
          MapBlock* b = map.create_block({bx, by, bz});
          for (int i = 0; i < kBlockVolume; ++i) {
            int y = block_origin(b->bpos).y + block_rel(i).y;
            b->nodes[i] = y < kSurface - 3 ? stone : y < kSurface ? dirt : y == kSurface ? grass : day;
          }
          b->mark_changed();
        }
    for (int i = 0; i < 10; ++i) {
      PlayerPtr p = api->players().join("player" + std::to_string(i));
      p->set_pos({16.0 * i + 8, kSurface + 0.5, 16.0 * i + 8});
    }
    const auto& kinds = api->tables().find<beasts::Beasts>("beasts")->order;
    for (int i = 0; i < creatures; ++i) {
      Vec3 at{4.0 + (i % 10) * 30, kSurface + 0.51, 4.0 + (i / 10) * 30};
      api->entities().add_entity(at, kinds[i % kinds.size()]);
    }
    for (int i = 0; i < 10; ++i) api->world().step(0.1);  // they settle
  }
};

void BM_StepWith100Creatures(benchmark::State& state) {
  static Loaded w(100);
  for (auto _ : state) {
    w.api->world().step(0.1);
    // Spawn passes come due now and then; what they add goes again, so the step keeps 100.
    state.PauseTiming();
    auto list = w.api->entities().active();
    for (size_t i = 100; i < list.size(); ++i) list[i]->remove();
    state.ResumeTiming();
  }
  state.counters["entities"] = (double)w.api->entities().active().size();
}
BENCHMARK(BM_StepWith100Creatures)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The step of 0.1 s in which the spawn passes come due (the steps before it are not timed, and
// what earlier passes added goes first). One rule on the grass surface, then the twelve of the
// creatures package (the rat's also covers the stone).
void BM_SpawnPass(benchmark::State& state) {
  static Loaded one(0, false), all(0, true), none(0, false, true);
  Loaded& w = state.range(0) == 2 ? none : state.range(0) ? all : one;
  World& world = w.api->world();
  int64_t spawned = 0, actions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const EntityPtr& e : w.api->entities().active()) e->remove();
    // The passes run in the step that reaches the next whole multiple of the interval.
    double due = (std::floor(world.game_time() / beasts::kSpawnInterval + 1e-9) + 1) * beasts::kSpawnInterval;
    while (world.game_time() + World::kDefaultStep < due - 1e-6) world.step();
    state.ResumeTiming();
    world.step();
    actions += world.last_step().abm_actions;
    spawned += (int64_t)w.api->entities().active().size();
  }
  state.counters["spawned"] = (double)spawned / state.iterations();
  state.counters["actions"] = (double)actions / state.iterations();
}
BENCHMARK(BM_SpawnPass)->Arg(0)->Arg(1)->Arg(2)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
