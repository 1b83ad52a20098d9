// What this machine allows many threads: the same work on 1 and on N threads, through the engine's
// parallel_for, so that a generation speedup can be read as a share of the machine's own. Each
// thread does the same amount of work, so `speedup` (throughput on N threads over throughput on
// one, measured in the same run) is at most N. On a shared machine the figure is what the other
// users leave: read the generation speedups against it, from the same run.
//   - arithmetic: integer mixing and floating-point interpolation in registers, no memory;
//   - memory: each thread streams through its own 64 MiB, far past every cache.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/parallel.h"

namespace {

int all_cores() { return (int)std::max(1u, std::thread::hardware_concurrency()); }

// Integer hashing and a dependent chain of floating-point blends, about what a noise map does
// to a lattice point, without touching memory.
double arithmetic_item(uint64_t seed) {
  uint64_t h = seed;
  double acc = 0.5;
  for (int i = 0; i < (1 << 22); ++i) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    double v = (double)(h >> 11) * (1.0 / 9007199254740992.0);
    acc = acc + 0.25 * (v - acc);
  }
  return acc + (double)(h & 1);
}

// Reads and writes every cache line of its own buffer a few times over.
double memory_item(std::vector<uint64_t>& buf) {
  uint64_t sum = 0;
  for (int pass = 0; pass < 4; ++pass)
    for (size_t i = 0; i < buf.size(); i += 8) {
      sum += buf[i];
      buf[i] = sum;
    }
  return (double)sum;
}

// Throughput on one thread, kept for the N-thread run of the same benchmark.
std::map<std::string, double>& single_rate() {
  static std::map<std::string, double> r;
  return r;
}

template <class Item>
void run(benchmark::State& state, const std::string& kind, double bytes_per_item, Item&& item) {
  const int threads = state.range(0) ? (int)state.range(0) : all_cores();
  std::vector<double> out((size_t)threads);
  double items = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    engine::parallel_for((size_t)threads, threads, [&](size_t i) { out[i] = item(i); });
    benchmark::DoNotOptimize(out.data());
    items += threads;
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double rate = items / s;
  if (threads == 1) single_rate()[kind] = rate;
  state.counters["threads"] = threads;
  state.counters["items_per_s"] = rate;
  if (bytes_per_item > 0) state.counters["GB_per_s"] = rate * bytes_per_item / 1e9;
  // Against the one-thread run just before (the Arg(1) line): what N threads get out of the machine.
  if (auto it = single_rate().find(kind); it != single_rate().end()) state.counters["speedup"] = rate / it->second;
}

// Arg: threads (0: all cores). Run 1 before N: the speedup is taken against it.
void BM_CeilingArithmetic(benchmark::State& state) {
  run(state, "arithmetic", 0, [](size_t i) { return arithmetic_item(0x9E3779B97F4A7C15ull * (i + 1)); });
}
BENCHMARK(BM_CeilingArithmetic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_CeilingMemory(benchmark::State& state) {
  const int threads = state.range(0) ? (int)state.range(0) : all_cores();
  constexpr size_t kWords = (64u << 20) / sizeof(uint64_t);
  std::vector<std::vector<uint64_t>> bufs((size_t)threads);
  // Touched once on their own thread, before timing, so that the pages are in place.
  engine::parallel_for(bufs.size(), threads, [&](size_t i) { bufs[i].assign(kWords, i); });
  // Each pass reads and writes back one word of every 64-byte line.
  run(state, "memory", 4.0 * 2 * (double)kWords * sizeof(uint64_t),
      [&](size_t i) { return memory_item(bufs[i]); });
}
BENCHMARK(BM_CeilingMemory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
