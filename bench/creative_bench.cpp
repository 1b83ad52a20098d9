// Refilling the creative inventory's shared list for a filter over 5,000 registered items, sort
// included. Target: under 2 ms a refill.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_world.h"
#include "engine/api/api.h"
#include "engine/players/players.h"
#include "mods/crafting/crafting.h"

using namespace engine;

namespace {

struct Registered {
  bench::ScratchDir dir{"creative-bench"};
  std::unique_ptr<Api> api;
  Registered() {
    log().set_quiet(true);
    WorldOptions opt;
    opt.path = dir.path;
    opt.mapgen = "singlenode";
    std::string err;
    auto folder = WorldFolder::open(opt, {}, &err);
    api = std::make_unique<Api>(std::move(*folder), Settings());
    const char* words[] = {"stone", "wood", "ingot", "sword", "apple", "mese", "rail", "glass", "dye", "leaves"};
    // Registered in an order unlike the sorted one, a fifth of them tools, a third blocks.
    for (int i = 0; i < 5000; ++i) {
      int k = (i * 7919) % 5000;
      std::string name = "pkg" + std::to_string(k % 37) + ":item_" + std::to_string(k) + "_" + words[k % 10];
      std::string desc = std::string("Item ") + words[(k / 10) % 10] + " " + std::to_string(k);
      if (k % 3 == 0) {
        NodeDef n;
        n.description = desc;
        n.walkable = k % 2 == 0;
        api->register_node(name, n);
      } else {
        ItemDef d;
        d.description = desc;
        if (k % 5 == 0) d.tool_capabilities = ToolCaps{};
        if (k % 11 == 0) d.groups = {{"not_in_creative_inventory", 1}};
        api->register_craftitem(name, d);
      }
    }
    api->players().create_detached_inventory("creative", crafting::creative_list_rules(*api));
  }
  ~Registered() { api.reset(); }
};

Registered& registered() {
  static Registered r;
  return r;
}

void BM_RefillCreativeList(benchmark::State& state, const char* filter) {
  Registered& r = registered();
  for (auto _ : state) crafting::set_inv(*r.api, filter);
  state.counters["entries"] = r.api->players().detached_inventory("creative")->get_size("main");
}
BENCHMARK_CAPTURE(BM_RefillCreativeList, all, "all")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefillCreativeList, blocks, "#blocks")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefillCreativeList, matr, "#matr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefillCreativeList, search, "sword")->Unit(benchmark::kMillisecond);

// The first refill after a definition changed: the sorted table of offered items is built anew.
void BM_RefillAfterARegistryChange(benchmark::State& state) {
  Registered& r = registered();
  for (auto _ : state) {
    // The name must match a registered item: k = 1 gives pkg1, item_1 and "wood". The call is
    // inside the loop, so its cost is timed as well.
    r.api->registry().add_group("pkg1:item_1_wood", {{"bench", 1}});
    crafting::set_inv(*r.api, "all");
  }
}
BENCHMARK(BM_RefillAfterARegistryChange)->Unit(benchmark::kMillisecond);

}  // namespace
