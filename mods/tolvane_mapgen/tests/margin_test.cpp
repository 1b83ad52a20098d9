// A chunk's own nodes and draws never depend on what its margin holds: air or stone there (a
// generated neighbour's open land or ground) must give the chunk the same trees, roots, soils and
// cave floors as "ignore" (nothing generated yet).
#include <gtest/gtest.h>

#include <set>

#include "engine/core/numtext.h"
#include "mods/tolvane_mapgen/mapgen.h"

#include "mods/tolvane_mapgen/tests/util.h"

using namespace valley_test;
using engine::Pos;

namespace {

// The chunk's nodes after generating it with this margin, from the same draws every time.
std::vector<engine::content_t> interior(testing_world::TestWorld& w, Pos minp, engine::content_t margin) {
  engine::ScopedRandom random(std::make_unique<engine::PcgSource>(7));
  const Pos maxp = minp + Pos{79, 79, 79};
  auto vm = chunk_buffer(minp, maxp);
  for (engine::content_t& n : vm.data)
    if (n == engine::CONTENT_IGNORE) n = margin;
  table(w).generate_in(vm, minp, maxp, 0);
  std::vector<engine::content_t> out;
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int y = minp.y; y <= maxp.y; ++y)
      for (int x = minp.x; x <= maxp.x; ++x) out.push_back(vm.data[(size_t)vm.area().index(x, y, z)]);
  return out;
}

}  // namespace

TEST(ValleyMargin, WhatTheMarginHoldsChangesNothingInTheChunk) {
  struct Case {
    const char* conf;
    Pos minp;
  } cases[] = {
      {"version = 2.0\n", {-32, -32, 48}},  // jungle trees with roots at the chunk's west side
      {"version = 2.2\ncave_stuff = true\n", {-32, -112, 48}},
      {"cave_stuff = true\n", {-32, -112, 48}},
      {"", {-32, -32, 48}},
  };
  for (const Case& c : cases) {
    testing_world::TestWorld w({"default", "tolvane_mapgen"}, {}, "v7", 77);
    write_file(w.dir + "/tlm.conf", c.conf);
    w.restart();
    w->mapgen().clear_ores();  // the engine's, which read the buffer as they like
    const engine::content_t water = *w->registry().content_id("default:water_source");
    const engine::content_t river = *w->registry().content_id("default:river_water_source");
    const auto alone = interior(w, c.minp, engine::CONTENT_IGNORE);
    // Liquids settle by the engine's rules, which see the margin; everything else is the chunk's.
    auto liquid = [&](engine::content_t n) {
      const std::string& name = w->registry().node_name(n);
      return n == water || n == river || name.find("flowing") != std::string::npos;
    };
    for (const char* margin : {"air", "default:stone"}) {
      const auto beside = interior(w, c.minp, *w->registry().content_id(margin));
      int differ = 0;
      for (size_t i = 0; i < alone.size(); ++i) differ += alone[i] != beside[i] && !liquid(alone[i]) && !liquid(beside[i]);
      EXPECT_EQ(differ, 0) << c.conf << "beside " << margin;
    }
  }
}

TEST(ValleyMargin, EveryVersionFillsOnlyItsChunk) {
  // Terrain (ground, water, lava, air) written into the margin would land in the neighbours as
  // spills; only what grows out of the chunk (trees, plants, the snow on its top) may reach there.
  for (const char* conf : {"version = 1.0\n", "version = 1.1\n", "version = 1.2\n", "version = 1.3\n",
                           "version = 2.0\n", "version = 2.1\n", "version = 2.2\ncave_stuff = true\n",
                           "cave_stuff = true\n"}) {
    testing_world::TestWorld w({"default", "tolvane_mapgen"}, {}, "v7", 77);
    write_file(w.dir + "/tlm.conf", conf);
    w.restart();
    const tlm::BlockIds ids = tlm::lookup_blocks(table(w));
    std::set<engine::content_t> terrain{engine::CONTENT_AIR};
    for (int r = (int)tlm::Role::stone; r <= (int)tlm::Role::lava; ++r) terrain.insert(ids.id[(size_t)r]);
    for (Pos minp : {Pos{-32, -32, 48}, Pos{-32, -112, 48}}) {
      const Pos maxp = minp + Pos{79, 79, 79};
      auto vm = chunk_buffer(minp, maxp);
      table(w).generate_in(vm, minp, maxp, 0);
      int written = 0;
      for (int z = minp.z - 16; z <= maxp.z + 16; ++z)
        for (int y = minp.y - 16; y <= maxp.y + 16; ++y)
          for (int x = minp.x - 16; x <= maxp.x + 16; ++x) {
            if (x >= minp.x && x <= maxp.x && y >= minp.y && y <= maxp.y && z >= minp.z && z <= maxp.z) continue;
            written += terrain.count(vm.data[(size_t)vm.area().index(x, y, z)]) != 0;
          }
      EXPECT_EQ(written, 0) << conf << " at " << engine::pos_to_string(minp);
    }
  }
}
