// Chunk generation speed and memory. Targets: one chunk of our own terrain generator ("v7") with
// the base package's terrain registrations in under 25 ms; 1,000 chunks in a row under 400 MB of
// peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/catalogue.h"
#include "bench/bench_world.h"
#include "engine/api/api.h"
#include "engine/map/storage.h"
#include "engine/mapgen/mapgen.h"

namespace {

// Blocks stored compressed in memory, standing in for the world's database so that dropped
// blocks cost what they cost on disk.
class PackedStorage : public engine::MapStorage {
 public:
  std::optional<std::string> load(engine::Pos bpos) override {
    auto it = blocks_.find(bpos);
    if (it == blocks_.end()) return std::nullopt;
    std::string out(it->second.second, '\0');
    uLongf n = (uLongf)out.size();
    uncompress((Bytef*)out.data(), &n, (const Bytef*)it->second.first.data(), (uLong)it->second.first.size());
    return out;
  }
  bool save(const std::vector<std::pair<engine::Pos, std::string>>& batch) override {
    for (auto& [p, d] : batch) {
      std::string z(compressBound((uLong)d.size()), '\0');
      uLongf n = (uLongf)z.size();
      compress2((Bytef*)z.data(), &n, (const Bytef*)d.data(), (uLong)d.size(), 1);
      blocks_[p] = {z.substr(0, n), d.size()};  // a tight copy: the bound is far larger
    }
    return true;
  }
  size_t stored_bytes() const {
    size_t n = 0;
    for (auto& [p, d] : blocks_) n += d.first.size();
    return n;
  }
  size_t stored_blocks() const { return blocks_.size(); }
  std::vector<engine::Pos> list() override {
    std::vector<engine::Pos> out;
    for (auto& [p, d] : blocks_) out.push_back(p);
    return out;
  }

 private:
  std::map<engine::Pos, std::pair<std::string, size_t>> blocks_;
};

struct BenchWorld {
  std::unique_ptr<engine::Api> api;
  BenchWorld() {
    engine::WorldFolder f;
    f.path = "";
    f.mg_name = "v7";
    f.seed = 12345;
    // The game's packages without the valley generator, which would replace the engine's terrain.
    // The base package registers its blocks, ores, biomes and decorations for the "v7" kind.
    f.packages = app::default_packages();
    std::erase(f.packages, "tolvane_mapgen");
    std::string err;
    api = bench::load_world(std::move(f), &err);
    if (!api) bench::fail(err);
    api->map().set_storage(std::make_unique<PackedStorage>());
  }
};

void BM_GenerateChunk_v7(benchmark::State& state) {
  engine::log().set_quiet(true);
  BenchWorld w;
  int x = 0;
  for (auto _ : state) {
    // a fresh chunk of the surface layer each time, whose neighbours are partly generated
    engine::Pos p{x * 80, 0, (x % 3) * 80};
    ++x;
    w.api->mapgen().ensure_generated(p, p);
  }
  double gen = 0;
  for (auto& t : w.api->mapgen().timings()) gen += t.generate_ms;
  double total = 0;
  for (auto& t : w.api->mapgen().timings()) total += t.total_ms;
  state.counters["stages_ms"] = gen / (double)w.api->mapgen().timings().size();
  state.counters["chunk_ms"] = total / (double)w.api->mapgen().timings().size();
}
BENCHMARK(BM_GenerateChunk_v7)->Unit(benchmark::kMillisecond);

void BM_Generate1000Chunks_PeakMemory(benchmark::State& state) {
  engine::log().set_quiet(true);
  for (auto _ : state) {
    BenchWorld w;
    // 10 x 10 chunks across, 10 chunk layers from deep ground to open sky
    int n = w.api->mapgen().ensure_generated({-32, -352, -32}, {767, 447, 767}, nullptr);
    benchmark::DoNotOptimize(n);
    state.counters["chunks"] = n;
    state.counters["blocks_in_memory"] = (double)w.api->map().loaded_block_count();
    auto* store = static_cast<PackedStorage*>(w.api->map().storage());
    state.counters["stored_blocks"] = (double)store->stored_blocks();
    state.counters["stored_MB"] = (double)store->stored_bytes() / 1e6;
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = (double)ru.ru_maxrss / 1024.0;
}
BENCHMARK(BM_Generate1000Chunks_PeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
