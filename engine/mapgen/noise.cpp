// Value noise. Maps and single values share every arithmetic step (axis coordinate, easing,
// lattice hash, the z-y-x interpolation order, octave accumulation), so they agree to the bit.
// Contraction into fused multiply-adds would let the two paths round differently; keep it off.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#elif defined(__clang__)
#pragma clang fp contract(off)
#endif

#include "engine/mapgen/noise.h"

#include "engine/core/wide.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr uint64_t kMulX = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMulY = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kMulZ = 0x165667B19E3779F9ull;
constexpr int kMaxOctaves = 64;

inline uint64_t mix64(uint64_t h) {
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return h;
}

uint64_t octave_seed(uint64_t world_seed, int64_t set_seed, int octave, int dims) {
  uint64_t h = mix64(world_seed + 0x632BE59BD9B4E019ull);
  h = mix64(h ^ ((uint64_t)set_seed + 0x8CB92BA72F3D8DD7ull));
  return mix64(h + (uint64_t)(octave * 2 + (dims == 2 ? 1 : 0)) * kMulX);
}

// The value at a lattice point, in [-1, 1): 53 hashed bits scaled exactly.
inline double lattice(uint64_t s, int64_t x, int64_t y, int64_t z) {
  uint64_t h = s ^ ((uint64_t)x * kMulX) ^ ((uint64_t)y * kMulY) ^ ((uint64_t)z * kMulZ);
  h = mix64(h);
  return (double)(h >> 11) * (1.0 / 4503599627370496.0) - 1.0;
}

inline double lerp(double a, double b, double t) { return a + t * (b - a); }

