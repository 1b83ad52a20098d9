// The chunk pipeline: handler order, the buffer handlers see, what is stored, and round trips.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mapgen/light.h"
#include "engine/mapgen/spills.h"
#include "engine/mapgen/stages.h"
#include "engine/mapgen/terrain.h"
#include "engine/mapgen/tests/gen_world.h"

namespace {

using engine::Pos;
using gen_test::GenWorld;

TEST(MapgenPipeline, ChunkGeometry) {
  EXPECT_EQ(engine::Mapgen::chunk_of({-32, -32, -32}), Pos(0, 0, 0));
  EXPECT_EQ(engine::Mapgen::chunk_of({47, 47, 47}), Pos(0, 0, 0));
  EXPECT_EQ(engine::Mapgen::chunk_of({48, -33, 0}), Pos(1, -1, 0));
  EXPECT_EQ(engine::Mapgen::chunk_min({-1, 2, 0}), Pos(-112, 128, -32));
}

TEST(MapgenPipeline, HandlersRunInListOrderWithHeadInsertion) {
  GenWorld w("singlenode");
  std::vector<std::string> calls;
  std::vector<uint64_t> seeds;
  auto handler = [&](std::string tag) {
    return [&, tag](Pos minp, Pos maxp, uint64_t seed) {
      calls.push_back(tag);
      seeds.push_back(seed);
      EXPECT_EQ(maxp - minp, Pos(79, 79, 79));
    };
  };
  w.mg().register_on_generated(handler("a"));
  w.mg().register_on_generated(handler("head"), true);
  w.mg().register_on_generated(handler("c"));
  w.loaded();
  Pos minp = w.generate_at({0, 0, 0});
  EXPECT_EQ(calls, (std::vector<std::string>{"head", "a", "c"}));
  for (uint64_t s : seeds) EXPECT_EQ(s, engine::chunk_seed(42, minp));
}

// A handler's buffer write-back, a later handler's single-node write and a third handler's view
// of the buffer: each sees what the earlier ones stored, and all of it ends up in the map.
TEST(MapgenPipeline, HandlersShareTheMapThroughBufferAndSingleWrites) {
  GenWorld w("singlenode");
  engine::content_t marker = w.id("test:marker"), stone = w.id("default:stone");
  bool saw_both = false, set_ok = false;
  w.mg().register_on_generated([&](Pos minp, Pos, uint64_t) {
    engine::VoxelBuffer* vm = w.mg().chunk_buffer();
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->area().extent(), Pos(112, 112, 112));
    EXPECT_EQ(vm->get_node(minp).content, engine::CONTENT_AIR);
    vm->set_node(minp + Pos{1, 1, 1}, engine::Node(marker));
    w.mg().write_buffer(*vm);
  });
  w.mg().register_on_generated([&](Pos minp, Pos, uint64_t) {
    set_ok = w.map().set_node(minp + Pos{2, 2, 2}, engine::Node(stone));
  });
  w.mg().register_on_generated([&](Pos minp, Pos, uint64_t) {
    engine::VoxelBuffer* vm = w.mg().chunk_buffer();
    saw_both = vm->get_node(minp + Pos{1, 1, 1}).content == marker && vm->get_node(minp + Pos{2, 2, 2}).content == stone;
  });
  w.loaded();
  Pos minp = w.generate_at({0, 0, 0});
  EXPECT_TRUE(set_ok);
  EXPECT_TRUE(saw_both);
  EXPECT_EQ(w.name_at(minp + Pos{1, 1, 1}), "test:marker");
  EXPECT_EQ(w.name_at(minp + Pos{2, 2, 2}), "default:stone");
  EXPECT_EQ(w.mg().chunk_buffer(), nullptr);
}

