/*
 * Checks where decorations land, how many there are and how schematics are written, on one
 * generated shore chunk per test. Each test registers its decorations, calls loaded(), generates,
 * and then compares every usable column with conditions worked out anew from the ground height and
 * the node names. Caves are switched off because a tunnel breaking through would remove the ground
 * that surface_at reports. Final counts make sure that the conditions were really met somewhere in
 * the chunk.
 */
#include <gtest/gtest.h>

#include "engine/mapgen/schematic.h"
#include "engine/mapgen/terrain.h"
#include "engine/mapgen/tests/gen_world.h"

namespace {

using engine::DecorationDef;
using engine::Pos;
using gen_test::GenWorld;

DecorationDef simple(std::vector<std::string> place_on, std::string block, int sidelen) {
  DecorationDef d;
  d.place_on = std::move(place_on);
  d.decoration = {std::move(block)};
  d.sidelen = sidelen;
  d.fill_ratio = 1.0;  // every column that qualifies
  return d;
}

// With a fill ratio of 1 a decoration lands on exactly the columns that meet its conditions:
// ground block, height range (both ends), neighbour condition, biome list.
TEST(Decorations, PlacedExactlyWhereGroundHeightsNeighboursAndBiomesAllow) {
  GenWorld w("v7");
  // The second ground name is registered nowhere; it must not keep the first one from working.
  DecorationDef flower = simple({"default:dirt_with_grass", "nothing:registered"}, "test:flower", 16);
  flower.y_min = 5;
  flower.y_max = 20;
  w.mg().register_decoration(flower);
  DecorationDef reed = simple({"default:sand"}, "test:papyrus", 80);
  reed.height = 2;
  reed.height_max = 4;
  reed.spawn_by = {"default:water_source"};
  reed.num_spawn_by = 1;
  w.mg().register_decoration(reed);
  DecorationDef elsewhere = simple({"default:dirt_with_grass"}, "test:marker", 8);
  // A biome list that matches nothing must rule the decoration out, not be taken for an empty list
  // that allows every biome.
  elsewhere.biomes = {"no_such_biome"};
  w.mg().register_decoration(elsewhere);
  w.mg().register_on_mapgen_init([](engine::MapgenParams& p) { p.flags.push_back("nocaves"); });
  w.loaded();
  Pos minp = gen_test::shore_chunk(42);
  w.generate_at(minp);

  // Looks at the eight neighbours on the level of the place and the eight on the level of the
  // ground, without the column itself. The lower level matters at the shore: with ground at y = 1
  // the reed stands at 2, while the sea beside it ends at 1.
  auto water_near = [&](Pos place) {
    for (int dy = -1; dy <= 0; ++dy)
      for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx || dz) && w.name_at(place + Pos{dx, dy, dz}) == "default:water_source") return true;
    return false;
  };
  int flowers = 0, reeds = 0;
  for (int x = minp.x; x < minp.x + 80; ++x)
    for (int z = minp.z; z < minp.z + 80; ++z) {
      int s = engine::LandShape::surface_at(42, x, z);
      // A reed of the full height 4 fills s + 1 to s + 4, and the count below also reads s + 5 to
      // find its end. All of these must lie inside the chunk.
      if (s < minp.y || s + 5 > minp.y + 79) continue;
      Pos place{x, s + 1, z};
      std::string ground = w.name_at({x, s, z}), at = w.name_at(place);
      EXPECT_NE(at, "test:marker");
      bool want_flower = ground == "default:dirt_with_grass" && s >= 5 && s <= 20;
      // Comparing two booleans checks both directions: a missing flower fails as much as one in
      // the wrong column.
      ASSERT_EQ(at == "test:flower", want_flower) << x << "," << s << "," << z;
      flowers += want_flower;
      bool want_reed = ground == "default:sand" && s >= engine::kWaterLevel && water_near(place);
      ASSERT_EQ(at == "test:papyrus", want_reed) << x << "," << s << "," << z;
      if (want_reed) {
        int h = 0;
        while (w.name_at(place + Pos{0, h, 0}) == "test:papyrus") ++h;
        EXPECT_GE(h, 2);
        EXPECT_LE(h, 4);
        ++reeds;
      }
    }
  EXPECT_GT(flowers, 0);
  EXPECT_GT(reeds, 0);
}

