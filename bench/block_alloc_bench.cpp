// Blocks made and dropped on many threads at once, as the generation workers make the blocks of
// their chunks and the map's trim drops them on another thread: the blocks' own allocator against
// the system allocator, on 1 and on N threads.
#include <benchmark/benchmark.h>

#include <barrier>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "engine/core/parallel.h"
#include "engine/map/mapblock.h"

namespace {

int all_cores() { return (int)std::max(1u, std::thread::hardware_concurrency()); }

constexpr int kChunkBlocks = 125;  // the blocks of one chunk

// MapBlock's own operator new and delete.
struct OwnAllocator {
  static engine::MapBlock* make(engine::Pos p) { return new engine::MapBlock(p); }
  static void drop(engine::MapBlock* b) { delete b; }
};
// The same object in memory from the global allocator, around whatever MapBlock declares.
struct SystemAllocator {
  static engine::MapBlock* make(engine::Pos p) {
    return ::new (::operator new(sizeof(engine::MapBlock))) engine::MapBlock(p);
  }
  static void drop(engine::MapBlock* b) {
    b->~MapBlock();
    ::operator delete(b);
  }
};

// Arg: threads (0: all cores). Each round every thread makes a chunk's blocks and drops the ones
// the next thread made the round before; the threads start once per iteration and meet between rounds.
template <class A>
void BM_BlockChurn(benchmark::State& state) {
  const size_t threads = state.range(0) ? (size_t)state.range(0) : (size_t)all_cores();
  constexpr int kRounds = 40;
  using Slot = std::vector<engine::MapBlock*>;
  std::vector<Slot> slots[2] = {std::vector<Slot>(threads), std::vector<Slot>(threads)};
  int64_t made = 0;
  for (auto _ : state) {
    std::barrier meet((std::ptrdiff_t)threads);
    // One index per thread: each blocks at the barrier in its first index, so none takes two.
    engine::parallel_for(threads, (int)threads, [&](size_t i) {
      for (int r = 0; r < kRounds; ++r) {
        Slot& old = slots[(r + 1) % 2][(i + 1) % threads];
        for (engine::MapBlock* b : old) A::drop(b);
        old.clear();
        Slot& mine = slots[r % 2][i];
        for (int k = 0; k < kChunkBlocks; ++k) mine.push_back(A::make({k, (int)i, r}));
        meet.arrive_and_wait();
      }
    });
    made += (int64_t)threads * kChunkBlocks * kRounds;
  }
  for (auto& side : slots)
    for (Slot& s : side)
      for (engine::MapBlock* b : s) A::drop(b);
  state.counters["threads"] = (double)threads;
  state.counters["blocks_per_s"] = benchmark::Counter((double)made, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlockChurn<OwnAllocator>)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockChurn<SystemAllocator>)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