// What a chunk writes into its margin lands in the neighbour that holds it by one rule, whichever
// is generated first: a soft write only on the neighbour's own air, a forced one anyway, and of
// two writes to one node the one of the higher-ranked chunk. A node a player changed before the
// write arrives keeps the change.
TEST(MapgenPipeline, SpillsLandTheSameInAnyOrderAndSparePlayerEdits) {
  const Pos a{0, 0, 0}, b{1, 0, 0}, c{1, 0, 1};  // b's neighbours a (west) and c (north-east, ranked higher)
  const Pos on_air{50, 0, 0}, on_stone{50, 1, 0}, forced{50, 2, 0}, contested{50, 0, 40}, edited{50, 3, 0};
  auto make = [&](GenWorld& w) {
    const engine::Node marker(w.id("test:marker")), top(w.id("test:top")), stone(w.id("default:stone"));
    w.mg().register_on_generated([&w, a, b, c, marker, top, stone, on_air, on_stone, forced, contested,
                                  edited](Pos minp, Pos, uint64_t) {
      engine::Map& map = w.map();  // served by the chunk's buffer
      const Pos here = w.mg().chunk_of_node(minp);
      if (here == a) {
        for (Pos p : {on_air, on_stone, contested, edited}) EXPECT_TRUE(map.set_node(p, marker));
        EXPECT_TRUE(w.mg().set_node_forced(forced, marker));
        EXPECT_EQ(map.get_node(on_air + Pos{1, 0, 0}).content, engine::CONTENT_IGNORE);  // nothing stored shows
      } else if (here == b) {
        for (Pos p : {on_stone, forced}) map.set_node(p, stone);
      } else if (here == c) {
        map.set_node(contested, top);
      }
    });
    w.loaded();
  };
  std::vector<Pos> order{a, b, c};
  do {
    GenWorld w("singlenode");
    make(w);
    for (Pos k : order) w.mg().ensure_generated(w.mg().chunk_min_of(k), w.mg().chunk_min_of(k));
    std::vector<std::string> got;
    for (Pos p : {on_air, on_stone, forced, contested}) got.push_back(w.name_at(p));
    EXPECT_EQ(got, (std::vector<std::string>{"test:marker", "default:stone", "test:marker", "test:top"}));
  } while (std::next_permutation(order.begin(), order.end(), engine::rank_less));

  GenWorld w("singlenode");
  make(w);
  w.mg().ensure_generated(w.mg().chunk_min_of(b), w.mg().chunk_min_of(b));
  ASSERT_TRUE(w.map().set_node(edited, engine::Node(w.id("default:dirt"))));  // a player's change
  w.mg().ensure_generated(w.mg().chunk_min_of(a), w.mg().chunk_min_of(a));
  EXPECT_EQ(w.name_at(edited), "default:dirt");
  EXPECT_EQ(w.name_at(on_air), "test:marker");
}

// In a debug build a handler's map access outside its chunk's buffer fails the chunk, naming the
// place; in a release build the access is refused (nothing read, nothing written).
TEST(MapgenPipeline, MapAccessOutsideTheBufferIsRefused) {
  GenWorld w("singlenode");
  const Pos far{300, 0, 0};
  bool wrote = true;
  engine::Node seen(w.id("default:stone"));
  w.mg().register_on_generated([&](Pos minp, Pos, uint64_t) {
    if (minp != Pos(-32, -32, -32)) return;
    seen = w.map().get_node(far);
    wrote = w.map().set_node(far, engine::Node(w.id("test:marker")));
  });
  w.loaded();
  w.mg().ensure_generated(far, far);  // the far chunk exists, stored
  w.mg().ensure_generated({0, 0, 0}, {0, 0, 0});
  auto failures = w.mg().take_failures();
#ifndef NDEBUG
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].what.find("outside the chunk's buffer"), std::string::npos) << failures[0].what;
  EXPECT_FALSE(w.map().get_node_or_nothing({0, 0, 0}));  // the failed chunk is not stored
#else
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(seen.content, engine::CONTENT_IGNORE);
  EXPECT_FALSE(wrote);
