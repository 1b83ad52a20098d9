// One chunk of the valley generator's terrain (80^3 nodes in a 112^3 buffer), built-in
// settings, one core. Target: under 25 ms per chunk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "app/catalogue.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/core/log.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace {

struct BenchWorld {
  std::string dir;
  std::unique_ptr<engine::Api> api;

  BenchWorld() {
    dir = (std::filesystem::temp_directory_path() / ("valley-bench-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    engine::WorldOptions opt;
    opt.path = dir;
    opt.packages = std::vector<std::string>{"default", "tolvane_mapgen"};
    opt.seed = 42;
    std::string err;
    auto folder = engine::WorldFolder::open(opt, app::default_packages(), &err);
    auto plan = engine::prepare_load(app::catalogue(), folder->packages, engine::project_root());
    if (!plan.error.empty() || !folder->commit(&err)) std::abort();
    api = std::make_unique<engine::Api>(std::move(*folder), engine::Settings{});
    if (!engine::load_packages(*api, plan, app::catalogue()).ok) std::abort();
  }
  ~BenchWorld() {
    api.reset();
    std::filesystem::remove_all(dir);
  }
};

void BM_ValleyChunk(benchmark::State& state) {
  engine::log().set_quiet(true);
  BenchWorld w;
  tlm::Tlm& t = *tlm::find(*w.api);
  int k = 0;
  for (auto _ : state) {
    // A different chunk each time along x, at the height where land meets air; the buffer is
    // the engine's affair and not timed.
    state.PauseTiming();
    engine::Pos minp{-32 + 80 * (k++ % 16), -32, -32}, maxp = minp + engine::Pos{79, 79, 79};
    engine::VoxelManip vm(engine::VoxelArea(minp - engine::Pos{16, 16, 16}, maxp + engine::Pos{16, 16, 16}),
                          engine::CONTENT_AIR);
    state.ResumeTiming();
    t.generate_in(vm, minp, maxp, 0);
    benchmark::DoNotOptimize(vm.data.data());
  }
  state.counters["target_ms"] = 25;
}
BENCHMARK(BM_ValleyChunk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
