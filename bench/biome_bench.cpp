// The biome pack in a running world. Targets: the server step in which all 13 of the pack's
// actions are due, over 2,000 loaded blocks of a generated v7 world of the pack with flora on
// 40% of its surface columns, under 20 ms; one place_tree of a 19-wide, 30-high tree under 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "bench/bench_world.h"
#include "engine/api/api.h"
#include "engine/map/area_search.h"
#include "engine/mapgen/biomes.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/terrain.h"
#include "engine/mapgen/schematic.h"
#include "engine/world/world.h"
#include "mods/solvenna/solvenna.h"

using namespace engine;

namespace {

const std::vector<std::string> kPackages = {"default", "stairs", "flowers", "bucket", "farming", "dye", "solvenna"};

// Each in a folder of its own: several are open at once.
std::unique_ptr<bench::ScratchWorld> pack_world(const std::string& mapgen, uint64_t seed) {
  static int made = 0;
  WorldOptions opt;
  opt.packages = kPackages;
  opt.mapgen = mapgen;
  opt.seed = seed;
  return std::make_unique<bench::ScratchWorld>("biome-bench-" + std::to_string(++made), opt);
}

// 4 x 1 x 4 chunks (2,000 blocks) of surface, flora on 40% of the dry columns.
struct SteppedWorld {
  std::unique_ptr<bench::ScratchWorld> world = pack_world("v7", 3);
  std::unique_ptr<Api>& api = world->api;
  SteppedWorld() {
    Mapgen& mg = api->mapgen();
    const Pos lo = Mapgen::chunk_min({0, 0, 0}), hi = Mapgen::chunk_min({3, 0, 3}) + Pos{79, 79, 79};
    mg.set_block_cap(100000);
    mg.ensure_generated(lo, hi);
    const content_t rose = *api->registry().content_id("flowers:rose");
    Map& map = api->map();
    uint32_t h = 12345;
    for (int z = lo.z; z <= hi.z; ++z)
      for (int x = lo.x; x <= hi.x; ++x) {
        h = h * 1103515245u + 12345u;
        if ((h >> 16) % 100 >= 40) continue;
        for (int y = hi.y - 1; y > lo.y; --y) {
          Node n = map.get_node({x, y, z});
          if (n.content == CONTENT_AIR) continue;
          if (api->registry().get_group(api->registry().node_name(n.content), "soil") && y + 1 <= hi.y)
            map.set_node({x, y + 1, z}, Node(rose));
          break;
        }
      }
    api->world().step(0.1);
  }
};

void BM_BiomeStepAllActionsDue(benchmark::State& state) {
  static SteppedWorld w;
  World& world = w.api->world();
  for (auto _ : state) {
    state.PauseTiming();
    world.set_time_of_day(0.5);
    state.ResumeTiming();
    world.step(50);  // every interval of the pack (5 to 50 s) has passed
  }
  state.counters["blocks"] = (double)w.api->map().loaded_block_count();
  state.counters["actions_run"] = world.last_step().abms_run;
  state.counters["action_calls"] = (double)world.last_step().abm_actions;
}
BENCHMARK(BM_BiomeStepAllActionsDue)->Unit(benchmark::kMillisecond);

void BM_BiomeStepOrdinary(benchmark::State& state) {
  static SteppedWorld w;
  World& world = w.api->world();
  for (auto _ : state) world.step(0.1);
}
BENCHMARK(BM_BiomeStepOrdinary)->Unit(benchmark::kMillisecond);

// A 19 x 30 x 19 tree: trunk in the middle column, a cone of leaves from height 8.
void BM_PlaceTree(benchmark::State& state) {
  static auto world = pack_world("singlenode", 1);
  auto& api = world->api;
  auto* s = api->tables().find<solvenna::Solvenna>("solvenna");
  static bench::ScratchDir schematics("biome-bench-schematics");
  const std::string& dir = schematics.path;
  std::filesystem::create_directories(dir);
  Schematic t = Schematic::empty({19, 30, 19}, {"solvenna:redwood_trunk", "solvenna:redwood_leaves"});
  for (int y = 0; y < 30; ++y) {
    t.at(9, y, 9) = {0, 255, 0};
    const int r = y < 8 ? 0 : (30 - y) * 9 / 22;
    for (int z = 9 - r; z <= 9 + r; ++z)
      for (int x = 9 - r; x <= 9 + r; ++x)
        if ((x - 9) * (x - 9) + (z - 9) * (z - 9) <= r * r && !(x == 9 && z == 9)) t.at(x, y, z) = {1, 255, 0};
  }
  save_schematic(dir + "/bench_tree.mts", t);
  s->schematic_dir = dir;
  for (int bx = -1; bx <= 1; ++bx)
    for (int by = 0; by <= 2; ++by)
      for (int bz = -1; bz <= 1; ++bz) api->map().create_block({bx, by, bz});
  const content_t sapling = *api->registry().content_id("solvenna:redwood_sapling");
  for (auto _ : state) {
    state.PauseTiming();
    for (int y = 1; y < 31; ++y)
      for (int z = -9; z <= 9; ++z)
        for (int x = -9; x <= 9; ++x) api->map().set_node_raw({x, y, z}, Node(CONTENT_AIR));
    api->map().set_node_raw({0, 1, 0}, Node(sapling));
    state.ResumeTiming();
    s->place_tree({0, 1, 0}, 9, 9, "bench_tree");
  }
}
BENCHMARK(BM_PlaceTree)->Unit(benchmark::kMillisecond);

// The chunk (at surface height) with the most columns of the junglee biome, near the origin.
Pos junglee_chunk(Api& api, uint64_t seed) {
  const auto& biomes = api.mapgen().biomes();
  Pos best = Mapgen::chunk_min({0, 0, 0});
  int best_n = -1;
  for (int cx = -12; cx <= 12; ++cx)
    for (int cz = -12; cz <= 12; ++cz) {
      Pos m = Mapgen::chunk_min({cx, 0, cz});
      int n = 0;
      for (int x = m.x; x < m.x + 80; x += 10)
        for (int z = m.z; z < m.z + 80; z += 10) {
          int s = LandShape::surface_at(seed, x, z);
          int b = choose_biome(biomes, s, biome_heat(seed, x, z), biome_humidity(seed, x, z));
          n += b >= 0 && biomes[(size_t)b].name == "junglee" && s >= m.y && s <= m.y + 79;
        }
      if (n > best_n) best_n = n, best = m;
    }
  return best;
}

// 27 chunks (3 x 3 x 3) of a fixed seed around a junglee area: the pack's 22 biomes, 33
// decorations and both chunk handlers. Target: median under 25 ms a chunk.
void BM_BiomeChunks(benchmark::State& state) {
  double median = 0, worst = 0, gen = 0, handlers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = pack_world("v7", 3);
    auto& api = world->api;
    Pos c = junglee_chunk(*api, 3);
    state.ResumeTiming();
    api->mapgen().ensure_generated(c - Pos{80, 80, 80}, c + Pos{80 + 79, 80 + 79, 80 + 79});
    state.PauseTiming();
    std::vector<double> ms;
    for (const ChunkTiming& t : api->mapgen().timings()) ms.push_back(t.total_ms);
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) median = ms[ms.size() / 2], worst = ms.back();
    auto median_of = [&](double ChunkTiming::*field) {
      std::vector<double> v;
      for (const ChunkTiming& t : api->mapgen().timings()) v.push_back(t.*field);
      std::sort(v.begin(), v.end());
      return v.empty() ? 0.0 : v[v.size() / 2];
    };
    gen = median_of(&ChunkTiming::generate_ms);
    handlers = median_of(&ChunkTiming::handlers_ms);
    state.ResumeTiming();
  }
  state.counters["median_ms"] = median;
  state.counters["worst_ms"] = worst;
  state.counters["generate_median_ms"] = gen;
  state.counters["handlers_median_ms"] = handlers;
}
BENCHMARK(BM_BiomeChunks)->Unit(benchmark::kMillisecond)->Iterations(3);

