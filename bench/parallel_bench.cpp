// Generating many chunks on many cores, through the engine's pipeline into a stored world.
// Targets: 48 valley chunks (4 x 4 x 3) on all cores at least 0.6 times the number of cores used
// (up to 16) faster than on one thread, read off chunks_per_s of the two runs; 1,000 chunks on
// every core under 400 MB of peak memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "app/catalogue.h"
#include "bench/bench_world.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/core/log.h"
#include "engine/mapgen/mapgen.h"

namespace {

// A new stored world in a temporary folder with the given packages.
struct StoredWorld : bench::ScratchWorld {
  StoredWorld(std::vector<std::string> packages, const char* tag) : ScratchWorld(tag, options(std::move(packages)), true) {}
  static engine::WorldOptions options(std::vector<std::string> packages) {
    engine::WorldOptions opt;
    opt.packages = std::move(packages);
    opt.seed = 42;
    return opt;
  }
};

int all_cores() { return (int)std::max(1u, std::thread::hardware_concurrency()); }

// Arg: threads (0: all cores).
void BM_Valley48Chunks(benchmark::State& state) {
  engine::log().set_quiet(true);
  const int threads = state.range(0) ? (int)state.range(0) : all_cores();
  int chunks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<StoredWorld>(std::vector<std::string>{"default", "stairs", "flowers", "tolvane_mapgen"},
                                           "parallel-bench");
    w->api->mapgen().set_threads(threads);
    state.ResumeTiming();
    // Chunks x -2..1, y -1..1, z -2..1.
    chunks += w->api->mapgen().ensure_generated({-192, -112, -192}, {127, 127, 127}, nullptr);
    if (!w->api->map().save()) std::abort();
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
  state.counters["threads"] = threads;
  state.counters["chunks_per_s"] = benchmark::Counter(chunks, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Valley48Chunks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// 1,000 chunks (10 x 10 x 10) of the engine's own generator, or of the valley (arg 1), on every core.
void BM_Parallel1000Chunks_PeakMemory(benchmark::State& state) {
  engine::log().set_quiet(true);
  for (auto _ : state) {
    std::vector<std::string> packages{"default"};
    if (state.range(0)) packages = {"default", "stairs", "flowers", "tolvane_mapgen"};
    StoredWorld w(packages, "parallel-bench-1000");
    w.api->mapgen().set_threads(all_cores());
    w.api->mapgen().ensure_generated({-432, -432, -432}, {367, 367, 367}, nullptr);
    if (!w.api->map().save()) std::abort();
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = (double)ru.ru_maxrss / 1024.0;
}
BENCHMARK(BM_Parallel1000Chunks_PeakMemory)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
