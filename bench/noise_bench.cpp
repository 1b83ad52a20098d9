// Noise map speed. Targets: a 3D map of 80^3 at 4 octaves at 500 million octave samples per
// second or more on one core; a 2D map of 80^2 at 6 octaves in under 0.3 ms.
#include <benchmark/benchmark.h>

#include "engine/mapgen/noise.h"

namespace {

// Times noise evaluation three ways: whole 3D maps, whole 2D maps and single 3D points. The map
// objects are constructed before their loops and reused, so only filling them is measured. The two
// 3D benchmarks share these parameters and report octave samples per second, which makes their
// rates comparable.
engine::NoiseParams cave_like(int octaves) {
  engine::NoiseParams np;
  np.offset = 0;
  np.scale = 1;
  np.spread = {32, 32, 32};
  np.seed = -4640;
  np.octaves = octaves;
  np.persistence = 0.5;
  return np;
}

void BM_NoiseMap3D_80cubed_4oct(benchmark::State& state) {
  engine::NoiseParams np = cave_like(4);
  // Replaces the spread of 32 from cave_like. At the first octave an 80-node map covers 2.5
  // spreads at 32 but under a third of one at 256.
  np.spread = {(double)state.range(0), (double)state.range(0), (double)state.range(0)};
  engine::NoiseMap m(np, 42, 80, 80, 80);
  int chunk = 0;
  for (auto _ : state) {
    // x cycles through seven neighbouring chunks, -32, 48 and so on up to 448, so successive maps
    // differ.
    benchmark::DoNotOptimize(m.map_3d({-32.0 + 80 * (chunk++ % 7), -32, -32}));
    benchmark::ClobberMemory();
  }
  // One map counts as 80 * 80 * 80 * 4 = 2,048,000 samples, so 500 million a second means about
  // 4.1 ms a map.
  state.counters["octave_samples_per_s"] =
      benchmark::Counter(80.0 * 80 * 80 * 4 * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NoiseMap3D_80cubed_4oct)->Arg(32)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_NoiseMap2D_80sq_6oct(benchmark::State& state) {
  engine::NoiseParams np;
  np.offset = -10;
  np.scale = 50;
  np.spread = {1024, 1024, 1024};
  np.seed = 5202;
  np.octaves = 6;
  np.persistence = 0.4;
  // The 2D map lies in the x and z plane, hence the size of 1 in y.
  engine::NoiseMap m(np, 42, 80, 1, 80);
  int chunk = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.map_2d(-32.0 + 80 * (chunk++ % 7), -32));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_NoiseMap2D_80sq_6oct)->Unit(benchmark::kMicrosecond);

void BM_NoiseSingle3D_4oct(benchmark::State& state) {
  engine::NoiseParams np = cave_like(4);
  double x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::noise_3d(np, {x, 5.5, -3.25}, 42));
    x += 1;
  }
  state.counters["octave_samples_per_s"] = benchmark::Counter(4.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NoiseSingle3D_4oct);

}  // namespace
