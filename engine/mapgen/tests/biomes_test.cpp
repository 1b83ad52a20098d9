/*
 * Checks how a biome is chosen and what it does to the columns of a generated chunk. The first
 * test calls the choice directly with a table of cases; the others register a biome, call
 * loaded(), generate one shore chunk and read its nodes back by name. They find the ground with
 * LandShape::surface_at, so the seed 42 passed there must be the one the world generates with. The
 * counters checked at the end keep a test from passing because its loops skipped every column.
 */
#include <gtest/gtest.h>

#include "engine/mapgen/biomes.h"
#include "engine/mapgen/terrain.h"
#include "engine/mapgen/tests/gen_world.h"

namespace {

using engine::BiomeDef;
using engine::Pos;
using gen_test::GenWorld;

BiomeDef biome(std::string name, int y_min, int y_max, double heat, double humidity) {
  BiomeDef b;
  b.name = std::move(name);
  b.y_min = y_min;
  b.y_max = y_max;
  b.heat_point = heat;
  b.humidity_point = humidity;
  return b;
}

TEST(Biomes, NearestPointWithinInclusiveHeights) {
  // The expected values in the cases are indices into this list, so its order matters. "low" and
  // "low_twin" differ in name only and tie at every point. At y = 5 the point (70, 75) is 10 and 5
  // away from "wide" but 50 and 55 from "low".
  std::vector<BiomeDef> list = {biome("low", 1, 10, 20, 20), biome("wide", 5, 40, 80, 80), biome("ridge", 41, 41, 50, 50),
                                biome("low_twin", 1, 10, 20, 20)};
  const struct {
    int y;
    double heat, humidity;
    int want;
  } cases[] = {
      {1, 25, 25, 0},    // lowest height included
      {10, 25, 25, 0},   // highest height included; the earlier of two equal points
      {11, 25, 25, 1},   // only "wide" spans 11
      {5, 70, 75, 1},    // both span 5: the nearer point
      {41, 0, 0, 2},     // a one-node range
      {42, 50, 50, -1},  // nothing spans 42
      {0, 20, 20, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::choose_biome(list, c.y, c.heat, c.humidity), c.want) << "y " << c.y;
}

// Top three nodes deep, an air filler of eight under it, the biome's water in the sea and its
// dust on dry ground only.
TEST(Biomes, ColumnsGetTopFillerAirWaterAndDust) {
  GenWorld w("v7");
  BiomeDef b = biome("only", -31000, 31000, 50, 50);
  b.node_top = "test:top";
  b.depth_top = 3;
  b.node_filler = "air";
  b.depth_filler = 8;
  b.node_water = "test:sea";
  b.node_dust = "test:marker";
  w.mg().register_biome(b);
  // A cave could hollow out the very layers checked below or open the surface, so the caves are
  // left out.
  w.mg().register_on_mapgen_init([](engine::MapgenParams& p) { p.flags.push_back("nocaves"); });
  w.loaded();
  Pos minp = gen_test::shore_chunk(42);
  w.generate_at(minp);
  int dry = 0, wet = 0;
  for (int x = minp.x; x < minp.x + 80; x += 3)
    for (int z = minp.z; z < minp.z + 80; z += 3) {
      int s = engine::LandShape::surface_at(42, x, z);
      // Three top nodes and eight of filler occupy s - 10 to s, so s - 11 is the first node that
      // must still be stone. Columns where that node or the dust at s + 1 falls outside the chunk
      // are passed over.
      if (s - 11 < minp.y || s + 1 > minp.y + 79) continue;
      for (int y = s - 2; y <= s; ++y) ASSERT_EQ(w.name_at({x, y, z}), "test:top");
      for (int y = s - 10; y <= s - 3; ++y) ASSERT_EQ(w.name_at({x, y, z}), "air");
      EXPECT_EQ(w.name_at({x, s - 11, z}), "default:stone");
      // Ground at exactly the water level counts as dry: its own node fills y = 1, so no water
      // lies on it and the dust goes to y = 2.
      if (s >= engine::kWaterLevel) {
        EXPECT_EQ(w.name_at({x, s + 1, z}), "test:marker");
        ++dry;
      } else {
        for (int y = s + 1; y <= engine::kWaterLevel; ++y) EXPECT_EQ(w.name_at({x, y, z}), "test:sea");
        EXPECT_EQ(w.name_at({x, engine::kWaterLevel + 1, z}), "air");
        ++wet;
      }
    }
  EXPECT_GT(dry, 0);
  EXPECT_GT(wet, 0);
}

TEST(Biomes, FallbackSurfaceWhereNoneMatchesAndNoneInV6) {
  for (std::string kind : {"v7", "v6"}) {
    GenWorld w(kind);
    // In v7 the biome starts at y = 1000, so no ground in this chunk matches it and the fallback
    // shows. In v6 it spans all heights and must still be ignored, since that kind composes by its
    // fixed rule.
    BiomeDef b = biome(kind == "v7" ? "sky_only" : "everywhere", kind == "v7" ? 1000 : -31000, 31000, 50, 50);
    b.node_top = "test:top";
    b.depth_top = 1;
    w.mg().register_biome(b);
    w.mg().register_on_mapgen_init([](engine::MapgenParams& p) { p.flags.push_back("nocaves"); });
    w.loaded();
    Pos minp = gen_test::shore_chunk(42);
    w.generate_at(minp);
    int grass = 0;
    for (int x = minp.x; x < minp.x + 80; x += 5)
      for (int z = minp.z; z < minp.z + 80; z += 5) {
        int s = engine::LandShape::surface_at(42, x, z);
        if (s < minp.y || s > minp.y + 79) continue;
        std::string top = w.name_at({x, s, z});
        EXPECT_NE(top, "test:top") << kind;
        // Ground at y = 2 or lower is beach and checked as sand further down; from 3 to 59 grass
        // is expected. Higher ground is only checked for the absence of the biome's top.
        if (s > engine::kWaterLevel + 1 && s < 60) {
          // v6 turns hot dry land into desert sand (plain sand here, where no desert sand exists)
          bool desert = kind == "v6" && top == "default:sand";
          EXPECT_TRUE(top == "default:dirt_with_grass" || desert) << kind << " at " << x << "," << s << "," << z;
          // Desert columns are not counted, so the final check demands real grass in both kinds.
          grass += !desert;
        }
        if (s <= engine::kWaterLevel + 1) {
          EXPECT_EQ(top, "default:sand") << kind;
        }
      }
    EXPECT_GT(grass, 0) << kind;
  }
}

}  // namespace

namespace {

// Dust that is a liquid is never laid: the sea keeps its level and the dry shore stays dry.
TEST(Biomes, LiquidDustIsNeverLaid) {
  GenWorld w("v7");
  BiomeDef b = biome("lake", -31000, 31000, 50, 50);
  b.node_water = b.node_dust = "default:water_source";
  w.mg().register_biome(b);
  w.loaded();
  Pos minp = gen_test::shore_chunk(42);
  w.generate_at(minp);
  int dry = 0;
  for (int x = minp.x; x < minp.x + 80; ++x)
    for (int z = minp.z; z < minp.z + 80; ++z) {
      int s = engine::LandShape::surface_at(42, x, z);
      // Sea columns are left out, as are those whose node above the ground lies outside the chunk.
      if (s + 1 > minp.y + 79 || s < engine::kWaterLevel) continue;
      ++dry;
      ASSERT_NE(w.name_at({x, std::max(s, engine::kWaterLevel) + 1, z}), "default:water_source") << x << "," << z;
    }
  EXPECT_GT(dry, 0);
  // The rule must act at generation and leave the registered definition as it was given.
  EXPECT_EQ(w.mg().biomes()[0].node_dust, "default:water_source");
}

}  // namespace
