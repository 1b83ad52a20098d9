#pragma once
// Noise: lattice value noise summed over octaves.
//
//   value(p) = offset + scale * sum_{k < octaves} persistence^k * base_k(p * lacunarity^k / spread)
//
// with |base_k| <= 1, so values stay within offset +- scale * sum persistence^k. The flag "eased"
// smooths the lattice interpolation (quintic instead of linear), "absvalue" takes |base_k| per
// octave. A set's seed is combined with the world seed (64-bit), and a value depends only on the
// world position, the set and the world seed: a map and a single value at the same point agree to
// the last bit, wherever the map starts (real-valued origins included). Scale 0 gives exactly the
// offset.
#include <cstdint>
#include <vector>

#include "engine/core/pos.h"

namespace engine {

enum NoiseFlags : uint32_t {
  NOISE_FLAG_DEFAULTS = 0x01,
  NOISE_FLAG_EASED = 0x02,
  NOISE_FLAG_ABSVALUE = 0x04,
};

struct NoiseParams {
  double offset = 0;
  double scale = 1;
  Vec3 spread{250, 250, 250};
  int64_t seed = 0;
  int octaves = 3;
  double persistence = 0.6;
  double lacunarity = 2.0;
  uint32_t flags = NOISE_FLAG_DEFAULTS;
  bool operator==(const NoiseParams&) const = default;
};

// Single values. 2D noise runs over world (x, z): spread.x for x, spread.y for z.
double noise_2d(const NoiseParams& np, double x, double z, uint64_t world_seed);
double noise_3d(const NoiseParams& np, Vec3 p, uint64_t world_seed);

// The four-number single noise (seed, octaves, persistence, spread 1), world-specific like the
// maps: value at p (already divided by the caller's spread), offset 0, scale 1.
double noise_single_2d(int64_t seed, int octaves, double persistence, double x, double z, uint64_t world_seed);
double noise_single_3d(int64_t seed, int octaves, double persistence, Vec3 p, uint64_t world_seed);

// Noise maps: flat arrays, x fastest, then y, then z (2D maps: x fastest, then z).
class NoiseMap {
 public:
  // sy == 1 and a 2D call for a 2D map.
  NoiseMap(const NoiseParams& np, uint64_t world_seed, int sx, int sy, int sz);
  // Fills result() for the 2D map whose first point is world (x, z) and returns it.
  const double* map_2d(double x, double z);
  // Fills result() for the 3D map whose first point is `origin` and returns it.
  const double* map_3d(Vec3 origin);
  const std::vector<double>& result() const { return result_; }
  const NoiseParams& params() const { return np_; }
  int sx() const { return sx_; }
  int sy() const { return sy_; }
  int sz() const { return sz_; }

 private:
  NoiseParams np_;
  uint64_t world_seed_;
  int sx_, sy_, sz_;
  std::vector<double> result_;
  std::vector<double> scratch_;
};

// The seed handed to chunk handlers, from the world seed and the chunk's minimum position.
uint64_t chunk_seed(uint64_t world_seed, Pos minp);

}  // namespace engine
