// Loading every package of the game together with the building sets (about a thousand items, 1,500
// recipes and 1,250 aliases) into a fresh Api. Target: under 200 ms.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/catalogue.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/core/log.h"

namespace {

void BM_LoadWithBuildingSets(benchmark::State& state) {
  engine::log().set_quiet(true);
  std::string root = engine::project_root();
  std::vector<std::string> packages = app::default_packages();
  for (const char* p : {"mirrowen", "haskeld", "staircase", "haskeld_mapgen"}) packages.push_back(p);
  for (auto _ : state) {
    engine::WorldFolder folder;
    folder.path = (std::filesystem::temp_directory_path() / "quarnish-sets-load-bench-unused").string();
    folder.packages = packages;
    engine::LoadPlan plan = engine::prepare_load(app::catalogue(), folder.packages, root);
    engine::Api api(std::move(folder), engine::Settings());
    engine::LoadResult res = engine::load_packages(api, plan, app::catalogue());
    if (!res.ok) state.SkipWithError(res.error.c_str());
    benchmark::DoNotOptimize(api.registry().content_count());
  }
}
BENCHMARK(BM_LoadWithBuildingSets)->Unit(benchmark::kMillisecond);

}  // namespace