// The cave-mushroom handler over a deep chunk (coal ore in stone around caves). Target: under 2 ms.
void BM_CaveMushroomHandler(benchmark::State& state) {
  static auto world = pack_world("v7", 3);
  auto& api = world->api;
  const Pos minp = Mapgen::chunk_min({0, -19, 0});
  api->mapgen().ensure_generated(minp, minp + Pos{79, 79, 79});
  NodeFilter coal({"default:stone_with_coal"});
  const int64_t coal_found = (int64_t)find_nodes_in_area(api->map(), minp, minp + Pos{79, 79, 79}, coal).size();
  const content_t air = CONTENT_AIR;
  for (auto _ : state) {
    state.PauseTiming();
    // Take the mushrooms off again so each run places them afresh.
    for (Pos p : find_nodes_in_area(api->map(), minp, minp + Pos{79, 80, 79},
                                    NodeFilter({"group:flammable"})))
      if (api->registry().node_name(api->map().get_node(p).content).rfind("solvenna:illumishroom", 0) == 0)
        api->map().set_node_raw(p, Node(air));
    state.ResumeTiming();
    solvenna::cave_mushrooms(*api, minp, minp + Pos{79, 79, 79});
  }
  state.counters["coal"] = (double)coal_found;
}
BENCHMARK(BM_CaveMushroomHandler)->Unit(benchmark::kMillisecond);

}  // namespace
