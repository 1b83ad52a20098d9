// Chunks meet what the store already holds: kept blocks, damaged blocks, failing reads, and a
// generator that was turned off.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/mapgen/tests/gen_world.h"

namespace {

using engine::Pos;
using gen_test::GenWorld;

// Dense coal, so that a block of stone gaining ores cannot go unnoticed.
void add_coal(GenWorld& w) {
  engine::OreDef ore;
  ore.ore = "default:stone_with_coal";
  ore.wherein = {"default:stone"};
  ore.clust_scarcity = 4 * 4 * 4;
  ore.clust_num_ores = 4;
  ore.clust_size = 2;
  w.mg().register_ore(ore);
}

// A copy of a store without the blocks `drop` names and with `change` applied to the others.
std::unique_ptr<engine::MemoryStorage> copy_of(engine::MapStorage& from, const std::function<bool(Pos)>& drop,
                                               const std::function<void(Pos, std::string&)>& change = {}) {
  auto out = std::make_unique<engine::MemoryStorage>();
  for (Pos p : from.list()) {
    if (drop(p)) continue;
    std::string data = *from.load(p);
    if (change) change(p, data);
    out->save({{p, data}});
  }
  return out;
}

struct StoredChunk : testing::Test {
  GenWorld first{"v7", 7};
  Pos minp;
  Pos b0;
  void SetUp() override {
    add_coal(first);
    first.loaded();
    minp = first.generate_at({0, 0, 0});
    b0 = engine::block_of(minp);
  }
  // A world reopened over what `first` stored, as changed by `copy`.
  std::unique_ptr<GenWorld> reopen(std::unique_ptr<engine::MemoryStorage> store) {
    auto w = std::make_unique<GenWorld>("v7", 7);
    add_coal(*w);
    w->loaded();
    w->map().set_storage(std::move(store));
    return w;
  }
};

TEST_F(StoredChunk, APartlyStoredChunkKeepsItsStoredBlocksAndGetsOnlyTheMissingOnes) {
  // A block a player filled with stone, then the chunk is found with another block missing.
  Pos filled = b0 + Pos{1, 1, 1}, missing = b0 + Pos{3, 2, 1};
  engine::MapBlock* b = first.map().get_block(filled);
  for (auto& n : b->nodes) n = engine::Node(first.id("default:stone"));
  b->mark_changed();
  ASSERT_TRUE(first.map().save());
  auto w = reopen(copy_of(*first.map().storage(), [&](Pos p) { return p == missing; }));
  EXPECT_FALSE(w->mg().is_generated(w->mg().chunk_of_node(minp)));
  EXPECT_EQ(w->mg().ensure_generated(minp, minp, nullptr), 1);
  engine::MapBlock* kept = w->map().get_block(filled);
  ASSERT_TRUE(kept);
  for (const auto& n : kept->nodes) ASSERT_EQ(n.content, w->id("default:stone"));
  engine::MapBlock* made = w->map().get_block(missing);
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->generated);
  EXPECT_EQ(made->nodes, first.map().get_block(missing)->nodes);  // as a whole chunk would have it
}

TEST_F(StoredChunk, ADamagedBlockIsNeitherMissingNorGeneratedOver) {
  ASSERT_TRUE(first.map().save());
  Pos damaged = b0 + Pos{2, 2, 2};
  std::string bytes;
  auto w = reopen(copy_of(*first.map().storage(), [](Pos) { return false; }, [&](Pos p, std::string& d) {
    if (p == damaged) d[d.size() / 2] ^= 0x10, bytes = d;
  }));
  engine::LogCapture quiet(engine::LogLevel::error);
  EXPECT_TRUE(w->mg().is_generated(w->mg().chunk_of_node(minp)));
  EXPECT_EQ(w->mg().ensure_generated(minp, minp + Pos{79, 79, 79}, nullptr), 0);
  EXPECT_FALSE(w->map().is_loaded(engine::block_origin(damaged)));
  EXPECT_EQ(w->map().get_block(b0)->nodes, first.map().get_block(b0)->nodes);
  EXPECT_TRUE(w->map().save());  // everything else is written; the damaged row stays as it is
  EXPECT_EQ(w->map().storage()->load(damaged), bytes);
}

