/*
 * Places a list of ores into a voxel buffer. The entry point clips the requested box to the
 * buffer, skips repeated records, and builds one short-lived placer per remaining ore with its own
 * generator, height range and table of host blocks. The placer then scatters cubes, grows balls or
 * lays a noise-shaped layer, and every write goes through one host test against the buffer as it
 * stands. Ores placed earlier have therefore already replaced their hosts when a later ore is
 * tested, so list order affects the result.
 */
#include "engine/mapgen/ores.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"

namespace engine {

namespace {

constexpr int kMaxClusterSize = 32;

// Mixes the chunk seed with the ore's number so that neighbouring numbers start unrelated
// generators. The number is raised by one so that ore 0 also moves away from the plain chunk seed.
uint64_t ore_seed(uint64_t seed, size_t index) {
  uint64_t h = seed + 0x9E3779B97F4A7C15ull * (uint64_t)(index + 1);
  h ^= h >> 31;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

// Both corners are inclusive, hence the + 1 on each side. The first factor is widened so that the
// whole product is formed in 64 bits.
struct OreBox {
  Pos lo, hi;
  int64_t volume() const { return (int64_t)(hi.x - lo.x + 1) * (hi.y - lo.y + 1) * (hi.z - lo.z + 1); }
};

// Holds references to the definition, buffer and host table, so it must not outlive the call that
// made it. The generator belongs to this one ore: the number of draws it makes cannot shift
// another ore's.
class OrePlacer {
 public:
  OrePlacer(const OreDef& def, VoxelBuffer& vm, OreBox box, content_t ore, const std::vector<uint8_t>& host,
            uint64_t seed, uint64_t world_seed)
      : def_(def), vm_(vm), box_(box), ore_(ore, 0, (uint8_t)def.ore_param2), host_(host), rng_(seed),
        world_seed_(world_seed) {}

  void run() {
    switch (def_.type) {
      case OreDef::Type::scatter:
      case OreDef::Type::vein: scatter(); break;
      case OreDef::Type::blob: blob(); break;
      case OreDef::Type::sheet:
      case OreDef::Type::puff:
      case OreDef::Type::stratum: sheet(); break;
    }
  }

 private:
  void put(int x, int y, int z) {
    size_t i = (size_t)vm_.area().index(x, y, z);
    content_t c = vm_.data[i];
    // The size test comes first because the buffer may hold an id beyond the registry's count,
    // which would index past the table.
    if (c < host_.size() && host_[c]) {
      vm_.data[i] = ore_.content;
      vm_.param2[i] = ore_.param2;
    }
  }
  bool inside(int x, int y, int z) const {
    return x >= box_.lo.x && x <= box_.hi.x && y >= box_.lo.y && y <= box_.hi.y && z >= box_.lo.z && z <= box_.hi.z;
  }
  int clusters() {
    int64_t scarcity = std::max(1, def_.clust_scarcity);
    int64_t v = box_.volume();
    int64_t n = v / scarcity;
    // Volume 1000 with scarcity 300 gives 3 clusters and a remainder of 100, so a fourth comes
    // with chance 100/300. The draw is made even when the remainder is 0.
    if (rng_.next_real() * (double)scarcity < (double)(v % scarcity)) ++n;
    return (int)n;
  }
  // A cluster's cube; a size beyond a chunk's worth is a mistake that would only cost time.
  int cluster_size() const { return std::clamp(def_.clust_size, 1, kMaxClusterSize); }
  // For lo 0, hi 15 and size 4 the corner falls in 0..12, so the cube ends at 15 at the latest. A
  // box narrower than the cube leaves only lo, and the overhang is cut by inside().
  int corner(int lo, int hi, int size) { return (int)rng_.next(lo, std::max(lo, hi - size + 1)); }

  void scatter() {
    int size = cluster_size();
    int64_t cells = (int64_t)size * size * size;
    int n = clusters();
    for (int c = 0; c < n; ++c) {
      int x0 = corner(box_.lo.x, box_.hi.x, size), y0 = corner(box_.lo.y, box_.hi.y, size),
          z0 = corner(box_.lo.z, box_.hi.z, size);
      for (int dz = 0; dz < size; ++dz)
        for (int dy = 0; dy < size; ++dy)
          for (int dx = 0; dx < size; ++dx) {
            // With size 3 and clust_num_ores 8, draws 0..7 out of 0..26 pass, a chance of 8/27.
            // The draw precedes the inside() test, so cells outside the box use up a number too.
            if (rng_.next(0, cells - 1) >= def_.clust_num_ores) continue;
            if (inside(x0 + dx, y0 + dy, z0 + dz)) put(x0 + dx, y0 + dy, z0 + dz);
          }
    }
  }

  void blob() {
    int size = cluster_size();
    double r = size / 2.0;
    std::unique_ptr<NoiseMap> noise;
    if (def_.noise_params) noise = std::make_unique<NoiseMap>(*def_.noise_params, world_seed_, size, size, size);
    int n = clusters();
    for (int c = 0; c < n; ++c) {
      int cx = (int)rng_.next(box_.lo.x, box_.hi.x), cy = (int)rng_.next(box_.lo.y, box_.hi.y),
          cz = (int)rng_.next(box_.lo.z, box_.hi.z);
      int x0 = cx - size / 2, y0 = cy - size / 2, z0 = cz - size / 2;
      // The pointer refers to the map's own result array, which the next cluster refills. The
      // noise is sampled at world positions, so its pattern does not move with the cluster's
      // centre.
      const double* nv = noise ? noise->map_3d({(double)x0, (double)y0, (double)z0}) : nullptr;
      for (int dz = 0; dz < size; ++dz)
        for (int dy = 0; dy < size; ++dy)
          for (int dx = 0; dx < size; ++dx) {
            int x = x0 + dx, y = y0 + dy, z = z0 + dz;
            if (!inside(x, y, z)) continue;
            double ex = (x - cx) / r, ey = (y - cy) / r, ez = (z - cz) / r;
            double v = nv ? nv[((size_t)dz * size + dy) * size + dx] : 0.5;
            // With size 5, r is 2.5: at noise 0.5 and threshold 0 the cell at offset (1, 1, 1)
            // passes, as 3 * 0.16 = 0.48, while (2, 0, 0) fails with 0.64.
            if (v - (ex * ex + ey * ey + ez * ez) > def_.noise_threshold) put(x, y, z);
          }
    }
  }

  void sheet() {
    int sx = box_.hi.x - box_.lo.x + 1, sz = box_.hi.z - box_.lo.z + 1;
    int height = box_.hi.y - box_.lo.y + 1;
    int thick = std::max(1, def_.clust_size);
    // These defaults stand in for missing noise: 1 is compared with the threshold, and 0 becomes u
    // = 0.5, the middle of the box.
    std::vector<double> nv((size_t)sx * sz, 1.0), mv((size_t)sx * sz, 0.0);
    if (def_.noise_params) {
      NoiseMap n(*def_.noise_params, world_seed_, sx, 1, sz);
      const double* a = n.map_2d(box_.lo.x, box_.lo.z);
      std::copy(a, a + nv.size(), nv.begin());
      NoiseParams mp = *def_.noise_params;
      // The addition is done unsigned so that the largest seed wraps instead of overflowing a
      // signed number.
      mp.seed = (int64_t)((uint64_t)mp.seed + 1);
      mp.offset = 0;
      double amp = noise_amplitude(mp);
      // Three octaves at persistence 0.6 sum to 1.96, so a scale of 1/1.96 keeps the values within
      // -1..1. A sum of 0 gives scale 0, and the layer stays at mid-height.
      mp.scale = amp > 0 ? 1.0 / amp : 0;
      NoiseMap m(mp, world_seed_, sx, 1, sz);
      const double* b = m.map_2d(box_.lo.x, box_.lo.z);
      std::copy(b, b + mv.size(), mv.begin());
    }
    for (int z = 0; z < sz; ++z)
      for (int x = 0; x < sx; ++x) {
        size_t i = (size_t)z * sx + x;
        // Written as a negated comparison so that a NaN noise value skips the column.
        if (!(nv[i] > def_.noise_threshold)) continue;
        double u = (mv[i] + 1) / 2;
        if (!(u > 0)) u = 0;  // NaN from odd noise values too
        if (u > 1) u = 1;
        // At u = 1 the floor equals height, one above the box, hence the cap at height - 1.
        int mid = box_.lo.y + std::min(height - 1, (int)std::floor(height * u));
        // A thickness of 4 covers mid - 2 to mid + 1, and 3 covers mid - 1 to mid + 1. Clipping to
        // the box makes the layer thinner near its edges rather than shifting it.
        int y0 = std::max(box_.lo.y, mid - thick / 2), y1 = std::min(box_.hi.y, mid - thick / 2 + thick - 1);
        for (int y = y0; y <= y1; ++y) put(box_.lo.x + x, y, box_.lo.z + z);
      }
  }

  const OreDef& def_;
  VoxelBuffer& vm_;
  OreBox box_;
  Node ore_;
  const std::vector<uint8_t>& host_;
  PcgRandom rng_;
  uint64_t world_seed_;
};

// random_factor and biomes count here although the placer reads neither: records that differ only
// there are both placed, each with its own draws.
bool same_ore(const OreDef& a, const OreDef& b) {
  return a.type == b.type && a.ore == b.ore && a.ore_param2 == b.ore_param2 && a.wherein == b.wherein &&
         a.clust_scarcity == b.clust_scarcity && a.clust_num_ores == b.clust_num_ores &&
         a.clust_size == b.clust_size && a.y_min == b.y_min && a.y_max == b.y_max &&
         a.noise_threshold == b.noise_threshold && a.noise_params == b.noise_params &&
         a.random_factor == b.random_factor && a.biomes == b.biomes;
}

}  // namespace

// A list A, B, A, A gives -1, -1, 0, 0: the search stops at the first match, so repeats point at
// the first record and not at each other.
std::vector<int> ore_duplicates(const std::vector<OreDef>& ores) {
  std::vector<int> dup(ores.size(), -1);
  for (size_t i = 1; i < ores.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (same_ore(ores[i], ores[j])) {
        dup[i] = (int)j;
        break;
      }
  return dup;
}

void place_ore_list(const std::vector<OreDef>& ores, const Registry& reg, VoxelBuffer& vm, Pos minp, Pos maxp,
                    uint64_t seed, uint64_t world_seed) {
  const IndexArea& a = vm.area();
  // The corners may come in either order. An empty overlap with the buffer ends the call below.
  Pos lo{std::max(std::min(minp.x, maxp.x), a.min.x), std::max(std::min(minp.y, maxp.y), a.min.y),
         std::max(std::min(minp.z, maxp.z), a.min.z)};
  Pos hi{std::min(std::max(minp.x, maxp.x), a.max.x), std::min(std::max(minp.y, maxp.y), a.max.y),
         std::min(std::max(minp.z, maxp.z), a.max.z)};
  if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return;
  std::vector<uint8_t> host(reg.content_count(), 0);
  const std::vector<int> dup = ore_duplicates(ores);
  size_t distinct = 0;
  for (size_t i = 0; i < ores.size(); ++i) {
    if (dup[i] >= 0) continue;
    // The number is taken before the checks for an unknown ore, height range and hosts, so an ore
    // skipped by them still uses one up and the seeds of later ores do not depend on it. In A, A,
    // B, ore B gets number 1, as it would in A, B.
    const size_t index = distinct++;
    const OreDef& def = ores[i];
    auto ore = reg.content_id(def.ore);
    if (!ore) continue;
    OreBox box{{lo.x, std::max(lo.y, def.y_min), lo.z}, {hi.x, std::min(hi.y, def.y_max), hi.z}};
    if (box.lo.y > box.hi.y) continue;
    // The table is shared by all ores of the call, so the previous ore's hosts must be cleared
    // first.
    std::fill(host.begin(), host.end(), 0);
    bool any = false;
    for (const auto& w : def.wherein)
      if (auto id = reg.content_id(w)) host[*id] = any = true;
    if (!any) continue;
    OrePlacer(def, vm, box, *ore, host, ore_seed(seed, index), world_seed).run();
  }
}

}  // namespace engine