#endif
  EXPECT_EQ(w.name_at(far), "air");
}

TEST(MapgenPipeline, EnsureGeneratedCoversTheBoxOnce) {
  GenWorld w("singlenode");
  int handled = 0;
  w.mg().register_on_generated([&](Pos, Pos, uint64_t) { ++handled; });
  w.loaded();
  std::vector<int> seen;
  int n = w.mg().ensure_generated({47, 0, -40}, {48, 10, -30}, [&](const engine::ChunkTiming& t, int done, int total) {
    seen.push_back(done);
    EXPECT_EQ(total, 4);
    EXPECT_GE(t.total_ms, t.generate_ms);
  });
  EXPECT_EQ(n, 4);  // x chunks 0 and 1, z chunks -1 and 0
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(handled, 4);
  EXPECT_EQ(w.mg().timings().size(), 4u);
  EXPECT_EQ(w.mg().ensure_generated({0, 0, 0}, {60, 5, -35}, nullptr), 0);
  EXPECT_TRUE(w.mg().is_generated({1, 0, -1}));
  EXPECT_FALSE(w.mg().is_generated({1, 1, -1}));
}

// The same seed gives the same chunk, also after its blocks were stored and dropped from memory;
// another seed gives another one.
TEST(MapgenPipeline, ChunkRoundTripAndDeterminism) {
  auto snapshot = [](GenWorld& w, Pos minp) {
    engine::VoxelBuffer vm;
    vm.read_from_map(w.map(), minp, minp + Pos{79, 79, 79});
    std::vector<std::string> names;
    for (auto c : vm.data) names.push_back(w.api->registry().node_name(c));
    return names;
  };
  GenWorld a("v7", 7), b("v7", 7), c("v7", 8);
  for (GenWorld* w : {&a, &b, &c}) w->loaded();
  Pos minp = a.generate_at({0, 0, 0});
  b.generate_at({0, 0, 0});
  c.generate_at({0, 0, 0});
  auto first = snapshot(a, minp);
  EXPECT_EQ(first, snapshot(b, minp));
  EXPECT_NE(first, snapshot(c, minp));
  a.map().unload_unused(0);
  EXPECT_EQ(a.map().loaded_block_count(), 0u);
  EXPECT_EQ(snapshot(a, minp), first);
  EXPECT_TRUE(a.map().get_block(engine::block_of(minp))->generated);
  EXPECT_EQ(a.mg().ensure_generated(minp, minp, nullptr), 0);
}

TEST(MapgenPipeline, BlocksBeyondTheCapAreStoredAndDropped) {
  GenWorld w("v7");
  w.loaded();
  w.mg().set_block_cap(400);
  w.mg().ensure_generated({-32, -32, -32}, {207, 47, -32}, nullptr);  // three chunks in a row
  EXPECT_LE(w.map().loaded_block_count(), 400u);
  for (int x = -32; x < 208; x += 40) EXPECT_NE(w.map().get_node({x, 0, -20}).content, engine::CONTENT_IGNORE);
}

TEST(MapgenPipeline, TerrainBlocksComeThroughAliasesWithFallbacks) {
  GenWorld w("v7");
  w.api->register_alias("mapgen_stone", "test:top");
  w.api->register_alias("mapgen_gravel", "nothing:registered");
  engine::TerrainNodes n = engine::TerrainNodes::resolve(w.api->registry());
  EXPECT_EQ(n.stone, w.id("test:top"));
  EXPECT_EQ(n.gravel, w.id("default:gravel"));
  EXPECT_EQ(n.water, w.id("default:water_source"));
  EXPECT_EQ(n.lava, engine::CONTENT_AIR);             // no lava at all: air
  EXPECT_EQ(n.desert_sand, w.id("default:sand"));     // a missing solid: its nearest kin
  w.loaded();
  Pos minp = w.generate_at({0, -100, 0});  // deep underground
  int granite = 0, plain = 0;
  for (int i = 0; i < 80; ++i) {
    std::string n = w.name_at(minp + Pos{i, i, (i * 7) % 80});
    granite += n == "test:top";
    plain += n == "default:stone";
  }
  EXPECT_GT(granite, 40);
  EXPECT_EQ(plain, 0);
}