// Reads of one block fail, as a failing disk would.
struct FailingStorage : engine::MemoryStorage {
  Pos bad;
  uint64_t errors = 0;
  std::optional<std::string> load(Pos p) override {
    if (p == bad) return ++errors, std::nullopt;
    return MemoryStorage::load(p);
  }
  uint64_t read_errors() const override { return errors; }
};

TEST(StoredChunks, AReadErrorStopsGenerationAndWhatWasMadeIsStored) {
  GenWorld w("v7", 7);
  w.loaded();
  auto owned = std::make_unique<FailingStorage>();
  FailingStorage& store = *owned;
  Pos second = w.mg().chunk_min_of({1, 0, 0});
  store.bad = engine::block_of(second);
  w.map().set_storage(std::move(owned));
  engine::LogCapture quiet(engine::LogLevel::error);
  // The read fails while the first chunk's margin is read: that chunk is finished, then nothing more.
  EXPECT_EQ(w.mg().ensure_generated({-32, -32, -32}, {-32, -32, -32}, nullptr), 1);
  EXPECT_TRUE(w.map().read_failed());
  EXPECT_EQ(w.mg().ensure_generated({300, -32, -32}, {300, -32, -32}, nullptr), 0);
  EXPECT_TRUE(w.map().save());  // what was made is stored
  EXPECT_FALSE(store.MemoryStorage::load(store.bad));  // never written over
  EXPECT_TRUE(store.MemoryStorage::load(engine::block_of(w.mg().chunk_min_of({0, 0, 0}))));
}

// Accepts a number of save points, then refuses every write, as a disk that filled up does.
struct FillingStorage : engine::MemoryStorage {
  int accept = 1;
  bool save(const engine::BlockBatch& batch) override { return accept-- > 0 && MemoryStorage::save(batch); }
};

TEST(StoredChunks, AFailedWriteStopsGenerationAndKeepsTheLastSave) {
  GenWorld w("v7", 7);
  w.loaded();
  auto owned = std::make_unique<FillingStorage>();
  FillingStorage& store = *owned;
  w.map().set_storage(std::move(owned));
  w.mg().set_block_cap(200);  // trims (save points) come every few chunks
  engine::LogCapture quiet(engine::LogLevel::error);
  const int made = w.mg().ensure_generated({-32, -32, -32}, {8 * 80 - 33, -32, 4 * 80 - 33}, nullptr);
  EXPECT_TRUE(w.map().write_failed());
  EXPECT_LT(made, 32);  // stopped at the failed write, not after every chunk of the box
  const size_t stored = store.list().size();
  EXPECT_GT(stored, 0u);  // the one save point that went through
  EXPECT_FALSE(w.map().save());
  EXPECT_EQ(store.list().size(), stored);
  EXPECT_EQ(w.mg().ensure_generated({300, -32, 300}, {300, -32, 300}, nullptr), 0);
}

TEST(StoredChunks, NothingIsGeneratedOrStoredWhileTheGeneratorIsRefused) {
  GenWorld w("v7", 7);
  w.loaded();
  w.mg().refuse_generation("the valley generator is off: test");
  engine::LogCapture log(engine::LogLevel::error);
  EXPECT_EQ(w.mg().ensure_generated({0, 0, 0}, {100, 0, 0}, nullptr), 0);
  EXPECT_EQ(w.map().loaded_block_count(), 0u);
  EXPECT_TRUE(w.map().save());
  EXPECT_TRUE(w.map().storage()->list().empty());
  EXPECT_TRUE(log.contains("valley generator is off"));
}

}  // namespace
