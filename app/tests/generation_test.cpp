// Generation on several threads: the stored world does not depend on the thread count or on the
// order of the request, and a chunk that fails fails alone.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/region.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/tests/gen_world.h"
#include "tests/fixture.h"

namespace {

using engine::Pos;

// Every node of the box: content, light and param2.
std::vector<uint32_t> nodes_of(engine::Api& api, Pos lo, Pos hi) {
  engine::VoxelBuffer vm;
  vm.read_from_map(api.map(), lo, hi);
  std::vector<uint32_t> out(vm.data.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = (uint32_t)vm.data[i] << 16 | vm.param1[i] << 8 | vm.param2[i];
  return out;
}

struct Kind {
  const char* name;
  std::vector<std::string> packages;
  const char* mapgen;
};

TEST(ParallelGeneration, SameWorldOnOneThreadOrManyInAnyRequestOrder) {
  // 4 x 2 x 2 chunks: two chunks in each of the eight phases.
  const Pos lo{-112, -112, -32}, hi{207, 47, 127};
  for (const Kind& k : {Kind{"valley", {"default", "stairs", "flowers", "tolvane_mapgen"}, "v7"},
                        Kind{"v7", {"default"}, "v7"}}) {
    SCOPED_TRACE(k.name);
    std::vector<uint32_t> first;
    struct Run {
      int threads;
      bool swapped;
      size_t block_cap;  // small: blocks are stored, dropped and read back between batches
    };
    for (Run r : {Run{1, false, 4096}, Run{8, false, 200}, Run{3, true, 4096}}) {
      testing_world::TestWorld w(k.packages, {}, k.mapgen, 7);
      (*w).mapgen().set_threads(r.threads);
      (*w).mapgen().set_block_cap(r.block_cap);
      EXPECT_EQ((*w).mapgen().ensure_generated(r.swapped ? hi : lo, r.swapped ? lo : hi, nullptr), 16);
      ASSERT_TRUE((*w).map().save());
      auto got = nodes_of(*w, lo, hi);
      if (first.empty()) first = got;
      else EXPECT_TRUE(got == first) << r.threads << " threads";
    }
  }
}

TEST(ParallelGeneration, AFailingChunkFailsAloneAndIsNamed) {
  gen_test::GenWorld w("singlenode");
  const engine::content_t marker = w.id("test:marker");
  const Pos bad = {1, 0, 0};
  w.mg().register_chunk_generator([&](Pos minp, Pos maxp, uint64_t) {
    if (engine::Mapgen::chunk_of(minp) == bad) throw std::runtime_error("scripted fault");
    engine::VoxelBuffer* vm = w.mg().chunk_buffer();
    vm->set_node(minp, engine::Node(marker));
    w.mg().finish_chunk(*vm, minp, maxp);
  });
  w.loaded();
  w.mg().set_threads(4);
  // Through the region command's helper: the others are stored, the command fails naming it.
  testing::internal::CaptureStderr();
  const int rc = app::generate_region(*w.api, {-32, -32, -32}, {127, 47, 127}, false);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find("chunk (1,0,0) failed: scripted fault"), std::string::npos) << err;
  for (Pos c : {Pos{0, 0, 0}, Pos{0, 0, 1}, Pos{1, 0, 1}}) {
    EXPECT_TRUE(w.mg().is_generated(c));
    EXPECT_EQ(w.map().get_node(engine::Mapgen::chunk_min(c)).content, marker);
  }
  engine::MapBlock* b = w.map().get_block(engine::block_of(engine::Mapgen::chunk_min(bad)));
  EXPECT_TRUE(!b || !b->generated);
}

}  // namespace