inline double ease(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

struct Axis {
  int64_t cell;
  double t;
};

// Lattice cell and weight of a coordinate along one axis for one octave.
inline Axis axis(double p, double spread, double lacpow, bool eased) {
  double c = (p / spread) * lacpow;
  if (!std::isfinite(c)) return {0, 0.0};
  double f = std::floor(c);
  double t = c - f;
  if (eased) t = ease(t);
  return {(int64_t)f, t};
}

struct Shape {
  double sx, sy, sz;  // spreads, sanitized
  bool eased, absvalue;
  int octaves;
};

Shape shape_of(const NoiseParams& np) {
  auto sane = [](double s) { return s > 0 && std::isfinite(s) ? s : 1.0; };
  return {sane(np.spread.x), sane(np.spread.y), sane(np.spread.z),
          (np.flags & (NOISE_FLAG_EASED | NOISE_FLAG_DEFAULTS)) != 0, (np.flags & NOISE_FLAG_ABSVALUE) != 0,
          std::clamp(np.octaves, 0, kMaxOctaves)};
}

inline double octave_2d(uint64_t s, Axis ax, Axis az) {
  int64_t x0 = ax.cell, z0 = az.cell;
  double a0 = lerp(lattice(s, x0, 0, z0), lattice(s, x0, 0, z0 + 1), az.t);
  double a1 = lerp(lattice(s, x0 + 1, 0, z0), lattice(s, x0 + 1, 0, z0 + 1), az.t);
  return lerp(a0, a1, ax.t);
}

inline double octave_3d(uint64_t s, Axis ax, Axis ay, Axis az) {
  int64_t x0 = ax.cell, y0 = ay.cell, z0 = az.cell;
  double a00 = lerp(lattice(s, x0, y0, z0), lattice(s, x0, y0, z0 + 1), az.t);
  double a01 = lerp(lattice(s, x0 + 1, y0, z0), lattice(s, x0 + 1, y0, z0 + 1), az.t);
  double a10 = lerp(lattice(s, x0, y0 + 1, z0), lattice(s, x0, y0 + 1, z0 + 1), az.t);
  double a11 = lerp(lattice(s, x0 + 1, y0 + 1, z0), lattice(s, x0 + 1, y0 + 1, z0 + 1), az.t);
  double b0 = lerp(a00, a10, ay.t);
  double b1 = lerp(a01, a11, ay.t);
  return lerp(b0, b1, ax.t);
}

// One axis of a map for one octave: the cell and weight of every point, relative to the first
// cell, and the runs of points that share a cell.
struct AxisPlan {
  std::vector<int64_t> rel;  // cell of point i minus first cell
  std::vector<double> w;     // weight of point i
  std::vector<int> run_at;   // run_at[j] .. run_at[j + 1]: the points in cell j
  int64_t first = 0;
  int64_t cells = 0;         // lattice points needed: last cell - first cell + 2

  void build(double origin, int n, double spread, double lacpow, bool eased) {
    rel.resize((size_t)n);
    w.resize((size_t)n);
    int64_t last = 0;
    for (int i = 0; i < n; ++i) {
      Axis a = axis(origin + (double)i, spread, lacpow, eased);
      if (i == 0) first = a.cell;
      last = a.cell;
      rel[(size_t)i] = a.cell - first;
      w[(size_t)i] = a.t;
    }
    cells = last - first + 2;
  }
  // Only for lattices small enough to be evaluated whole.
  void build_runs() {
    int n = (int)rel.size();
    run_at.assign((size_t)cells, n);
    for (int i = n - 1; i >= 0; --i) run_at[(size_t)rel[(size_t)i]] = i;
    // cells without points start where the next cell starts
    for (int64_t j = cells - 2; j >= 0; --j) run_at[(size_t)j] = std::min(run_at[(size_t)j], run_at[(size_t)j + 1]);
  }
  Axis at(int i) const { return {first + rel[(size_t)i], w[(size_t)i]}; }
};

// A map row from the row of lattice values (one per lattice column): out[x] += amp * base. In the
// octave-inner map the first octave starts the sum (0 + amp * base, as the single values do) and
// the last one also applies offset and scale, so that the map needs neither a zeroing nor a final
// pass and its values stay bit for bit those of the single values.
enum RowStep : int { kMiddle = 0, kFirst = 1, kLast = 2 };
template <bool Abs, int Step>
inline void row_step(double* out, const double* row, const AxisPlan& px, double amp, double offset, double scale) {
  const double* w = px.w.data();
  for (int64_t j = 0; j + 1 < px.cells; ++j) {
    int b = px.run_at[(size_t)j], e = px.run_at[(size_t)j + 1];
    if (b >= e) continue;
    double a = row[j], d = row[j + 1] - a;
    for (int x = b; x < e; ++x) {
      double v = a + w[x] * d;
      if constexpr (Abs) v = std::fabs(v);
      double sum = ((Step & kFirst) ? 0.0 : out[x]) + amp * v;
      out[x] = (Step & kLast) ? offset + scale * sum : sum;
    }
  }
}

template <bool Abs>
inline void row_step(int step, double* out, const double* row, const AxisPlan& px, double amp, double offset,
                     double scale) {
  switch (step) {
    case kFirst: row_step<Abs, kFirst>(out, row, px, amp, offset, scale); break;
    case kLast: row_step<Abs, kLast>(out, row, px, amp, offset, scale); break;
    case kFirst | kLast: row_step<Abs, kFirst | kLast>(out, row, px, amp, offset, scale); break;
    default: row_step<Abs, kMiddle>(out, row, px, amp, offset, scale); break;
  }
}

// One map row of an octave: the lattice rows r0 and r1 interpolated by t into `row`, then along x
// into the map row `out`, weighted by the octave's amplitude.
inline void add_interpolated_row(double* out, const double* r0, const double* r1, double t, int nx, double* row,
                                 const AxisPlan& px, double amp, bool absvalue) {
  for (int lx = 0; lx < nx; ++lx) row[lx] = lerp(r0[lx], r1[lx], t);
  if (absvalue) row_step<true, kMiddle>(out, row, px, amp, 0, 1);
  else row_step<false, kMiddle>(out, row, px, amp, 0, 1);
}

// Maps whose lattice would hold many more points than the map itself (tiny spreads, high
// octaves) evaluate those octaves point by point, with the same functions.
inline bool lattice_too_big(double lattice_points, double map_points) {
  return lattice_points > 4 * map_points + 64;
}

}  // namespace

double noise_amplitude(const NoiseParams& np) {
  double sum = 0, amp = 1;
  int oct = std::clamp(np.octaves, 0, kMaxOctaves);
  for (int k = 0; k < oct; ++k) {
    sum += std::fabs(amp);
    amp *= np.persistence;
  }
  return sum;
}

