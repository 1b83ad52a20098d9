// Guards the current version's output while its code is reorganised or earlier versions are
// added beside it: the blocks, light and param2 of a few chunks and a new world's tlm.conf must
// stay exactly as they were.
#include <gtest/gtest.h>

#include "mods/tolvane_mapgen/tests/util.h"

using namespace valley_test;
using engine::Pos;

namespace {

// Recorded from the current version; a deliberate change of its output records it anew.
constexpr uint64_t kExpectedHash = 5381273705885851116ull;  // draws from the chunk-seeded generator

// The earlier versions as the engine stores them.
constexpr uint64_t kEarlyHash = 17103596701655381859ull;

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void add(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void add(const std::string& s) { add(s.data(), s.size() + 1); }
};

}  // namespace

TEST(ValleyRegression, CurrentVersionChunksAndSettingsStayTheSame) {
  // Fixed draws: the shared source falls back to its fixed-seed generator.
  engine::ScopedRandom random(std::make_unique<engine::ScriptedRandom>());
  auto w = world();
  tlm::Tlm& t = table(*w);
  Fnv f;
  int leaves = 0;
  f.add(t.settings.serialize());
  // A surface chunk, a deep one and a high one, plants and trees on.
  const Pos chunks[] = {{-32, -32, -32}, {48, -32, -32}, {-32, -112, 48}, {-32, 48, -32}, {-112, -592, -112}};
  for (Pos minp : chunks) {
    const Pos maxp = minp + Pos{79, 79, 79};
    auto vm = chunk_buffer(minp, maxp);
    t.generate_in(vm, minp, maxp, 7);
    for (size_t i = 0; i < vm.data.size(); ++i) {
      const std::string& name = (*w)->registry().node_name(vm.data[i]);
      leaves += name.find("leaves") != std::string::npos;
      f.add(name);
      f.add(&vm.param1[i], sizeof vm.param1[i]);
      f.add(&vm.param2[i], sizeof vm.param2[i]);
    }
  }
  EXPECT_GT(leaves, 0);  // the chunks hold trees
  EXPECT_EQ(f.h, kExpectedHash);
}

TEST(ValleyRegression, EarlierVersionsStoreTheSameChunks) {
  // Through the engine's pipeline, as a world stores them: the draws come from each chunk's own
  // generator, the ores from the engine.
  Fnv f;
  for (const char* v : {"1.0", "1.1", "1.2", "1.3"}) {
    auto w = world(std::string("version = ") + v + "\n");
    for (Pos minp : {Pos{-32, -32, -32}, Pos{-32, -112, -32}}) {
      const Pos maxp = minp + Pos{79, 79, 79};
      (*w)->mapgen().ensure_generated(minp, maxp);
      engine::VoxelBuffer vm;
      vm.read_from_map((*w)->map(), minp, maxp);
      for (size_t i = 0; i < vm.data.size(); ++i) {
        f.add((*w)->registry().node_name(vm.data[i]));
        f.add(&vm.param1[i], sizeof vm.param1[i]);
        f.add(&vm.param2[i], sizeof vm.param2[i]);
      }
    }
  }
  EXPECT_EQ(f.h, kEarlyHash);
}
