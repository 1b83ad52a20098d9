/*
 * Turns a table of plant and crater proportions into schematics, cell by cell, and saves each one
 * as an .mts file. write_schematics asks build_schematics for the full list, which runs draw once
 * per table row. Within draw the trunk goes in first and the crown fills in around it, then the
 * palm and the willow get an extra pass. The cells are written through Drawing::put, which numbers
 * block names in order of first use, so the order of the drawing steps decides the name table as
 * well as the picture.
 */
#include "mods/solvenna/shapes.h"

#include <cmath>
#include <map>

namespace solvenna {

using namespace engine;

namespace {

enum class Crown { blob, cone, disc, palm, willow, mushroom, crater };

// One row of kShapes. crown_lo and crown_hi are both inclusive, and crown_hi must stay below
// height because the willow pass reads cells up to it without a check. fruit may be null only
// where fruit_every decides its use; the mushroom, palm and crater branches place it directly.
struct Shape {
  const char* file;
  int offset;  // half the width in x and z, rounded down
  int height;
  Crown crown;
  const char* trunk;
  int trunk_height;
  const char* leaves;  // the cap of the mushroom, the rim of a crater
  int crown_lo, crown_hi, radius;
  const char* fruit;   // the pore of the mushroom, the lava of a crater
  int fruit_every;     // one leaf cell in this many carries fruit (0: none)
};

constexpr Shape kShapes[] = {
    {"redwood", 9, 30, Crown::cone, "solvenna:redwood_trunk", 26, "solvenna:redwood_leaves", 8, 29, 9, nullptr, 0},
    {"bananatree", 3, 8, Crown::blob, "solvenna:banana_trunk", 5, "solvenna:bananaleaves", 4, 7, 3, "solvenna:banana", 9},
    {"yellowtree", 4, 10, Crown::blob, "solvenna:yellow_trunk", 6, "solvenna:yellowleaves", 4, 9, 4,
     "solvenna:golden_apple", 23},
    {"frosttrees", 4, 11, Crown::cone, "solvenna:frost_tree", 8, "solvenna:frost_leaves", 3, 10, 4, nullptr, 0},
    {"mushroomone", 4, 9, Crown::mushroom, "solvenna:mushroom_trunk", 6, "solvenna:mushroom", 6, 8, 4,
     "solvenna:mushroom_pore", 0},
    {"volcanom", 3, 3, Crown::crater, nullptr, 0, "default:stone", 0, 2, 3, "default:lava_source", 0},
    {"volcanol", 5, 4, Crown::crater, nullptr, 0, "default:stone", 0, 3, 5, "default:lava_source", 0},
    {"jungletree", 6, 16, Crown::blob, "default:jungletree", 12, "default:jungleleaves", 8, 15, 6, nullptr, 0},
    {"willow", 5, 12, Crown::willow, "solvenna:willow_trunk", 8, "solvenna:willow_twig", 6, 11, 5, nullptr, 0},
    {"pinetree", 3, 14, Crown::cone, "default:pinetree", 12, "solvenna:pineleaves", 3, 13, 3, nullptr, 0},
    {"tree", 2, 7, Crown::blob, "default:tree", 4, "default:leaves", 3, 6, 2, "default:apple", 7},
    {"orangetree", 1, 5, Crown::blob, "default:tree", 3, "solvenna:orange_leaves", 2, 4, 1, "solvenna:orange", 3},
    {"acaciatree", 5, 9, Crown::disc, "solvenna:acacia_trunk", 7, "solvenna:acacia_leaves", 6, 8, 5, nullptr, 0},
    {"bigtree", 4, 12, Crown::blob, "default:tree", 8, "default:leaves", 5, 11, 4, "default:apple", 11},
    {"palmtree", 4, 9, Crown::palm, "solvenna:palm_trunk", 7, "solvenna:palmleaves", 7, 8, 4, "solvenna:coconut", 0},
    {"graytrees", 2, 7, Crown::blob, "solvenna:willow_trunk", 4, "solvenna:willow_twig", 3, 6, 2, nullptr, 0},
};

struct Drawing {
  Schematic s;
  std::map<std::string, uint16_t> index;
  void put(int x, int y, int z, const char* name) {
    if (x < 0 || y < 0 || z < 0 || x >= s.size.x || y >= s.size.y || z >= s.size.z) return;
    // The size is read before the push, so a new name is given the position it is about to take.
    auto [it, fresh] = index.emplace(name, (uint16_t)s.names.size());
    if (fresh) s.names.push_back(name);
    s.at(x, y, z) = {it->second, 255, 0};
  }
  bool empty(int x, int y, int z) const { return s.at(x, y, z).prob == 0; }
};

// Is (dx, dy, dz) inside the ellipsoid of radii r, ry, r?
bool inside(double dx, double dy, double dz, double r, double ry) {
  // The added 0.5 and 0.25 let in cells exactly on the radius and keep a zero radius from dividing
  // by zero. With r and ry at 1, (1, 0, 0) gives 1 / 1.5 and is in, while (1, 0, 1) gives 2 / 1.5
  // and is out.
  return (dx * dx + dz * dz) / (r * r + 0.5) + dy * dy / (ry * ry + 0.25) <= 1.0;
}

Schematic draw(const Shape& t) {
  const int w = 2 * t.offset + 1, c = t.offset;
  Drawing d;
  d.s = Schematic::empty({w, t.height, w}, {});
  if (t.crown == Crown::crater) {
    for (int y = 0; y < t.height; ++y)
      for (int z = 0; z < w; ++z)
        for (int x = 0; x < w; ++x) {
          const double dist = std::hypot(x - c, z - c);
          if (dist > t.radius + 0.3) continue;
          // For radius 3 the disc reaches to 3.3 and the inner part to 1.3. The cell one step from
          // the centre is inner and holds lava at y 1; the diagonal one, at 1.41, is already rim.
          const bool inner = dist <= t.radius - 1.7;
          if (y == 0) d.put(x, y, z, t.leaves);                            // the floor
          else if (!inner) d.put(x, y, z, y == t.height - 1 ? "default:obsidian" : t.leaves);  // the rim
          else if (y == 1) d.put(x, y, z, t.fruit);                         // the lava, closed in
        }
    return d.s;
  }
  const double cy = (t.crown_lo + t.crown_hi) / 2.0, ry = (t.crown_hi - t.crown_lo) / 2.0;
  int hanging = 0;  // leaf cells of the crown's lower half off the trunk's column, where fruit hangs
  auto leaf_or_fruit = [&](int x, int y, int z) {
    if (!d.empty(x, y, z)) return;
    const bool can_hang = t.fruit && t.fruit_every > 0 && y <= cy && (x != c || z != c);
    // The short-circuit keeps cells that cannot hang fruit out of the count. For the orange tree
    // the layer y = 3 offers four such cells, and the third one visited, (2, 3, 1), becomes the
    // orange.
    const bool fruit = can_hang && ++hanging % t.fruit_every == 0;
    d.put(x, y, z, fruit ? t.fruit : t.leaves);
  };
  for (int y = 0; y < t.trunk_height && y < t.height; ++y) d.put(c, y, c, t.trunk);
  for (int y = t.crown_lo; y <= t.crown_hi && y < t.height; ++y)
    for (int z = 0; z < w; ++z)
      for (int x = 0; x < w; ++x) {
        const int dx = x - c, dz = z - c;
        switch (t.crown) {
          case Crown::blob:
          case Crown::willow:
            if (inside(dx, y - cy, dz, t.radius, std::max(ry, 1.0))) leaf_or_fruit(x, y, z);
            break;
          case Crown::cone: {
            // Wide at the bottom, a point at the top, in rings a node apart.
            const double r = t.radius * (double)(t.crown_hi - y + 1) / (t.crown_hi - t.crown_lo + 1);
            // Every second layer stays bare while the ring is wider than 1. For the pine, r is
            // 0.82 at y = 11, so from there up no layer is skipped and the tip is closed. The
            // break leaves the switch, not the loops.
            if ((y - t.crown_lo) % 2 == 1 && r > 1) break;
            if (dx * dx + dz * dz <= r * r + 0.5) leaf_or_fruit(x, y, z);
            break;
          }
          case Crown::disc:
            // For the acacia (crown 6 to 8) the middle layer reaches the full radius of 5, while
            // the layers above and below shrink to the 3 by 3 cells around the centre.
            if (inside(dx, (y - cy) * 1.5, dz, t.radius, 1.5) && (y > t.crown_lo || dx * dx + dz * dz <= 4))
              leaf_or_fruit(x, y, z);
            break;
          case Crown::mushroom:
            if (y == t.crown_lo && dx * dx + dz * dz <= t.radius * t.radius)
              d.put(x, y, z, t.fruit);  // the pore under the cap
            else if (y > t.crown_lo && inside(dx, y - t.crown_lo, dz, t.radius, t.crown_hi - t.crown_lo + 0.5) &&
                     d.empty(x, y, z))
              d.put(x, y, z, t.leaves);
            break;
          case Crown::palm: {
            // Eight fronds from the crown, drooping at their ends.
            const bool arm = dx == 0 || dz == 0 || std::abs(dx) == std::abs(dz);
            const int len = std::max(std::abs(dx), std::abs(dz));
            if (!arm || len == 0 || len > t.radius) break;
            // With radius 4, lengths 1 and 2 lie at crown_hi and lengths 3 and 4 drop to crown_lo.
            const int at = len >= t.radius - 1 ? t.crown_lo : t.crown_hi;
            if (y == at) d.put(x, y, z, t.leaves);
            break;
          }
          case Crown::crater: break;
        }
      }
  if (t.crown == Crown::palm) {
    // The frond loop skips the centre column, so its leaf is set here.
    d.put(c, t.crown_hi, c, t.leaves);
    for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
      if (d.empty(c + dx, t.trunk_height - 1, c + dz)) d.put(c + dx, t.trunk_height - 1, c + dz, t.fruit);
  }
  if (t.crown == Crown::willow) {
    // Twigs hang from the crown's outer ring.
    for (int z = 0; z < w; ++z)
      for (int x = 0; x < w; ++x) {
        const int dx = x - c, dz = z - c;
        if ((dx + dz) % 2 != 0 || dx * dx + dz * dz < (t.radius - 1) * (t.radius - 1)) continue;
        int low = -1;
        for (int y = t.crown_lo; y <= t.crown_hi; ++y)
          if (!d.empty(x, y, z)) { low = y; break; }
        // low is the column's lowest crown leaf, or -1 when it has none, and then nothing hangs.
        // At dx = 4, dz = 0 the willow's crown starts at y = 7, so twigs fill 6, 5 and 4. The test
        // y > 0 keeps them out of the bottom layer.
        for (int y = low - 1; low > 0 && y >= low - 3 && y > 0; --y) d.put(x, y, z, t.leaves);
      }
  }
  return d.s;
}

}  // namespace

std::vector<std::pair<std::string, Schematic>> build_schematics() {
  std::vector<std::pair<std::string, Schematic>> out;
  for (const Shape& t : kShapes) out.emplace_back(t.file, draw(t));
  return out;
}

bool write_schematics(const std::string& dir, std::string* err) {
  // A failure stops the run, but the files saved before it stay in the folder.
  for (const auto& [name, s] : build_schematics())
    if (!save_schematic(dir + "/" + name + ".mts", s, err)) return false;
  return true;
}

}  // namespace solvenna