double noise_2d(const NoiseParams& np, double x, double z, uint64_t world_seed) {
  Shape sh = shape_of(np);
  double sum = 0, amp = 1, lacpow = 1;
  for (int k = 0; k < sh.octaves; ++k) {
    uint64_t s = octave_seed(world_seed, np.seed, k, 2);
    double v = octave_2d(s, axis(x, sh.sx, lacpow, sh.eased), axis(z, sh.sy, lacpow, sh.eased));
    if (sh.absvalue) v = std::fabs(v);
    sum += amp * v;
    amp *= np.persistence;
    lacpow *= np.lacunarity;
  }
  return np.offset + np.scale * sum;
}

double noise_3d(const NoiseParams& np, Vec3 p, uint64_t world_seed) {
  Shape sh = shape_of(np);
  double sum = 0, amp = 1, lacpow = 1;
  for (int k = 0; k < sh.octaves; ++k) {
    uint64_t s = octave_seed(world_seed, np.seed, k, 3);
    double v = octave_3d(s, axis(p.x, sh.sx, lacpow, sh.eased), axis(p.y, sh.sy, lacpow, sh.eased),
                         axis(p.z, sh.sz, lacpow, sh.eased));
    if (sh.absvalue) v = std::fabs(v);
    sum += amp * v;
    amp *= np.persistence;
    lacpow *= np.lacunarity;
  }
  return np.offset + np.scale * sum;
}

static NoiseParams four_number(int64_t seed, int octaves, double persistence) {
  NoiseParams np;
  np.offset = 0;
  np.scale = 1;
  np.spread = {1, 1, 1};
  np.seed = seed;
  np.octaves = octaves;
  np.persistence = persistence;
  np.lacunarity = 2.0;
  np.flags = NOISE_FLAG_DEFAULTS;
  return np;
}

double noise_single_2d(int64_t seed, int octaves, double persistence, double x, double z, uint64_t world_seed) {
  return noise_2d(four_number(seed, octaves, persistence), x, z, world_seed);
}

double noise_single_3d(int64_t seed, int octaves, double persistence, Vec3 p, uint64_t world_seed) {
  return noise_3d(four_number(seed, octaves, persistence), p, world_seed);
}

namespace {
struct Plans {
  AxisPlan x, y, z;
};
}  // namespace

// Per octave: its axis plans, seed and amplitude, and where its lattice and its plane
// interpolated to the current z lie in the scratch array.
struct NoiseMap::Octaves {
  struct Octave {
    Plans pl;
    double amp = 1;
    size_t lat = 0, zplane = 0;
    int nx = 0, ny = 0, nz = 0;
  };
  std::vector<Octave> list;
};

NoiseMap::NoiseMap(const NoiseParams& np, uint64_t world_seed, int sx, int sy, int sz)
    : np_(np), world_seed_(world_seed), sx_(std::max(sx, 0)), sy_(std::max(sy, 0)), sz_(std::max(sz, 0)) {}
NoiseMap::~NoiseMap() = default;
NoiseMap::NoiseMap(NoiseMap&&) noexcept = default;
NoiseMap& NoiseMap::operator=(NoiseMap&&) noexcept = default;

