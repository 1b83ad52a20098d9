/*
 * Checks that noise computed as a whole map equals noise computed one point at a time, and that
 * its offset, bounds and seeds behave as expected. The agreement tests compare bit patterns rather
 * than near values, so both paths must round in the same way. Most tests start from one parameter
 * set made by params and alter a field or two before building a NoiseMap from it.
 */
#include "engine/mapgen/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using engine::NoiseMap;
using engine::NoiseParams;
using engine::Vec3;

// Stricter than ==, since it tells 0.0 from -0.0, and a NaN matches only the same NaN.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

NoiseParams params(uint32_t flags, double spread, int64_t seed) {
  NoiseParams np;
  np.offset = 0.25;
  np.scale = 3;
  // Each axis gets its own spread, so a mix-up of axes changes the values; a spread of 40 becomes
  // about 40, 28 and 52.
  np.spread = {spread, spread * 0.7, spread * 1.3};
  np.seed = seed;
  np.octaves = 4;
  np.persistence = 0.55;
  np.lacunarity = 2.0;
  np.flags = flags;
  return np;
}

// Every flag combination, lattice-sized and point-by-point octaves, whole and real origins, and
// seeds beyond 32 bits and below zero: each map value equals the single value at the position its
// index stands for (x fastest, then y, then z).
TEST(Noise, MapsAgreeWithSingleValuesBitForBit) {
  const uint32_t flag_sets[] = {0, engine::NOISE_FLAG_DEFAULTS, engine::NOISE_FLAG_EASED, engine::NOISE_FLAG_ABSVALUE,
                                engine::NOISE_FLAG_EASED | engine::NOISE_FLAG_ABSVALUE,
                                engine::NOISE_FLAG_DEFAULTS | engine::NOISE_FLAG_ABSVALUE};
  const Vec3 origins[] = {{-32, -32, -32}, {1000.25, -7.5, 3.125}, {-0.3, 0.6, -12345.9}};
  const struct {
    double spread;
    int64_t seed;
  } sets[] = {{40, 4130293965LL}, {1, -6050}, {3.3, 0}};
  const uint64_t world_seeds[] = {42, 0xFFFFFFFFFFFFFFFFull};
  for (uint32_t flags : flag_sets)
    for (const auto& st : sets)
      for (Vec3 o : origins)
        for (uint64_t ws : world_seeds) {
          NoiseParams np = params(flags, st.spread, st.seed);
          // Three different sizes, so that a wrong stride picks a wrong value. The node x = 2, y =
          // 1, z = 3 is at (3 * 5 + 1) * 7 + 2 = 114.
          const int sx = 7, sy = 5, sz = 6;
          NoiseMap m3(np, ws, sx, sy, sz);
          const double* v3 = m3.map_3d(o);
          for (int z = 0; z < sz; ++z)
            for (int y = 0; y < sy; ++y)
              for (int x = 0; x < sx; ++x) {
                Vec3 p{o.x + x, o.y + y, o.z + z};
                double single = engine::noise_3d(np, p, ws);
                ASSERT_TRUE(same_bits(v3[(z * sy + y) * sx + x], single))
                    << "3D flags " << flags << " spread " << st.spread << " at " << p.x << "," << p.y << "," << p.z;
              }
          // A flat map has a y size of 1, and z takes the place of the rows.
          NoiseMap m2(np, ws, sx, 1, sz);
          const double* v2 = m2.map_2d(o.x, o.z);
          for (int z = 0; z < sz; ++z)
            for (int x = 0; x < sx; ++x) {
              double single = engine::noise_2d(np, o.x + x, o.z + z, ws);
              ASSERT_TRUE(same_bits(v2[z * sx + x], single)) << "2D flags " << flags << " spread " << st.spread;
            }
        }
}

TEST(Noise, FourNumberFormMatchesSpreadOneSet) {
  NoiseParams np;
  np.offset = 0;
  np.scale = 1;
  np.spread = {256, 512, 256};
  np.seed = 1993;
  np.octaves = 6;
  np.persistence = 0.8;
  NoiseMap m(np, 7, 4, 3, 2);
  const double* v = m.map_3d({-100, 20, 33});
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        // The spread is divided out by hand here, because the four-number form takes positions
        // that are already scaled. With offset 0 and scale 1 nothing else may differ.
        Vec3 p{(-100.0 + x) / 256, (20.0 + y) / 512, (33.0 + z) / 256};
        EXPECT_TRUE(same_bits(v[(z * 3 + y) * 4 + x], engine::noise_single_3d(1993, 6, 0.8, p, 7)));
      }
  // In 2D the second coordinate is divided by the y spread, 512, even where callers pass z.
  EXPECT_TRUE(same_bits(engine::noise_2d(np, 5, 9, 7), engine::noise_single_2d(1993, 6, 0.8, 5.0 / 256, 9.0 / 512, 7)));
}

TEST(Noise, ScaleZeroGivesExactlyTheOffset) {
  NoiseParams np = params(engine::NOISE_FLAG_DEFAULTS, 10, 5);
  np.scale = 0;
  // The sum is not exactly 0.3 in binary, so a detour through other arithmetic would be likely to
  // show in the exact comparison.
  np.offset = 0.1 + 0.2;  // not a round number
  NoiseMap m(np, 99, 9, 9, 9);
  // 729 is 9 * 9 * 9, the whole map.
  for (double v : std::vector<double>(m.map_3d({0.5, -3, 8}), m.map_3d({0.5, -3, 8}) + 729)) EXPECT_EQ(v, np.offset);
  EXPECT_EQ(engine::noise_2d(np, 17.5, -4, 99), np.offset);
}

TEST(Noise, ValuesStayWithinTheOctaveBound) {
  for (uint32_t flags : {0u, 1u, 4u}) {
    NoiseParams np = params(flags, 1.5, 77);
    np.persistence = 0.9;
    // Four octaves at persistence 0.9 add up to 3.439, so with scale 3 the values may stray 10.317
    // from the offset. The checks below add a little slack for rounding.
    double bound = std::fabs(np.scale) * engine::noise_amplitude(np);
    EXPECT_NEAR(engine::noise_amplitude(np), 1 + 0.9 + 0.81 + 0.729, 1e-12);
    NoiseMap m(np, 3, 40, 40, 40);
    const double* v = m.map_3d({0, 0, 0});
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 40 * 40 * 40; ++i) {
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
    EXPECT_GE(lo, np.offset - bound - 1e-9);
    EXPECT_LE(hi, np.offset + bound + 1e-9);
    // the field really uses its range rather than hugging the offset
    EXPECT_GT(hi - lo, bound * 0.5);
  }
}

TEST(Noise, WorldSeedAndSetSeedBothChangeTheField) {
  NoiseParams np = params(engine::NOISE_FLAG_DEFAULTS, 20, 1);
  double a = engine::noise_3d(np, {3.5, 4.5, 5.5}, 1);
  EXPECT_NE(a, engine::noise_3d(np, {3.5, 4.5, 5.5}, 2));
  // The world seed goes back to 1 in the next call, so only the set's own seed differs from the
  // first value.
  np.seed = 2;
  EXPECT_NE(a, engine::noise_3d(np, {3.5, 4.5, 5.5}, 1));
  // The two corners are 80 nodes apart along x, which makes them neighbouring chunks.
  EXPECT_NE(engine::chunk_seed(1, {-32, -32, -32}), engine::chunk_seed(1, {48, -32, -32}));
  EXPECT_EQ(engine::chunk_seed(1, {-32, -32, -32}), engine::chunk_seed(1, {-32, -32, -32}));
}

}  // namespace
