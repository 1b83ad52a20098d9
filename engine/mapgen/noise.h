#pragma once
// Noise: lattice value noise summed over octaves.
//
//   value(p) = offset + scale * sum_{k < octaves} persistence^k * base_k((p / spread) * lacunarity^k)
//
// with |base_k| <= 1, so values stay within offset +- scale * sum persistence^k. base_k is the
// value noise of octave k: a value in [-1, 1) at every whole-numbered lattice point, drawn by
// hashing the point with the octave's seed (from the set's seed, the world seed and k), and
// interpolated between lattice points one axis at a time: z first, then y, then x (2D: z, then
// x). lacunarity^k is formed by repeated multiplication from 1, and a spread that is not above 0
// counts as 1.
//
// Flags: "eased" (and "defaults", which stands for it) smooths the interpolation with the quintic
// curve 6t^5 - 15t^4 + 10t^3; a set with neither interpolates linearly. "absvalue" takes |base_k|
// per octave.
//
// A value depends only on the world position, the set and the world seed: a map and a single value
// at the same point agree to the last bit, wherever the map starts (real-valued origins included),
// because both evaluate the same expression in the same order. The four-number single noise at
// p / spread equals a map of the set with lacunarity 2 and no other flag than "defaults" at p, for
// the same reason. Scale 0 gives exactly the offset.
#include <cstdint>
#include <memory>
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

// sum_{k < octaves} |persistence|^k: values stay within offset +- |scale| times this.
double noise_amplitude(const NoiseParams& np);

// Noise maps: flat arrays, x fastest, then y, then z (2D maps: x fastest, then z).
// Each octave's lattice is evaluated once per map and interpolated one axis at a time over
// lattice columns, which is what makes a map much cheaper than single values per point.
class NoiseMap {
 public:
  // A 2D map covers sx columns in x by sz rows in z (or by sy rows when sz is 1).
  NoiseMap(const NoiseParams& np, uint64_t world_seed, int sx, int sy, int sz);
  ~NoiseMap();
  NoiseMap(NoiseMap&&) noexcept;
  NoiseMap& operator=(NoiseMap&&) noexcept;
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
  struct Octaves;
  bool map_3d_by_rows(Vec3 origin);
  std::vector<double> result_;
  std::vector<double> scratch_;
  std::unique_ptr<Octaves> octaves_;
};

// The seed handed to chunk handlers, from the world seed and the chunk's minimum position.
uint64_t chunk_seed(uint64_t world_seed, Pos minp);

}  // namespace engine
