// Loading the game's packages into a fresh Api, as every start does. Target: under 50 ms.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/catalogue.h"
#include "bench/bench_world.h"

namespace {

void load_packages(benchmark::State& state, const std::vector<std::string>& packages) {
  engine::log().set_quiet(true);
  for (auto _ : state) {
    engine::WorldFolder folder;
    folder.path = (std::filesystem::temp_directory_path() / "quarnish-load-bench-unused").string();
    folder.packages = packages;
    std::string err;
    auto api = bench::load_world(std::move(folder), &err);
    if (!api) return state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(api->registry().content_count());
  }
}
void BM_LoadGamePackages(benchmark::State& state) { load_packages(state, app::default_packages()); }
BENCHMARK(BM_LoadGamePackages)->Unit(benchmark::kMillisecond);

// The biome pack with what it loads with. Target: under 200 ms.
void BM_LoadBiomePack(benchmark::State& state) {
  load_packages(state, {"default", "stairs", "flowers", "bucket", "farming", "dye", "solvenna"});
}
BENCHMARK(BM_LoadBiomePack)->Unit(benchmark::kMillisecond);

// The game with the two building sets (about a thousand items, 1,500 recipes and 1,250 aliases).
// Target: under 200 ms.
void BM_LoadWithBuildingSets(benchmark::State& state) {
  std::vector<std::string> packages = app::default_packages();
  for (const char* p : {"mirrowen", "haskeld", "staircase", "haskeld_mapgen"}) packages.push_back(p);
  load_packages(state, packages);
}
BENCHMARK(BM_LoadWithBuildingSets)->Unit(benchmark::kMillisecond);

}  // namespace