// Every octave applied to a map row while the row is in cache. False (nothing done) when an
// octave's lattice is too big to be evaluated whole; map_3d then goes octave by octave.
QUARNISH_WIDE_LANES bool NoiseMap::map_3d_by_rows(Vec3 o) {
  const Shape sh = shape_of(np_);
  if (sh.octaves < 1) return false;
  if (!octaves_) octaves_ = std::make_unique<Octaves>();
  auto& list = octaves_->list;
  list.resize((size_t)sh.octaves);
  const size_t n = (size_t)sx_ * (size_t)sy_ * (size_t)sz_;
  double amp = 1, lacpow = 1;
  size_t used = 0;
  int widest = 0;
  for (int k = 0; k < sh.octaves; ++k) {
    auto& oc = list[(size_t)k];
    oc.pl.x.build(o.x, sx_, sh.sx, lacpow, sh.eased);
    oc.pl.y.build(o.y, sy_, sh.sy, lacpow, sh.eased);
    oc.pl.z.build(o.z, sz_, sh.sz, lacpow, sh.eased);
    if (lattice_too_big((double)oc.pl.x.cells * (double)oc.pl.y.cells * (double)oc.pl.z.cells, (double)n))
      return false;
    oc.nx = (int)oc.pl.x.cells;
    oc.ny = (int)oc.pl.y.cells;
    oc.nz = (int)oc.pl.z.cells;
    oc.pl.x.build_runs();
    oc.amp = amp;
    const size_t plane = (size_t)oc.nx * oc.ny;
    oc.lat = used;
    oc.zplane = used + plane * oc.nz;
    used = oc.zplane + plane;
    widest = std::max(widest, oc.nx);
    amp *= np_.persistence;
    lacpow *= np_.lacunarity;
  }
  scratch_.resize(used + (size_t)widest);
  result_.resize(n);
  double* row = scratch_.data() + used;
  for (int k = 0; k < sh.octaves; ++k) {
    auto& oc = list[(size_t)k];
    const uint64_t s = octave_seed(world_seed_, np_.seed, k, 3);
    const size_t plane = (size_t)oc.nx * oc.ny;
    for (int lz = 0; lz < oc.nz; ++lz)
      for (int ly = 0; ly < oc.ny; ++ly) {
        double* dst = scratch_.data() + oc.lat + (size_t)lz * plane + (size_t)ly * oc.nx;
        for (int lx = 0; lx < oc.nx; ++lx)
          dst[lx] = lattice(s, oc.pl.x.first + lx, oc.pl.y.first + ly, oc.pl.z.first + lz);
      }
  }
  for (int z = 0; z < sz_; ++z) {
    for (auto& oc : list) {
      const size_t plane = (size_t)oc.nx * oc.ny;
      const double* p0 = scratch_.data() + oc.lat + (size_t)oc.pl.z.rel[(size_t)z] * plane;
      const double* p1 = p0 + plane;
      const double tz = oc.pl.z.w[(size_t)z];
      double* zp = scratch_.data() + oc.zplane;
      for (size_t i = 0; i < plane; ++i) zp[i] = lerp(p0[i], p1[i], tz);
    }
    for (int y = 0; y < sy_; ++y) {
      double* out = result_.data() + ((size_t)z * sy_ + y) * sx_;
      for (int k = 0; k < sh.octaves; ++k) {
        auto& oc = list[(size_t)k];
        const double* r0 = scratch_.data() + oc.zplane + (size_t)oc.pl.y.rel[(size_t)y] * oc.nx;
        const double* r1 = r0 + oc.nx;
        const double ty = oc.pl.y.w[(size_t)y];
        for (int lx = 0; lx < oc.nx; ++lx) row[lx] = lerp(r0[lx], r1[lx], ty);
        const int step = (k == 0 ? kFirst : 0) | (k + 1 == sh.octaves ? kLast : 0);
        if (sh.absvalue) row_step<true>(step, out, row, oc.pl.x, oc.amp, np_.offset, np_.scale);
        else row_step<false>(step, out, row, oc.pl.x, oc.amp, np_.offset, np_.scale);
      }
    }
  }
  return true;
}

QUARNISH_WIDE_LANES const double* NoiseMap::map_2d(double ox, double oz) {
  int rows = (sz_ == 1 && sy_ > 1) ? sy_ : sz_;
  size_t n = (size_t)sx_ * (size_t)rows;
  result_.assign(n, 0.0);
  if (n == 0) return result_.data();
  Shape sh = shape_of(np_);
  Plans pl;
  double amp = 1, lacpow = 1;
  for (int k = 0; k < sh.octaves; ++k) {
    uint64_t s = octave_seed(world_seed_, np_.seed, k, 2);
    pl.x.build(ox, sx_, sh.sx, lacpow, sh.eased);
    pl.z.build(oz, rows, sh.sy, lacpow, sh.eased);
    if (lattice_too_big((double)pl.x.cells * (double)pl.z.cells, (double)n)) {
      for (int z = 0; z < rows; ++z)
        for (int x = 0; x < sx_; ++x) {
          double v = octave_2d(s, pl.x.at(x), pl.z.at(z));
          if (sh.absvalue) v = std::fabs(v);
          result_[(size_t)z * sx_ + x] += amp * v;
        }
    } else {
      int nx = (int)pl.x.cells, nz = (int)pl.z.cells;
      pl.x.build_runs();
      scratch_.resize((size_t)nx * nz + nx);
      double* lat = scratch_.data();
      double* row = lat + (size_t)nx * nz;
      for (int lz = 0; lz < nz; ++lz)
        for (int lx = 0; lx < nx; ++lx) lat[(size_t)lz * nx + lx] = lattice(s, pl.x.first + lx, 0, pl.z.first + lz);
      for (int z = 0; z < rows; ++z) {
        const double* r0 = lat + (size_t)pl.z.rel[(size_t)z] * nx;
        const double* r1 = r0 + nx;
        add_interpolated_row(result_.data() + (size_t)z * sx_, r0, r1, pl.z.w[(size_t)z], nx, row, pl.x, amp,
                             sh.absvalue);
      }
    }
    amp *= np_.persistence;
    lacpow *= np_.lacunarity;
  }
  for (double& v : result_) v = np_.offset + np_.scale * v;
  return result_.data();
}