TEST(Decorations, FillRatioIsTheShareOfColumns) {
  GenWorld w("v7");
  DecorationDef d = simple({"default:dirt_with_grass"}, "test:flower", 80);
  d.fill_ratio = 0.25;
  w.mg().register_decoration(d);
  w.mg().register_on_mapgen_init([](engine::MapgenParams& p) { p.flags.push_back("nocaves"); });
  w.loaded();
  Pos minp = gen_test::shore_chunk(42);
  w.generate_at(minp);
  int grass = 0, flowers = 0;
  for (int x = minp.x; x < minp.x + 80; ++x)
    for (int z = minp.z; z < minp.z + 80; ++z) {
      int s = engine::LandShape::surface_at(42, x, z);
      if (s < minp.y || s + 1 > minp.y + 79 || w.name_at({x, s, z}) != "default:dirt_with_grass") continue;
      ++grass;
      flowers += w.name_at({x, s + 1, z}) == "test:flower";
    }
  // The share means little over a handful of columns. With 1000 grass columns, between 200 and 300
  // flowers pass the check below.
  ASSERT_GT(grass, 400);
  EXPECT_NEAR((double)flowers / grass, 0.25, 0.05);
}

}  // namespace

namespace {

// A schematic three wide: its middle cell lands on the place when centred, its side cells only
// where there was air.
TEST(Decorations, SchematicsAreCentredAndWrittenIntoAirOnly) {
  GenWorld w("v7");
  auto s = std::make_shared<engine::Schematic>(engine::Schematic::empty({3, 1, 1}, {"test:top", "test:marker"}));
  // empty() leaves every cell unwritten, so each must be set. The middle cell takes name 1, the
  // marker, and both sides take name 0; chance 255 means that no cell is lost at random.
  for (int x = 0; x < 3; ++x) s->at(x, 0, 0) = engine::SchematicCell{(uint16_t)(x == 1 ? 1 : 0), 255, 0};
  DecorationDef d;
  d.type = DecorationDef::Type::schematic;
  d.place_on = {"default:dirt_with_grass"};
  d.sidelen = 80;
  // A low share leaves most neighbouring columns free, so side cells seldom meet another
  // schematic.
  d.fill_ratio = 0.05;
  d.schematic = s;
  d.place_center_x = true;
  w.mg().register_decoration(d);
  w.mg().register_on_mapgen_init([](engine::MapgenParams& p) { p.flags.push_back("nocaves"); });
  w.loaded();
  Pos minp = gen_test::shore_chunk(42);
  w.generate_at(minp);
  int markers = 0, sides = 0;
  for (int x = minp.x; x < minp.x + 80; ++x)
    for (int z = minp.z; z < minp.z + 80; ++z) {
      int s0 = engine::LandShape::surface_at(42, x, z);
      // The side cells keep the height of the middle one while the ground beside it may rise or
      // fall, so a band around the surface is searched. It reaches three nodes below the ground as
      // well, or a cell written into a slope would go unnoticed.
      for (int y = std::max(minp.y, s0 - 3); y <= std::min(minp.y + 79, s0 + 3); ++y) {
        std::string n = w.name_at({x, y, z});
        if (n == "test:marker") {
          // The marker must stand directly on its own column's ground; without centring, the
          // marker would land one column away from the place.
          EXPECT_EQ(y, s0 + 1);
          EXPECT_EQ(w.name_at({x, y - 1, z}), "default:dirt_with_grass");
          ++markers;
        }
        if (n == "test:top") {
          EXPECT_GT(y, s0);  // never in place of ground
          ++sides;
        }
      }
    }
  EXPECT_GT(markers, 100);
  // Each schematic has two side cells, so this asks for more than one surviving side per marker on
  // average.
  EXPECT_GT(sides, markers);  // most places have air on both sides
}

}  // namespace
