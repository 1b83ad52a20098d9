// Tree builders of the current version: trunks, noise-shaped leaves blobs, the fir's rings, the
// pine's scattered blobs and the roots of jungle trees and mangroves, written into a buffer of
// block ids. Every write is checked against the buffer's area, so a grower's buffer that holds
// only part of a tree gets that part and nothing lands anywhere else.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "engine/core/numtext.h"
#include "engine/core/random.h"
#include "mods/tolvane_mapgen/trees.h"

namespace tlm {

using engine::content_t;
using engine::Pos;
using engine::Vec3;
using engine::IndexArea;

namespace {

// A buffer's block array with its area; writes outside either are dropped. Coordinates are
// 64-bit so that a base near the edge of the map plus a height cannot wrap around.
struct Buffer {
  std::span<content_t> data;
  const IndexArea& area;
  bool usable;
  Buffer(std::span<content_t> d, const IndexArea& a)
      : data(d), area(a), usable(a.volume() > 0 && (int64_t)d.size() >= a.volume()) {}
  bool holds(int64_t x, int64_t y, int64_t z) const {
    return usable && x >= area.min.x && x <= area.max.x && y >= area.min.y && y <= area.max.y && z >= area.min.z &&
           z <= area.max.z;
  }
  content_t* at(int64_t x, int64_t y, int64_t z) {
    return holds(x, y, z) ? &data[(size_t)area.index((int)x, (int)y, (int)z)] : nullptr;
  }
  void set(int64_t x, int64_t y, int64_t z, content_t id) {
    if (content_t* n = at(x, y, z)) *n = id;
  }
};

engine::NoiseParams blob_noise(double spread_xz, double persistence, double scale = 0.4) {
  // No seed (each blob draws one) and no lacunarity of its own (the engine's default).
  return {.offset = 0.8,
          .scale = scale,
          .spread = {spread_xz, 4, spread_xz},
          .seed = 0,
          .octaves = 3,
          .persistence = persistence};
}

const engine::NoiseParams kRound = blob_noise(8, 0.5);    // plain, apple, banana, birch, ...
const engine::NoiseParams kFlat = blob_noise(8, 0.8);     // jungle and mangrove crowns
const engine::NoiseParams kFir = blob_noise(12, 0.8);
const engine::NoiseParams kPine = blob_noise(8, 1, 0.3);

double draw() { return engine::shared_random().real(); }

// The trunk: `height` nodes from the base up, replacing whatever stands there.
void trunk(Buffer& b, Pos base, int height, content_t id) {
  if (height < 1 || !b.holds(base.x, b.area.min.y, base.z)) return;
  int64_t y0 = std::max<int64_t>(base.y, b.area.min.y);
  int64_t y1 = std::min<int64_t>((int64_t)base.y + height - 1, b.area.max.y);
  if (y0 > y1) return;
  int64_t i = b.area.index(base.x, (int)y0, base.z);
  for (int64_t y = y0; y <= y1; ++y, i += b.area.ystride()) b.data[(size_t)i] = id;
}

// Fir and pine: 4 % get no top leaves, 36 % one node, 60 % two; they replace whatever is there.
void top_leaves(Buffer& b, Pos base, int height, content_t leaves) {
  double u = draw();
  int64_t top = (int64_t)base.y + height;
  if (u < 0.96) b.set(base.x, top, base.z, leaves);
  if (u < 0.60) b.set(base.x, top + 1, base.z, leaves);
}

// In each of the nine columns around the trunk, the first air node among the six from one below
// the base: the node under it may become a root, and then the air node too. Nodes outside the
// buffer, and outside the chunk's own nodes when it is generated, count as not air; a root below
// the chunk goes only where nothing but air or ignore is.
void roots_job(int bx, int by, int bz, std::span<content_t> data, IndexArea area, content_t root, content_t air,
               std::optional<ChunkBox> own) {
  Buffer b(data, area);
  const Canvas cv{data, area, air, engine::CONTENT_IGNORE, own};
  for (int64_t x = bx - 1; x <= (int64_t)bx + 1; ++x)
    for (int64_t z = bz - 1; z <= (int64_t)bz + 1; ++z)
      for (int64_t y = (int64_t)by - 1; y <= (int64_t)by + 4; ++y) {
        content_t* n = b.at(x, y, z);
        if (!n || cv.seen(x, y, z, *n) != air) continue;
        if (draw() < 0.6) {
          content_t* below = b.at(x, y - 1, z);
          if (below && (cv.owns(x, y - 1, z) || *below == air || *below == cv.ignore)) *below = root;
          if (draw() < 0.6) *n = root;
        }
        break;
      }
}

// Every blob box the builders draw is a few nodes wide; this only keeps a caller's absurd
// radius from asking for an absurd noise map.
constexpr double kMaxBlobSide = 1024;

}  // namespace

void Tlm::make_leavesblob(Vec3 c, const Canvas& canvas, content_t leaves, Vec3 a, engine::NoiseParams noise,
                          double fruit_chance, content_t fruit) {
  const std::span<content_t> data = canvas.data;
  const IndexArea& area = canvas.area;
  const content_t air = canvas.air, ignore = canvas.ignore;
  engine::Random& rnd = engine::shared_random();
  noise.seed = rnd.integer(0, 16777215);

  // Semi-axes must be positive reals: a zero or negative one would turn the box inside out.
  auto positive = [](double v) { return v > 0 && v < kMaxBlobSide; };
  if (!positive(a.x) || !positive(a.y) || !positive(a.z)) return;
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return;
  if (std::fabs(c.x) > 1e9 || std::fabs(c.y) > 1e9 || std::fabs(c.z) > 1e9) return;
  // 2.0 rounds the semi-axes up and samples its noise from the box's whole-number corner.
  const Vec3 reach = whole_blob_box ? Vec3{std::ceil(a.x), std::ceil(a.y), std::ceil(a.z)} : a;
  const Vec3 lo = c - reach, hi = c + reach;
  const int x0 = (int)std::floor(lo.x), y0 = (int)std::floor(lo.y), z0 = (int)std::floor(lo.z);
  const int x1 = (int)std::ceil(hi.x), y1 = (int)std::ceil(hi.y), z1 = (int)std::ceil(hi.z);
  const int sy = y1 - y0 + 1, sz = z1 - z0 + 1;

  // Only the part of the box inside the buffer can change; the counter into the noise values
  // still runs over the whole box.
  Buffer b(data, area);
  if (!b.usable) return;
  const int cx0 = std::max(x0, area.min.x), cx1 = std::min(x1, area.max.x);
  const int cy0 = std::max(y0, area.min.y), cy1 = std::min(y1, area.max.y);
  const int cz0 = std::max(z0, area.min.z), cz1 = std::min(z1, area.max.z);
  if (cx0 > cx1 || cy0 > cy1 || cz0 > cz1) return;

  engine::NoiseMap map(noise, world_seed(), x1 - x0 + 1, sy, sz);
  // Sampled from the unrounded low corner, in the map's own order (x fastest) ...
  const double* v = map.map_3d(whole_blob_box ? Vec3(x0, y0, z0) : lo);
  const int64_t zstride = area.zstride();
  for (int x = cx0; x <= cx1; ++x) {
    const double tx = (x - c.x) / a.x;
    const double dx2 = tx * tx;
    for (int y = cy0; y <= cy1; ++y) {
      const double ty = (y - c.y) / a.y;
      const double dxy2 = dx2 + ty * ty;
      // ... but taken in the visiting order, z fastest.
      size_t k = ((size_t)(x - x0) * sy + (size_t)(y - y0)) * sz + (size_t)(cz0 - z0);
      int64_t i = area.index(x, y, cz0);
      for (int z = cz0; z <= cz1; ++z, ++k, i += zstride) {
        const double tz = (z - c.z) / a.z;
        if (!(v[k] > std::sqrt(dxy2 + tz * tz))) continue;
        content_t& n = data[(size_t)i];
        const content_t seen = canvas.seen(x, y, z, n);
        if (seen != air && seen != ignore) continue;
        const content_t leaf = rnd.real() < fruit_chance ? fruit : leaves;
        if (n == air || n == ignore) n = leaf;
      }
    }
  }
}

namespace {

void log_tree(const Tlm& t, const char* kind, Pos base) {
  if (t.loglevel >= 3) t.say(3, std::string("Generating ") + kind + " at " + engine::pos_to_string(base) + " ...");
}

}  // namespace


namespace {

// One round crown on the highest trunk node; fruit trees hang fruit on 6 % of its nodes.
void round_tree(Tlm& t, const char* kind, Pos pos, const Canvas& cv, const TreeParts& tr, double fruit_chance = 0) {
  log_tree(t, kind, pos);
  Buffer b(cv.data, cv.area);
  trunk(b, pos, tr.height, tr.trunk);
  t.make_leavesblob(Vec3(pos.x, (double)pos.y + tr.height - 1, pos.z), cv, tr.leaves, {tr.radius, tr.radius, tr.radius},
                    kRound, fruit_chance, fruit_chance > 0 ? tr.extra : engine::CONTENT_IGNORE);
}

// Roots queued, then a flattened crown resting on the trunk.
void flat_tree(Tlm& t, const char* kind, Pos pos, const Canvas& cv, const TreeParts& tr, content_t root) {
  log_tree(t, kind, pos);
  Buffer b(cv.data, cv.area);
  trunk(b, pos, tr.height, tr.trunk);
  t.register_after_mapgen(roots_job, pos.x, pos.y, pos.z, cv.data, cv.area, root, cv.air, cv.own);
  t.make_leavesblob(Vec3(pos.x, (double)pos.y + tr.height, pos.z), cv, tr.leaves, {tr.radius, tr.radius / 2, tr.radius},
                    kFlat);
}

}  // namespace

void Tlm::make_tree(Pos pos, const Canvas& cv, const TreeParts& tr) { round_tree(*this, "tree", pos, cv, tr); }
void Tlm::make_birch_tree(Pos pos, const Canvas& cv, const TreeParts& tr) {
  round_tree(*this, "birch tree", pos, cv, tr);
}
void Tlm::make_cherry_blossom_tree(Pos pos, const Canvas& cv, const TreeParts& tr) {
  round_tree(*this, "cherry blossom tree", pos, cv, tr);
}
void Tlm::make_willow_tree(Pos pos, const Canvas& cv, const TreeParts& tr) {
  round_tree(*this, "willow tree", pos, cv, tr);
}
void Tlm::make_apple_tree(Pos pos, const Canvas& cv, const TreeParts& tr) {
  round_tree(*this, "apple tree", pos, cv, tr, 0.06);
}
void Tlm::make_banana_tree(Pos pos, const Canvas& cv, const TreeParts& tr) {
  round_tree(*this, "banana tree", pos, cv, tr, 0.06);
}
void Tlm::make_jungle_tree(Pos pos, const Canvas& cv, const TreeParts& tr) {
  flat_tree(*this, "jungle tree", pos, cv, tr, tr.trunk);
}
void Tlm::make_mangrove_tree(Pos pos, const Canvas& cv, const TreeParts& tr) {
  flat_tree(*this, "mangrove tree", pos, cv, tr, tr.extra);
}

namespace {

// Fir and pine begin alike: log line, trunk, top leaves, then the lowest height of the crown,
// by + floor((share + spread u) height). Nothing more for a trunk without height.
std::optional<int64_t> conifer(Tlm& t, const char* kind, Pos pos, const Canvas& cv, const TreeParts& tr, double share,
                               double spread) {
  log_tree(t, kind, pos);
  Buffer b(cv.data, cv.area);
  trunk(b, pos, tr.height, tr.trunk);
  top_leaves(b, pos, tr.height, tr.leaves);
  if (tr.height < 1) return std::nullopt;
  return pos.y + (int64_t)std::floor((share + spread * draw()) * tr.height);
}

// Rings from the top down to between 20 % and 50 % of the height, widening linearly downwards
// from 1.2 + step to `radius`.
void ring_crown(Tlm& t, const char* kind, Pos pos, const Canvas& cv, const TreeParts& tr) {
  auto low = conifer(t, kind, pos, cv, tr, 0.2, 0.3);
  if (!low) return;
  const int64_t top = (int64_t)pos.y + tr.height;
  const double step = (tr.radius - 1.2) / (double)(top - *low);
  for (int64_t y = top - 1; y >= *low; y -= engine::shared_random().integer(2, 3)) {
    double ring = (double)(top - y) * step + 1.2;
    t.make_leavesblob(Vec3(pos.x, (double)y, pos.z), cv, tr.leaves, {ring, 2, ring}, kFir);
  }
}

}  // namespace

void Tlm::make_fir_tree(Pos pos, const Canvas& cv, const TreeParts& tr) { ring_crown(*this, "fir tree", pos, cv, tr); }
// Version 2.0's pine: the fir's ring crown, under its own name.
void Tlm::make_ring_pine_tree(Pos pos, const Canvas& cv, const TreeParts& tr) {
  ring_crown(*this, "pine tree", pos, cv, tr);
}

// A top blob, then smaller blobs shifted sideways by less than half the radius, one or two
// nodes apart, down to between 40 % and 60 % of the height.
void Tlm::make_pine_tree(Pos pos, const Canvas& cv, const TreeParts& tr) {
  auto low = conifer(*this, "pine tree", pos, cv, tr, 0.4, 0.2);
  if (!low) return;
  engine::Random& rnd = engine::shared_random();
  const double half = tr.radius / 2;
  int64_t y = (int64_t)pos.y + tr.height - 1;
  make_leavesblob(Vec3(pos.x, (double)y, pos.z), cv, tr.leaves, {tr.radius, 1.5, tr.radius}, kPine);
  for (; y >= *low; y -= rnd.integer(1, 2)) {
    double angle = 2 * std::numbers::pi * rnd.real();
    double distance = half * rnd.real();
    make_leavesblob(Vec3(pos.x + std::cos(angle) * distance, (double)y, pos.z + std::sin(angle) * distance), cv,
                    tr.leaves, {half, 1.5, half}, kPine);
  }
}

void build_tree(Tlm& t, TreeKind kind, Pos base, const Canvas& canvas, const TreeParts& tree) {
  switch (kind) {
    case TreeKind::tree: return t.make_tree(base, canvas, tree);
    case TreeKind::apple: return t.make_apple_tree(base, canvas, tree);
    case TreeKind::banana: return t.make_banana_tree(base, canvas, tree);
    case TreeKind::birch: return t.make_birch_tree(base, canvas, tree);
    case TreeKind::cherry_blossom: return t.make_cherry_blossom_tree(base, canvas, tree);
    case TreeKind::willow: return t.make_willow_tree(base, canvas, tree);
    case TreeKind::jungle: return t.make_jungle_tree(base, canvas, tree);
    case TreeKind::mangrove: return t.make_mangrove_tree(base, canvas, tree);
    case TreeKind::fir: return t.make_fir_tree(base, canvas, tree);
    case TreeKind::pine: return t.make_pine_tree(base, canvas, tree);
    case TreeKind::ring_pine: return t.make_ring_pine_tree(base, canvas, tree);
  }
}

Reach tree_reach(int height, double radius) {
  // Round crowns reach `radius` around the top trunk node, flat ones half of it above the trunk,
  // rings and lower pine blobs at most `radius` sideways and 2 up or down; top leaves 2 above the
  // trunk; roots 1 sideways and 2 below the base. One node more on every side absorbs rounding in
  // the ring radii.
  int r = (int)std::clamp(std::ceil(radius), 0.0, kMaxBlobSide);
  int h = std::max(height, 0);
  int side = std::max(r, 1) + 1;
  return {{-side, std::min(-2, h - 1 - r) - 1, -side}, {side, h + 2 + r, side}};
}

}  // namespace tlm
