// The light pass over one chunk's buffer (80^3 plus a 16-node margin: 112^3 nodes).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/mapgen/light.h"

using namespace engine;

namespace {

// Measures lighting on a generated landscape at three heights. Nodes registers the few node kinds
// needed, terrain() fills a buffer with their ids, and run() lights that same buffer again and
// again. The registry in Nodes must be the one the ids came from, since calc_lighting looks the
// nodes up in it.
struct Nodes {
  Registry reg;
  content_t stone, water, leaves, torch, lava;
  Nodes() {
    stone = add("b:stone", {});
    NodeDef w;
    w.paramtype = ParamType::light;
    w.walkable = false;
    water = add("b:water", w);
    leaves = add("b:leaves", w);
    NodeDef t = w;
    t.sunlight_propagates = true;
    t.light_source = 13;
    torch = add("b:torch", t);
    // Copied from w and not from t, so lava glows like the torch but does not get its
    // sunlight_propagates flag.
    NodeDef l = w;
    l.light_source = 13;
    lava = add("b:lava", l);
  }
  content_t add(const char* name, NodeDef d) {
    reg.register_node(name, std::move(d));
    return *reg.content_id(name);
  }
};

// Rolling ground with caves, a sea at height 1, tree crowns, torches and lava in the caves.
VoxelBuffer terrain(const Nodes& n, Pos chunk_min) {
  // Both corners are inclusive: from -16 to 95 is 112 nodes along an axis.
  IndexArea area(chunk_min - Pos{16, 16, 16}, chunk_min + Pos{95, 95, 95});
  VoxelBuffer vm(area, CONTENT_AIR);
  PcgRandom rng(3);
  for (int z = area.min.z; z <= area.max.z; ++z)
    for (int x = area.min.x; x <= area.max.x; ++x) {
      // The terms bound h between 4 - 14 - 6 = -16 and 4 + 14 + 6 = 24, which decides what the
      // three chunks below contain.
      double h = 4 + 14 * std::sin(x / 23.0) * std::cos(z / 19.0) + 6 * std::sin((x + z) / 11.0);
      for (int y = area.min.y; y <= area.max.y; ++y) {
        size_t i = (size_t)area.index(x, y, z);
        bool cave = std::sin(x / 6.0) * std::sin(y / 5.0) * std::sin(z / 7.0) > 0.55;
        if (y <= h) {
          if (!cave) vm.data[i] = n.stone;
          else if (rng.next(0, 400) == 0) vm.data[i] = rng.next(0, 1) ? n.torch : n.lava;
        } else if (y <= 1) {
          vm.data[i] = n.water;
        } else if (y > h + 4 && y < h + 9 && (x & 15) < 5 && (z & 15) < 5) {
          // Crowns are 5 by 5 columns repeating every 16 nodes; the mask also works for negative x
          // and z, as -16 & 15 is 0. With h = 10.5 they fill y 15 to 19.
          vm.data[i] = n.leaves;
        }
      }
    }
  return vm;
}

void run(benchmark::State& state, Pos chunk_min) {
  Nodes n;
  VoxelBuffer vm = terrain(n, chunk_min);
  for (auto _ : state) {
    // Wipes the light left by the previous pass, so each iteration starts from the same state; the
    // wipe is part of the measured time.
    set_lighting(vm, 0, 0);
    calc_lighting(vm, n.reg);
    benchmark::DoNotOptimize(vm.param1.data());
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)vm.data.size());
}

void BM_LightSurfaceChunk(benchmark::State& state) { run(state, {-32, -32, -32}); }
// The buffer spans y -128 to -17, below the lowest possible ground, so its open spaces are caves.
void BM_LightCaveChunk(benchmark::State& state) { run(state, {-32, -112, -32}); }
// The buffer starts at y 112, far above the highest crown, so it holds nothing but air.
void BM_LightOpenAirChunk(benchmark::State& state) { run(state, {-32, 128, -32}); }

}  // namespace

BENCHMARK(BM_LightSurfaceChunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightCaveChunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightOpenAirChunk)->Unit(benchmark::kMillisecond);