TEST(MapgenPipeline, TerrainSetupEventChoosesTheKind) {
  GenWorld w("v7");
  EXPECT_EQ(w.mg().params().mg_name, "v7");
  w.mg().register_on_mapgen_init([](engine::MapgenParams& p) {
    p.mg_name = "singlenode";
    p.flags.push_back("nolight");
  });
  w.loaded();
  EXPECT_EQ(w.mg().params().mg_name, "singlenode");
  EXPECT_TRUE(w.mg().params().has_flag("nolight"));
  Pos minp = w.generate_at({0, -30, 0});
  EXPECT_EQ(w.name_at(minp), "air");
}

// Sea up to y = 1, ground below the column's surface, air above.
TEST(MapgenPipeline, LandShapeHasGroundSeaAndSky) {
  GenWorld w("v7");
  w.mg().register_on_mapgen_init([](engine::MapgenParams& p) { p.flags.push_back("nocaves"); });
  w.loaded();
  Pos minp = w.generate_at({0, 0, 0});
  for (int x = minp.x; x < minp.x + 80; x += 9)
    for (int z = minp.z; z < minp.z + 80; z += 9) {
      int s = engine::LandShape::surface_at(42, x, z);
      for (int y = minp.y; y < minp.y + 80; y += 3) {
        std::string n = w.name_at({x, y, z});
        if (y > std::max(s, 1)) EXPECT_EQ(n, "air") << x << "," << y << "," << z;
        else if (y > s) EXPECT_EQ(n, "default:water_source");
        else EXPECT_NE(n, "air");
      }
    }
}

}  // namespace

namespace {

// A slab that a neighbour's generation left in the bottom layer of a chunk that is not generated
// yet: generating that chunk takes the sunlight from the column under the slab in the chunk below,
// which was lit before the slab's chunk existed.
TEST(MapgenPipeline, LightIsComputedAndMendedAtSeams) {
  GenWorld w("singlenode");
  w.loaded();
  w.generate_at({0, 0, 0});  // chunk (0,0,0): open air, sunlit from the sky
  engine::content_t stone = w.id("default:stone");
  auto day = [&](Pos p) { return engine::light_day(w.map().get_node(p).param1); };
  EXPECT_EQ(day({0, 47, 0}), engine::LIGHT_SUN);
  engine::VoxelBuffer slab(engine::IndexArea({-20, 48, -20}, {19, 48, 19}), stone);
  w.mg().write_buffer(slab);
  w.generate_at({0, 60, 0});
  EXPECT_EQ(day({0, 60, 0}), engine::LIGHT_SUN);  // above the slab
  EXPECT_EQ(day({0, 48, 0}), 0);                  // the slab itself
  EXPECT_LT(day({0, 40, 0}), 8);                  // under its middle, in the chunk below
  EXPECT_EQ(day({40, 40, 40}), engine::LIGHT_SUN);  // away from it
}

// Water written into a chunk before it is generated stays and runs down into the chunk's air.
TEST(MapgenPipeline, LiquidsSettleInTheNewChunk) {
  GenWorld w("singlenode");
  w.loaded();
  engine::VoxelBuffer drop(engine::IndexArea({5, 60, 5}, {5, 60, 5}), w.id("default:water_source"));
  w.mg().write_buffer(drop);
  w.generate_at({5, 60, 5});
  EXPECT_EQ(w.name_at({5, 60, 5}), "default:water_source");
  EXPECT_EQ(w.name_at({5, 59, 5}), "default:water_flowing");
  EXPECT_EQ(w.name_at({5, 50, 5}), "default:water_flowing");
}

}  // namespace
