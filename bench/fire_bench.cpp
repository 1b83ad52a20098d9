// One server step (1 s, so the burning actions run in it) over 100 loaded blocks holding 1,000
// burning campfires and 1,000 torches with pending burn-out timers. Target: under 20 ms.
#include <benchmark/benchmark.h>

#include "bench/bench_world.h"
#include "engine/api/api.h"
#include "engine/core/log.h"
#include "engine/map/nodemeta.h"
#include "engine/world/world.h"
#include "mods/corlith/corlith.h"

using namespace engine;

namespace {

// The library may call this function several times while it settles the iteration count, and each
// call builds its own world before the timed loop, so no fires or timers carry over.
void BM_StepWithCampfiresAndTorches(benchmark::State& state) {
  log().set_quiet(true);
  bench::ScratchDir dir("fire-bench");
  WorldFolder folder;
  folder.path = dir.path;
  folder.packages = {"default", "corlith"};
  std::string err;
  std::unique_ptr<Api> loaded = bench::load_world(std::move(folder), &err);
  if (!loaded) return state.SkipWithError(err.c_str());
  Api& api = *loaded;
  // Replaced after loading and before any torch is placed below.
  api.tables().find<corlith::FiniteTorches>("finite_torches")->value =
      Assignment{"finite_torches", "", "finite_torches", Assignment::Type::boolean, true, 0, ""};
  Map& map = api.map();
  std::vector<Pos> torches;
  for (int bz = 0; bz < 10; ++bz)
    for (int bx = 0; bx < 10; ++bx) {
      map.create_block({bx, 0, bz});
      for (int i = 0; i < 10; ++i) {
        // Ten columns along x in each block, the torch four nodes further in z: block {3, 0, 2}
        // with i = 4 gives a fire at (52, 1, 34) and a torch at (52, 1, 38).
        Pos fire = block_origin({bx, 0, bz}) + Pos{i, 1, 2};
        map.set_node(fire - Pos{0, 1, 0}, "default:stone");
        map.set_node(fire, "corlith:campfire");
        NodeMeta* m = map.get_meta(fire);
        m->set_string("fuel_totaltime", "1000000");
        m->set_string("fuel_time", "0");
        Pos torch = fire + Pos{0, 0, 4};
        map.set_node(torch, "default:torch", 1);
        torches.push_back(torch);
      }
    }
  int64_t steps = 0;
  for (auto _ : state) {
    api.world().step(1.0);
    // Restarts every torch's timer after each 500 simulated seconds, with the clock paused so that
    // the 1,000 calls stay out of the step time.
    if (++steps % 500 == 0) {
      state.PauseTiming();
      for (Pos t : torches) api.world().start_timer(t, corlith::kTorchTime);
      state.ResumeTiming();
    }
  }
  // Written by hand from 10 x 10 blocks of 10 fires; change it together with the loops.
  state.counters["campfires"] = 1000;
  state.counters["timers"] = (double)torches.size();
}
BENCHMARK(BM_StepWithCampfiresAndTorches)->Unit(benchmark::kMillisecond);

}  // namespace
