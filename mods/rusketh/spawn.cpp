// The spawn search: chunk-sized boxes near sea level, drawn at random, walked for the first node
// just above the ground by the terrain's own density, straight from the noise sets (no map read).
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "mods/rusketh/rusketh.h"

namespace rusketh {

namespace {

constexpr int kSide = 80;
constexpr int kY0 = -32;  // the lowest layer of the chunk holding the sea level

bool in_window(double d) { return d > -0.015 && d < -0.001; }

struct SpawnMaps {
  // 3D sets over the box, 2D sets over its columns.
  explicit SpawnMaps(uint64_t seed, int ylo, int layers)
      : rho0(noise_sets().n3[np_base_rho0], seed, kSide, layers, kSide),
        rho1(noise_sets().n3[np_base_rho1], seed, kSide, layers, kSide),
        ridge(noise_sets().n2[np_base_ridge], seed, kSide, kSide, 1),
        large(noise_sets().n2[np_large_scale], seed, kSide, kSide, 1),
        mountain(noise_sets().n2[np_mountain], seed, kSide, kSide, 1),
        plateau(noise_sets().n2[np_plateau], seed, kSide, kSide, 1),
        river(noise_sets().n2[np_river], seed, kSide, kSide, 1),
        ylo(ylo),
        layers(layers) {}
  engine::NoiseMap rho0, rho1, ridge, large, mountain, plateau, river;
  int ylo, layers;
  std::vector<Column> cols = std::vector<Column>(kSide * kSide);

  std::optional<Pos> attempt(int x0, int z0) {
    const double* r0 = rho0.map_3d({(double)x0, (double)ylo, (double)z0});
    const double* r1 = rho1.map_3d({(double)x0, (double)ylo, (double)z0});
    const double* r = ridge.map_2d(x0, z0);
    const double* L = large.map_2d(x0, z0);
    const double* m = mountain.map_2d(x0, z0);
    const double* P = plateau.map_2d(x0, z0);
    const double* v = river.map_2d(x0, z0);
    for (int c = 0; c < kSide * kSide; ++c) cols[c] = column_terms(r[c], L[c], m[c], P[c], v[c]);
    size_t ni = 0;
    for (int z = 0; z < kSide; ++z)
      for (int j = 0; j < layers; ++j) {
        const int y = ylo + j;
        for (int x = 0; x < kSide; ++x, ++ni) {
          if (y <= YWATER) continue;
          Density d = node_density(cols[(size_t)z * kSide + x], r0[ni], r1[ni], y);
          if (in_window(d.density)) return Pos{x0 + x, y, z0 + z};
        }
      }
    return std::nullopt;
  }
};

}  // namespace

std::optional<Pos> spawn_attempt(uint64_t world_seed, int x0, int z0, bool lazy) {
  // Layers at the sea level and below never qualify, so the lazy form samples only those above.
  const int ylo = lazy ? (int)YWATER + 1 : kY0;
  SpawnMaps maps(world_seed, ylo, kY0 + kSide - ylo);
  return maps.attempt(x0, z0);
}

SpawnResult find_spawn(engine::Random& random, const std::function<std::optional<Pos>(int x0, int z0)>& attempt) {
  SpawnResult res;
  for (int n = 1; n <= 255; ++n) {
    engine::write_lines(stderr, "[Rusketh] searching for spawn " + std::to_string(n) + "\n");
    res.attempts = n;
    const int cx = (int)random.integer(-PLSCA, PLSCA);
    const int cz = (int)random.integer(-PLSCA, PLSCA);
    if (auto hit = attempt(kSide * cx - 32, kSide * cz - 32)) {
      res.found = true;
      res.pos = {(double)hit->x, (double)hit->y + 2, (double)hit->z};
      engine::write_lines(stderr, "[Rusketh] spawn player (" + std::to_string(hit->x) + " " + std::to_string(hit->y + 2) + " " +
                                      std::to_string(hit->z) + ")\n");
      return res;
    }
  }
  engine::write_lines(stderr, "[Rusketh] no suitable spawn found\n");
  res.pos = {0, 2, 0};
  return res;
}

SpawnResult find_spawn(uint64_t world_seed, engine::Random& random) {
  const int ylo = (int)YWATER + 1;
  SpawnMaps maps(world_seed, ylo, kY0 + kSide - ylo);
  return find_spawn(random, [&maps](int x0, int z0) { return maps.attempt(x0, z0); });
}

}  // namespace rusketh
