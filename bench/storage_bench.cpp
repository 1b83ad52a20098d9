// Storing and reading back 1,000 blocks through map.sqlite. Targets: under 200 ms for the lot;
// storing (encoding and writing) at least 60,000 blocks per second at no more than 765 bytes a
// block.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <atomic>
#include <barrier>
#include <thread>

#include "bench/bench_world.h"
#include "engine/map/compress.h"
#include "engine/map/map.h"
#include "engine/map/sqlite_storage.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kBlocks = 1000;  // 10 x 10 x 10

struct Folder : bench::ScratchDir {
  Folder() : ScratchDir("storage-bench") { fs::create_directories(path); }
};

Pos nth_block(int i) { return {i % 10 - 5, i / 10 % 10 - 5, i / 100 - 5}; }

// Terrain-like: stone below a surface that varies with x and z, air above, some ore and a chest.
void fill(MapBlock& b, Registry& reg) {
  content_t stone = *reg.content_id("b:stone"), ore = *reg.content_id("b:ore"), dirt = *reg.content_id("b:dirt");
  for (int i = 0; i < kBlockVolume; ++i) {
    Pos p = block_origin(b.bpos) + block_rel(i);
    int surface = (p.x * 7 + p.z * 3) % 11 - 4;
    content_t c = p.y > surface ? CONTENT_AIR : p.y == surface ? dirt : (i % 97 == 0 ? ore : stone);
    b.nodes[i] = Node(c, p.y > surface ? 15 : 0, 0);
  }
  auto m = std::make_unique<NodeMeta>(&reg);
  m->set_string("formspec", "size[8,9]list[current_name;main;0,0.3;8,4;]list[current_player;main;0,4.85;8,1;]");
  m->inventory().set_size("main", 32);
  m->inventory().set_stack("main", 3, ItemStack("b:stone", 42));
  b.meta[1234] = std::move(m);
  b.timers[1234] = {1.0, 0.25};
}

void register_nodes(Registry& reg) {
  for (const char* n : {"b:stone", "b:ore", "b:dirt"}) reg.register_node(n, NodeDef());
}

// The blocks to encode and an empty store, for the encoding benchmarks.
struct EncodeFixture {
  Folder dir;
  Registry reg;
  std::vector<MapBlock> blocks;
  std::string err;
  std::unique_ptr<MapStorage> store;
  EncodeFixture() {
    register_nodes(reg);
    blocks.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
      blocks.emplace_back(nth_block(i));
      fill(blocks.back(), reg);
    }
    store = open_sqlite_storage(dir.path + "/map.sqlite", &err);
  }
};

void BM_SqliteStoreAndReadBack1000(benchmark::State& state) {
  Folder dir;
  Registry reg;
  register_nodes(reg);
  std::vector<std::pair<Pos, std::string>> batch;
  for (int i = 0; i < kBlocks; ++i) {
    MapBlock b(nth_block(i));
    fill(b, reg);
    batch.emplace_back(b.bpos, serialize_block(b, reg));
  }
  std::string err;
  auto store = open_sqlite_storage(dir.path + "/map.sqlite", &err);
  if (!store) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (auto _ : state) {
    if (!store->save(batch)) state.SkipWithError("save failed");
    for (auto& [pos, data] : batch) benchmark::DoNotOptimize(store->load(pos));
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_SqliteStoreAndReadBack1000)->Unit(benchmark::kMillisecond);

// Encoding and writing, as a save point does: the blocks/s figure and the bytes a stored block
// takes, beside what the first format (zlib) took for the same payload.
void BM_EncodeAndStore1000(benchmark::State& state) {
  EncodeFixture f;
  if (!f.store) {
    state.SkipWithError(f.err.c_str());
    return;
  }
  const Registry& reg = f.reg;
  const std::vector<MapBlock>& blocks = f.blocks;
  MapStorage* store = f.store.get();
  size_t bytes = 0;
  for (auto _ : state) {
    BlockBatch batch;
    batch.reserve(kBlocks);
    bytes = 0;
    for (const MapBlock& b : blocks) {
      batch.emplace_back(b.bpos, serialize_block(b, reg));
      bytes += batch.back().second.size();
    }
    if (!store->save(batch)) state.SkipWithError("save failed");
  }
  size_t zlib_bytes = 0;
  for (const MapBlock& b : blocks) {
    std::string data = serialize_block(b, reg);
    uint32_t n = (uint32_t)(uint8_t)data[6] << 24 | (uint32_t)(uint8_t)data[7] << 16 | (uint32_t)(uint8_t)data[8] << 8 |
                 (uint8_t)data[9];
    std::string payload = *unzstd_exact(std::string_view(data).substr(10), n, &f.err), old;
    deflate_append(payload, old);
    zlib_bytes += 10 + old.size();
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
  state.counters["bytes_per_block"] = (double)bytes / kBlocks;
  state.counters["zlib_bytes_per_block"] = (double)zlib_bytes / kBlocks;
}
BENCHMARK(BM_EncodeAndStore1000)->Unit(benchmark::kMillisecond);

// As a pipeline stores: blocks encoded on `threads` workers, written by one writer in one
// transaction (wall time counts).
void BM_EncodeInWorkersAndStore1000(benchmark::State& state) {
  const int threads = (int)state.range(0);
  EncodeFixture f;
  if (!f.store) {
    state.SkipWithError(f.err.c_str());
    return;
  }
  const Registry& reg = f.reg;
  const std::vector<MapBlock>& blocks = f.blocks;
  MapStorage* store = f.store.get();
  // Long-lived workers, as a pipeline has (each keeps its compressor between blocks).
  BlockBatch batch(kBlocks);
  std::barrier start(threads + 1), done(threads + 1);
  std::atomic<bool> stop = false;
  std::vector<std::jthread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (;;) {
        start.arrive_and_wait();
        if (stop) return;
        for (int i = t; i < kBlocks; i += threads) batch[i] = {blocks[i].bpos, serialize_block(blocks[i], reg)};
        done.arrive_and_wait();
      }
    });
  for (auto _ : state) {
    start.arrive_and_wait();
    done.arrive_and_wait();
    if (!store->save(batch)) state.SkipWithError("save failed");
  }
  stop = true;
  start.arrive_and_wait();
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_EncodeInWorkersAndStore1000)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through the map: serializing, storing, dropping, then loading and reading each block.
void BM_MapSaveAndReload1000(benchmark::State& state) {
  Folder dir;
  Registry reg;
  register_nodes(reg);
  Map map(reg);
  std::string err;
  auto store = open_sqlite_storage(dir.path + "/map.sqlite", &err);
  if (!store) {
    state.SkipWithError(err.c_str());
    return;
  }
  map.set_storage(std::move(store));
  for (int i = 0; i < kBlocks; ++i) fill(*map.create_block(nth_block(i)), reg);
  for (auto _ : state) {
    map.for_each_loaded_block([](MapBlock& b) { b.mark_changed(); });
    if (!map.save()) state.SkipWithError("save failed");
    map.unload_unused(0);
    for (int i = 0; i < kBlocks; ++i) benchmark::DoNotOptimize(map.get_block(nth_block(i)));
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_MapSaveAndReload1000)->Unit(benchmark::kMillisecond);

}  // namespace