const double* NoiseMap::map_3d(Vec3 o) {
  size_t n = (size_t)sx_ * (size_t)sy_ * (size_t)sz_;
  if (n == 0) {
    result_.clear();
    return result_.data();
  }
  Shape sh = shape_of(np_);
  if (map_3d_by_rows(o)) return result_.data();
  result_.assign(n, 0.0);
  Plans pl;
  double amp = 1, lacpow = 1;
  for (int k = 0; k < sh.octaves; ++k) {
    uint64_t s = octave_seed(world_seed_, np_.seed, k, 3);
    pl.x.build(o.x, sx_, sh.sx, lacpow, sh.eased);
    pl.y.build(o.y, sy_, sh.sy, lacpow, sh.eased);
    pl.z.build(o.z, sz_, sh.sz, lacpow, sh.eased);
    if (lattice_too_big((double)pl.x.cells * (double)pl.y.cells * (double)pl.z.cells, (double)n)) {
      size_t i = 0;
      for (int z = 0; z < sz_; ++z) {
        Axis az = pl.z.at(z);
        for (int y = 0; y < sy_; ++y) {
          Axis ay = pl.y.at(y);
          for (int x = 0; x < sx_; ++x, ++i) {
            double v = octave_3d(s, pl.x.at(x), ay, az);
            if (sh.absvalue) v = std::fabs(v);
            result_[i] += amp * v;
          }
        }
      }
    } else {
      int nx = (int)pl.x.cells, ny = (int)pl.y.cells, nz = (int)pl.z.cells;
      pl.x.build_runs();
      size_t plane = (size_t)nx * ny;
      scratch_.resize(plane * nz + plane + nx);
      double* lat = scratch_.data();
      double* zplane = lat + plane * nz;  // lattice interpolated to the current z
      double* row = zplane + plane;       // ... and to the current y
      for (int lz = 0; lz < nz; ++lz)
        for (int ly = 0; ly < ny; ++ly) {
          double* dst = lat + (size_t)lz * plane + (size_t)ly * nx;
          for (int lx = 0; lx < nx; ++lx) dst[lx] = lattice(s, pl.x.first + lx, pl.y.first + ly, pl.z.first + lz);
        }
      for (int z = 0; z < sz_; ++z) {
        const double* p0 = lat + (size_t)pl.z.rel[(size_t)z] * plane;
        const double* p1 = p0 + plane;
        double tz = pl.z.w[(size_t)z];
        for (size_t i = 0; i < plane; ++i) zplane[i] = lerp(p0[i], p1[i], tz);
        for (int y = 0; y < sy_; ++y) {
          const double* r0 = zplane + (size_t)pl.y.rel[(size_t)y] * nx;
          const double* r1 = r0 + nx;
          add_interpolated_row(result_.data() + ((size_t)z * sy_ + y) * sx_, r0, r1, pl.y.w[(size_t)y], nx, row,
                               pl.x, amp, sh.absvalue);
        }
      }
    }
    amp *= np_.persistence;
    lacpow *= np_.lacunarity;
  }
  for (double& v : result_) v = np_.offset + np_.scale * v;
  return result_.data();
}

uint64_t chunk_seed(uint64_t world_seed, Pos minp) {
  uint64_t h = mix64(world_seed ^ 0x2545F4914F6CDD1Dull);
  h = mix64(h ^ ((uint64_t)(int64_t)minp.x * kMulX));
  h = mix64(h ^ ((uint64_t)(int64_t)minp.y * kMulY));
  h = mix64(h ^ ((uint64_t)(int64_t)minp.z * kMulZ));
  return h;
}

}  // namespace engine
