// One chunk of the valley generator (80^3 nodes in a 112^3 buffer) with the built-in settings:
// terrain, soils, four-noise caves and lava, plants and trees, ores, light and liquids. One core.
// Target: a median under 40 ms over the 27 chunks of a 3x3x3 block of a fixed seed without plants
// and trees, under 50 ms with them; over 27 chunks of the land's surface, where the plants and
// trees are, under 50 ms. 1,000 chunks in a
// row through the engine's pipeline into the world's database under 400 MB of peak memory. One
// sapling grown into a tree (the box read, the tree built, written back with its light) under
// 2 ms. One chunk of each earlier version (1.0 to 1.3) under 25 ms median over the same 27
// chunks; of versions 2.0 to 2.2, with their trees and plants, under 50 ms; one 2.0 grower call
// under 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "app/catalogue.h"
#include "bench/bench_world.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/core/log.h"
#include "engine/map/map.h"
#include "engine/mapgen/light.h"
#include "engine/mapgen/mapgen.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace {

engine::WorldOptions valley_options() {
  engine::WorldOptions opt;
  opt.packages = std::vector<std::string>{"default", "tolvane_mapgen"};
  opt.seed = 42;
  return opt;
}

struct BenchWorld : bench::ScratchWorld {
  explicit BenchWorld(bool stored = false, engine::Settings settings = {})
      : ScratchWorld("valley-bench", valley_options(), stored, std::move(settings)) {}
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Called with the timing paused: generates the chunk at minp into a fresh buffer (the buffer is
// the engine's affair and not timed) and returns the time it took in milliseconds.
double generate_timed(benchmark::State& state, tlm::Tlm& t, engine::Pos minp) {
  const engine::Pos maxp = minp + engine::Pos{79, 79, 79};
  engine::VoxelBuffer vm(engine::IndexArea(minp - engine::Pos{16, 16, 16}, maxp + engine::Pos{16, 16, 16}),
                        engine::CONTENT_AIR);
  state.ResumeTiming();
  auto start = std::chrono::steady_clock::now();
  t.generate_in(vm, minp, maxp, 0);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(vm.data.data());
  return ms;
}

void BM_ValleyChunk(benchmark::State& state) {
  engine::log().set_quiet(true);
  std::unique_ptr<BenchWorld> w;
  std::vector<double> ms;
  tlm::Timings steps;  // the generator's own per-step record, over all rounds
  auto keep_steps = [&] {
    if (!w) return;
    const tlm::Timings& tm = tlm::find(*w->api)->timings;
    for (auto [from, to] : {std::pair{&tm.noises, &steps.noises}, {&tm.collecting, &steps.collecting},
                            {&tm.writing, &steps.writing}})
      to->insert(to->end(), from->begin(), from->end());
  };
  int k = 0;
  for (auto _ : state) {
    // The 27 chunks around the one at the origin, where land meets air, each generated once in
    // a fresh world per round (its neighbours before it, as the engine would); the world and
    // the buffer are the engine's affair and not timed.
    state.PauseTiming();
    const int i = k++ % 27;
    if (i == 0) {
      keep_steps();
      w.reset();
      engine::Settings settings;
      if (state.range(0) == 0) {  // the ground alone: no plants, no trees
        settings.set("tlm_plants", "false");
        settings.set("tlm_trees", "false");
      }
      w = std::make_unique<BenchWorld>(false, std::move(settings));
    }
    ms.push_back(generate_timed(state, *tlm::find(*w->api),
                                {-32 + 80 * (i % 3 - 1), -32 + 80 * (i / 3 % 3 - 1), -32 + 80 * (i / 9 - 1)}));
  }
  keep_steps();
  state.counters["noises_ms"] = median(steps.noises) * 1000;
  state.counters["collecting_ms"] = median(steps.collecting) * 1000;
  state.counters["writing_ms"] = median(steps.writing) * 1000;
  state.counters["median_ms"] = median(ms);
  state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  state.counters["target_median_ms"] = state.range(0) == 0 ? 40 : 50;
}
// A whole number of rounds over the 27 chunks; argument 0 without plants and trees, 1 with them.
BENCHMARK(BM_ValleyChunk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(27 * 4);

// An earlier version over 27 chunks in one world of that version: 1.0 to 1.3 (argument 10 to
// 13) over the 27 chunks of BM_ValleyChunk, target 25 ms; 2.0 to 2.2 (20 to 22) with their trees
// and plants over the 27 chunks at the height of the land of BM_ValleyChunkWithPlants, 50 ms.
void BM_ValleyVersionChunk(benchmark::State& state) {
  engine::log().set_quiet(true);
  const int v = (int)state.range(0);
  engine::Settings settings;
  settings.set("tlm_version", std::to_string(v / 10) + "." + std::to_string(v % 10));
  BenchWorld w(false, std::move(settings));
  tlm::Tlm& t = *tlm::find(*w.api);
  std::vector<double> ms;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int i = k++ % 27;
    const engine::Pos minp = v < 20 ? engine::Pos{-32 + 80 * (i % 3 - 1), -32 + 80 * (i / 3 % 3 - 1), -32 + 80 * (i / 9 - 1)}
                                    : engine::Pos{-32 + 80 * (i % 9 - 4), -32, -32 + 80 * (i / 9 % 3 - 1)};
    ms.push_back(generate_timed(state, t, minp));
  }
  state.counters["median_ms"] = median(ms);
  state.counters["target_median_ms"] = v < 20 ? 25 : 50;
}
BENCHMARK(BM_ValleyVersionChunk)
    ->DenseRange(10, 13)
    ->DenseRange(20, 22)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(27);

void BM_Valley1000Chunks_PeakMemory(benchmark::State& state) {
  engine::log().set_quiet(true);
  for (auto _ : state) {
    BenchWorld w(/*stored=*/true);
    // 10 x 10 chunks across, 10 chunk layers from deep ground to open sky.
    int n = w.api->mapgen().ensure_generated({-352, -352, -352}, {447, 447, 447}, nullptr);
    benchmark::DoNotOptimize(n);
    state.counters["chunks"] = n;
    state.counters["blocks_in_memory"] = (double)w.api->map().loaded_block_count();
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = (double)ru.ru_maxrss / 1024.0;
  state.counters["target_MB"] = 400;
}
BENCHMARK(BM_Valley1000Chunks_PeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

// 27 chunks at the height of the land (a 9 by 3 grid), plants and trees included; the median
// of their times is the figure.
void BM_ValleyChunkWithPlants(benchmark::State& state) {
  engine::log().set_quiet(true);
  BenchWorld w;
  tlm::Tlm& t = *tlm::find(*w.api);
  std::vector<double> ms;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ms.push_back(generate_timed(state, t, {-32 + 80 * (k % 9 - 4), -32, -32 + 80 * (k / 9 % 3 - 1)}));
    ++k;
  }
  state.counters["median_ms"] = median(ms);
  state.counters["target_median_ms"] = 50;
}
BENCHMARK(BM_ValleyChunkWithPlants)->Unit(benchmark::kMillisecond)->Iterations(27);

// A flat lit meadow of 16 by 16 map blocks; each iteration grows a sapling at a fresh place of
// it: 0 the plain tree of the base table's grow_tree, 1 its jungle tree (the largest box, with
// roots), 2 a fir; 3 the ring pine of a 2.0 world.
void BM_SaplingGrowth(benchmark::State& state) {
  engine::log().set_quiet(true);
  engine::Settings settings;
  if (state.range(0) == 3) settings.set("tlm_version", "2.0");
  BenchWorld w(false, std::move(settings));
  engine::Api& api = *w.api;
  engine::Map& map = api.map();
  for (int bz = -8; bz < 8; ++bz)
    for (int by = -1; by <= 1; ++by)
      for (int bx = -8; bx < 8; ++bx) map.create_block({bx, by, bz});
  engine::Node dirt(*api.registry().content_id("default:dirt"));
  for (int z = -128; z < 128; ++z)
    for (int x = -128; x < 128; ++x) map.set_node_raw({x, 0, z}, dirt);
  engine::update_light_in_box(map, api.registry(), {-128, -16, -128}, {127, 31, 127});
  auto* d = api.tables().find<default_::Default>("default");
  tlm::Tlm& t = *tlm::find(api);
  std::function<void(engine::Pos&)> grow;
  switch (state.range(0)) {
    case 0: grow = [d](engine::Pos& p) { d->grow_tree(p, false); }; break;
    case 1: grow = d->grow_jungle_tree; break;
    case 2: grow = t.grow_fir_tree; break;
    default: grow = d->grow_pine_tree; break;
  }
  int k = 0;
  for (auto _ : state) {
    // 15 by 15 places, 16 nodes apart.
    engine::Pos p{-112 + 16 * (k % 15), 1, -112 + 16 * (k / 15 % 15)};
    ++k;
    grow(p);
  }
  state.counters["target_ms"] = 2;
}
BENCHMARK(BM_SaplingGrowth)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(225);

}  // namespace
