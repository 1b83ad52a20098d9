// The land generator. One core.
// Targets: a whole chunk (the terrain and surface passes, light, liquids and the write-back) with
// a median under 40 ms over the 27 chunks of a 3x3x3 block of a fixed seed around the sea level,
// and at most 1.2 times a valley chunk of the same box in the same run; a chunk of open sky at
// most 5 ms; one spawn attempt (two 3D and five 2D maps over an 80-node box, the walk of its
// densities) under 10 ms, so the 255-attempt fallback stays under 2.5 s. The density function
// alone per node is reported too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "app/catalogue.h"
#include "bench/bench_world.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/core/log.h"
#include "engine/mapgen/mapgen.h"
#include "mods/rusketh/rusketh.h"

namespace {

std::unique_ptr<engine::Api> land_world(const std::string& dir, uint64_t seed = 7) {
  std::filesystem::remove_all(dir);
  engine::WorldOptions opt;
  opt.path = dir;
  opt.packages = std::vector<std::string>{"default", "rusketh"};
  opt.seed = seed;
  std::string err;
  auto api = bench::open_world(opt, &err);
  if (!api) std::abort();
  return api;
}

void BM_RuskethChunk(benchmark::State& state) {
  engine::log().set_quiet(true);
  const std::string dir = (std::filesystem::temp_directory_path() / ("rusketh-bench-" + std::to_string(getpid()))).string();
  std::vector<double> ms;
  // The per-chunk lines go to /dev/null while timing: printing them is not part of the figure.
  std::fflush(stderr);
  const int saved = dup(2);
  for (auto _ : state) {
    state.PauseTiming();
    auto api = land_world(dir);
    std::freopen("/dev/null", "w", stderr);
    state.ResumeTiming();
    api->mapgen().ensure_generated({-112, -112, -112}, {127, 127, 127});
    state.PauseTiming();
    std::fflush(stderr);
    dup2(saved, 2);
    for (const auto& t : api->mapgen().timings()) ms.push_back(t.total_ms);
    api.reset();
    std::filesystem::remove_all(dir);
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

// Per-chunk wall times of a box generated on one thread in a fresh world of `packages`.
std::vector<double> chunk_times(const std::vector<std::string>& packages, engine::Pos lo, engine::Pos hi) {
  const std::string dir = (std::filesystem::temp_directory_path() / ("land-valley-bench-" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  engine::WorldOptions opt;
  opt.path = dir;
  opt.packages = packages;
  opt.seed = 42;
  std::string err;
  auto api = bench::open_world(opt, &err);
  if (!api) std::abort();
  api->mapgen().set_threads(1);
  std::fflush(stderr);
  const int saved = dup(2);
  std::freopen("/dev/null", "w", stderr);
  api->mapgen().ensure_generated(lo, hi);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::vector<double> ms;
  for (const auto& t : api->mapgen().timings()) ms.push_back(t.total_ms);
  api.reset();
  std::filesystem::remove_all(dir);
  return ms;
}

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Target: a land chunk at most 1.2 times a valley chunk of the same box in the same run (27
// chunks across the sea level, one core).
void BM_LandChunkAgainstValleyChunk(benchmark::State& state) {
  engine::log().set_quiet(true);
  std::vector<double> land, valley;
  for (auto _ : state) {
    for (double v : chunk_times({"default", "rusketh"}, {-112, -112, -112}, {127, 127, 127})) land.push_back(v);
    for (double v : chunk_times({"default", "tolvane_mapgen"}, {-112, -112, -112}, {127, 127, 127})) valley.push_back(v);
  }
  state.counters["land_median_ms"] = median_of(land);
  state.counters["valley_median_ms"] = median_of(valley);
  state.counters["ratio"] = median_of(valley) > 0 ? median_of(land) / median_of(valley) : 0;
}
BENCHMARK(BM_LandChunkAgainstValleyChunk)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Target: a chunk of open sky at most 5 ms. The whole chunk through the engine's pipeline, the
// land generator's own passes alone over the same chunk's buffer, and a valley chunk of the same
// sky beside it.
void BM_RuskethSkyChunk(benchmark::State& state) {
  engine::log().set_quiet(true);
  std::vector<double> whole, passes, valley;
  const std::string dir = (std::filesystem::temp_directory_path() / ("rusketh-sky-bench-" + std::to_string(getpid()))).string();
  for (auto _ : state) {
    for (double v : chunk_times({"default", "rusketh"}, {-112, 208, -112}, {127, 287, 127})) whole.push_back(v);
    // The valley generator's sky over the same chunks: what the engine's part costs there.
    for (double v : chunk_times({"default", "tolvane_mapgen"}, {-112, 208, -112}, {127, 287, 127})) valley.push_back(v);
    state.PauseTiming();
    auto api = land_world(dir, 42);
    const rusketh::Ids ids = rusketh::lookup_ids(*api);
    state.ResumeTiming();
    for (int cx = -1; cx <= 1; ++cx)
      for (int cz = -1; cz <= 1; ++cz) {
        const engine::Pos minp = api->mapgen().chunk_min_of({cx, 3, cz}), maxp = minp + engine::Pos{79, 79, 79};
        engine::VoxelBuffer vm(engine::IndexArea(minp - engine::Pos{16, 16, 16}, maxp + engine::Pos{16, 16, 16}),
                               engine::CONTENT_AIR);
        rusketh::Canvas cv{vm, ids, minp, maxp};
        rusketh::Work w;
        const auto t0 = std::chrono::steady_clock::now();
        rusketh::chunk_passes(cv, w, api->mapgen().params().seed);
        passes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      }
    state.PauseTiming();
    api.reset();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["chunk_median_ms"] = median_of(whole);
  state.counters["passes_median_ms"] = median_of(passes);
  state.counters["valley_chunk_median_ms"] = median_of(valley);
}
BENCHMARK(BM_RuskethSkyChunk)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
