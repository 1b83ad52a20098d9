// The land generator. One core.
// Targets: a whole chunk (the empty generator, the terrain and surface passes, light, liquids and
// the write-back) with a median under 40 ms over the 27 chunks of a 3x3x3 block of a fixed seed
// around the sea level; one spawn attempt (two 3D and five 2D maps over an 80-node box, the walk
// of its densities) under 10 ms, so the 255-attempt fallback stays under 2.5 s. The density
// function alone per node is reported too.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>

#include "bench/bench_world.h"
#include "engine/mapgen/mapgen.h"
#include "mods/rusketh/rusketh.h"

namespace {

std::unique_ptr<bench::ScratchWorld> land_world() {
  engine::WorldOptions opt;
  opt.packages = std::vector<std::string>{"default", "rusketh"};
  opt.seed = 7;
  return std::make_unique<bench::ScratchWorld>("rusketh-bench", opt);
}

void BM_RuskethChunk(benchmark::State& state) {
  std::vector<double> ms;
  // The per-chunk lines go to /dev/null while timing: printing them is not part of the figure.
  std::fflush(stderr);
  const int saved = dup(2);
  for (auto _ : state) {
    state.PauseTiming();
    auto world = land_world();
    auto& api = world->api;
    std::freopen("/dev/null", "w", stderr);
    state.ResumeTiming();
    api->mapgen().ensure_generated({-112, -112, -112}, {127, 127, 127});
    state.PauseTiming();
    std::fflush(stderr);
    dup2(saved, 2);
    for (const auto& t : api->mapgen().timings()) ms.push_back(t.total_ms);
    world.reset();
    state.ResumeTiming();
  }
  close(saved);
  std::sort(ms.begin(), ms.end());
  state.counters["chunks"] = (double)ms.size();
  state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.empty() ? 0 : ms.back();
}
BENCHMARK(BM_RuskethChunk)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_RuskethDensityPerNode(benchmark::State& state) {
  std::vector<rusketh::Column> cols;
  for (int i = 0; i < 64; ++i) cols.push_back(rusketh::column_terms(0.01 * i - 0.3, 0.02 * i - 0.6, 0.1, 0.3, 0.001 * i));
  double sum = 0;
  int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 4096; ++i) {
      rusketh::Density d = rusketh::node_density(cols[i & 63], 0.3, -0.2, (i >> 6) - 32);
      sum += d.density;
    }
    n += 4096;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_RuskethDensityPerNode);

void BM_RuskethSpawnAttempt(benchmark::State& state) {
  // A box of open sea: the walk reaches every node above the sea level without a hit.
  int x = -40;
  for (auto _ : state) {
    auto hit = rusketh::spawn_attempt(2619641262320427804ull, 80 * x - 32, 80 * (x % 7) - 32);
    benchmark::DoNotOptimize(hit);
    if (++x > 40) x = -40;
  }
}
BENCHMARK(BM_RuskethSpawnAttempt)->Unit(benchmark::kMillisecond);

}  // namespace
