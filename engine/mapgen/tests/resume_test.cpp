// A run killed at a save point and run again stores what an uninterrupted run stores, light
// included.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "engine/map/storage.h"
#include "engine/mapgen/light.h"
#include "engine/mapgen/tests/gen_world.h"

using engine::Pos;
using gen_test::GenWorld;

namespace {

// The stored bytes of the blocks from blo to bhi; "-" for a missing block.
std::string stored(engine::MemoryStorage& s, Pos blo, Pos bhi) {
  std::string out;
  for (int z = blo.z; z <= bhi.z; ++z)
    for (int y = blo.y; y <= bhi.y; ++y)
      for (int x = blo.x; x <= bhi.x; ++x) out += s.load({x, y, z}).value_or("-");
  return out;
}

// Chunk (0,0,0) is open air and stored, with a stone slab in the bottom layer of (0,1,0). Generating
// (0,1,0) takes the sunlight from under the slab, down through (0,0,0): its seams are relit, and
// the blocks they changed are held in the margins of the next request's chunks while they run
// (the margin of (1,-1,0) holds a lower corner of (0,0,0), not (0,1,0)). A save point made then,
// and a run killed after it, must not leave the relight behind.
TEST(MapgenResume, AKillWhileWorkersHoldRelitBlocksResumesToTheSameLight) {
  // (1,-1,1) is there before, so that (1,-1,0) and (1,-1,2) are one phase on two workers.
  const Pos from = engine::Mapgen::chunk_min({1, -1, 0}), to = engine::Mapgen::chunk_min({1, -1, 2}) + Pos{79, 79, 79};
  const Pos blo = engine::block_of(engine::Mapgen::chunk_min({0, -1, 0})) - Pos{1, 1, 1};
  const Pos bhi = engine::block_of(engine::Mapgen::chunk_min({2, 2, 3}));
  const Pos held = engine::Mapgen::chunk_min({1, -1, 0});
  const Pos under_slab{40, -25, 0};  // in (0,0,0), in the margin of (1,-1,0)
  std::unique_ptr<engine::MemoryStorage> at_kill;
  auto open = [](GenWorld& w, std::unique_ptr<engine::MemoryStorage> store) {
    w.map().set_storage(std::move(store));
    w.loaded();
    w.mg().set_threads(2);
  };
  auto run = [&](bool kill) {
    GenWorld w("singlenode");
    auto owned = std::make_unique<engine::MemoryStorage>();
    engine::MemoryStorage& store = *owned;
    open(w, std::move(owned));
    w.generate_at(engine::Mapgen::chunk_min({0, 0, 0}));
    w.generate_at(engine::Mapgen::chunk_min({1, -1, 1}));
    engine::VoxelBuffer slab(engine::IndexArea({-20, 48, -20}, {47, 48, 19}), w.id("default:stone"));
    w.mg().write_buffer(slab);
    EXPECT_TRUE(w.map().save());
    w.generate_at(engine::Mapgen::chunk_min({0, 1, 0}));
    EXPECT_EQ(engine::light_day(w.map().get_node(under_slab).param1), 0);
    // (1,-1,0) waits in its handler, its margin held, until (1,-1,2) is done and reported; then,
    // with the other worker idle, it makes the save point a trim would make there, and the run is
    // killed right after it (the store as it stands is kept).
    std::mutex m;
    std::condition_variable cv;
    bool other_done = false, saved = false;
    w.mg().register_on_generated([&](Pos minp, Pos, uint64_t) {
      if (!kill || minp != held) return;
      std::unique_lock lock(m);
      ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return other_done; }));
      EXPECT_TRUE(w.map().save());
      at_kill = std::make_unique<engine::MemoryStorage>(store);
      saved = true;
    });
    auto on_chunk = [&](const engine::ChunkTiming& t, int, int) {
      if (t.minp == held) return;
      std::lock_guard lock(m);
      other_done = true;
      cv.notify_all();
    };
    EXPECT_EQ(w.mg().ensure_generated(from, to, on_chunk), 2);
    EXPECT_EQ(saved, kill);
    EXPECT_TRUE(w.map().save());
    return stored(store, blo, bhi);
  };
  const std::string clean = run(false);
  ASSERT_EQ(run(true), clean);  // the killed run, let go on, ends as a clean one
  ASSERT_TRUE(at_kill);

  GenWorld again("singlenode");
  auto owned = std::make_unique<engine::MemoryStorage>(*at_kill);
  engine::MemoryStorage& store = *owned;
  open(again, std::move(owned));
  EXPECT_EQ(again.mg().ensure_generated(from, to, nullptr), 1);
  EXPECT_TRUE(again.map().save());
  EXPECT_EQ(engine::light_day(again.map().get_node(under_slab).param1), 0);
  EXPECT_TRUE(stored(store, blo, bhi) == clean) << "the resumed run stores other blocks than a clean run";
}

}  // namespace
