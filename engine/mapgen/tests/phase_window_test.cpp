// A large request goes phase by phase in windows of chunks, each settled before the next: the
// stored world must be the one a single window per phase makes.
#include <gtest/gtest.h>

#include "engine/mapgen/mapgen.h"
#include "tests/fixture.h"

using engine::Pos;

namespace {

// Every node (content, light, param2) of the blocks of chunks lo..hi and one block around them.
uint64_t stored_hash(engine::Map& map, Pos lo, Pos hi) {
  const Pos blo = engine::block_of(engine::Mapgen::chunk_min(lo)) - Pos{1, 1, 1};
  const Pos bhi = engine::block_of(engine::Mapgen::chunk_min(hi + Pos{1, 1, 1}));
  uint64_t h = 1469598103934665603ull;
  auto add = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  };
  for (int z = blo.z; z <= bhi.z; ++z)
    for (int y = blo.y; y <= bhi.y; ++y)
      for (int x = blo.x; x <= bhi.x; ++x) {
        engine::MapBlock* b = map.get_block({x, y, z});
        add(b ? 1 : 0);
        if (b)
          for (const engine::Node& n : b->nodes) add(n.content | (uint32_t)n.param1 << 16 | (uint32_t)n.param2 << 24);
      }
  return h;
}

}  // namespace

TEST(PhaseWindows, WindowsStoreWhatWholePhasesStore) {
  // Valley chunks of the surface and the caves under it, 3 x 2 x 3: up to four chunks a phase,
  // whose seams (light into caves and valleys of chunks made earlier) are settled per window.
  const Pos lo{-1, -1, -1}, hi{1, 0, 1};
  const Pos from = engine::Mapgen::chunk_min(lo), to = engine::Mapgen::chunk_min(hi) + Pos{79, 79, 79};
  auto make = [&](int threads, size_t window) {
    testing_world::TestWorld w({"default", "tolvane_mapgen"});
    engine::Mapgen& mg = w->mapgen();
    mg.set_threads(threads);
    mg.set_phase_window(window);
    mg.set_block_cap(200);  // trimmed between windows and within them, as a large box is
    EXPECT_EQ(mg.ensure_generated(from, to, nullptr), 18);
    return stored_hash(w->map(), lo, hi);
  };
  const uint64_t whole = make(1, 1000);
  EXPECT_EQ(make(1, 1), whole);
  EXPECT_EQ(make(4, 1), whole);
  EXPECT_EQ(make(4, 2), whole);
}
