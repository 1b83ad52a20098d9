// The surface pass: the climate band with its caps, plants, papyrus, cacti, river water and
// temporary saplings, and the placers it uses.
#include <algorithm>
#include <cmath>

#include "mods/rusketh/rusketh.h"

namespace rusketh {

using engine::content_t;

namespace {

// Columns this hot are volcano cores: |V| above 0.89.
constexpr double kHotColumn = 0.5 * (1 - VOLCSIZEB) * (1 - VOLCSIZEB);

// The result refers into ids and may be empty for an unregistered name; Canvas::put then writes
// nothing.
const std::optional<content_t>& filler(const Ids& ids, int cls, double n_temp, double p) {
  switch (cls) {
    case 1: return n_temp > 0 ? ids.clay : ids.sand;
    case 2: return n_temp < 0.4 - 0.08 * p ? ids.gravel : ids.sand;
    case 3: return ids.ice;
    case 4: case 6: case 7: return ids.gravel;
    case 11: return ids.desert_sand;
    default: return ids.dirt;  // 5, 8, 9, 10, 12
  }
}

const std::optional<content_t>& top(const Ids& ids, int cls) {
  switch (cls) {
    case 1: return ids.sand;
    case 2: case 6: return ids.gravel;
    case 3: return ids.snowblock;
    case 4: case 5: return ids.dirt_with_snow;
    case 11: return ids.desert_sand;
    default: return ids.dirt_with_grass;  // 7, 8, 9, 10, 12
  }
}

// Liquids are open whether they stand or flow: water that ran in is no base for the band.
bool open_node(const Ids& ids, content_t c) {
  // An unregistered liquid has no id and matches nothing. Whatever is not listed here, plants
  // included, counts as closed.
  auto is = [c](const std::optional<content_t>& id) { return id && c == *id; };
  return c == engine::CONTENT_AIR || is(ids.water_source) || is(ids.lava_source) || is(ids.water_flowing) ||
         is(ids.lava_flowing);
}

}  // namespace

int surface_class(double y, double p, double H, double n_temp, double river_depth, double M) {
  if (y <= YWATER + 1 + 2 * p || river_depth > 0.9 * RIVERTHR) return 1;
  if (river_depth > 0 || M < 0.002) return 2;
  const double cold = -0.4 - 0.08 * p, cool = -0.06 + 0.12 * p, warm = 0.4 + 0.08 * p;
  if (n_temp < -1 - 0.08 * p) return 3;
  if (n_temp < cold) return H < 0.31 + 0.04 * p ? 3 : H < 0.65 + 0.04 * p ? 4 : 5;
  if (n_temp < cool) return H < 0.31 + 0.04 * p ? 6 : H < 0.65 + 0.04 * p ? 7 : 8;
  if (n_temp < warm) return H < 0.48 + 0.04 * p ? 9 : 10;
  return H < 0.48 + 0.04 * p ? 11 : 12;
}

// Expects p at or above 0, since % keeps the sign and k is an array index. With p = 0.03, 119 * p
// = 3.57 and k = 3. Only the buffer's range is checked here, so the caller tests can_place first.
void rusketh_grass(std::vector<content_t>& data, int64_t index, double p, const Ids& ids) {
  int k = (int)((int64_t)std::floor(119 * p) % 5);
  if (ids.grass[k] && index >= 0 && index < (int64_t)data.size()) data[(size_t)index] = *ids.grass[k];
}

void rusketh_flower(std::vector<content_t>& data, int64_t index, double p, const Ids& ids) {
  int k = (int)((int64_t)std::floor(59 * p) % 6);
  if (ids.flowers[k] && index >= 0 && index < (int64_t)data.size()) data[(size_t)index] = *ids.flowers[k];
}

void rusketh_papyrus(const Canvas& cv, Pos at, double p) {
  // p = 0.3 gives top_j = 1, a stand of two nodes.
  const int top_j = (int)std::floor(4 * p);
  for (int j = 0; j <= top_j && j <= 5; ++j) cv.put({at.x, at.y + j, at.z}, cv.ids.papyrus);
}

// Five choices come from one p through large factors and remainders. For p = 0.01: o = 2 (arms
// along z), a = 2, h = 1, j0 = 2, n = 3, so the trunk runs from -2 to 3, a bar crosses it at 2 and
// its tips rise to 3. The trunk starts two nodes below at, replacing ground, and can end five
// above it.
void rusketh_cactus(const Canvas& cv, Pos at, double p) {
  const int o = (int)((int64_t)std::floor(15533 * p) % 3);
  const int a = 2 + (int)((int64_t)std::floor(17091 * p) % 2);
  const int h = 1 + (int)((int64_t)std::floor(21082 * p) % 3);
  const int j0 = 1 + (int)((int64_t)std::floor(27985 * p) % 2);
  const int n = 3 + (int)((int64_t)std::floor(30338 * p) % 3);
  for (int j = -2; j <= n; ++j) {
    if (o == 0) {
      cv.put({at.x, at.y + j, at.z}, cv.ids.cactus);
      continue;
    }
    for (int i = -a; i <= a; ++i) {
      // Keeps the trunk, the crossbar at j0 and the raised arm tips; tips that would pass n are
      // cut off there.
      if (!(i == 0 || j == j0 || (j > j0 && j <= j0 + h && std::abs(i) == a))) continue;
      Pos q = o == 1 ? Pos{at.x + i, at.y + j, at.z} : Pos{at.x, at.y + j, at.z + i};
      cv.put(q, cv.ids.cactus);
    }
  }
}

// Members initialise in declaration order, so sx_ must be declared before stable_, and stable_
// before under_.
SurfaceWalk::SurfaceWalk(const Canvas& cv, const Work& w)
    : cv_(cv), w_(w), sx_(cv.maxp.x - cv.minp.x + 1),
      stable_((size_t)sx_ * (cv.maxp.z - cv.minp.z + 1), 0), under_(stable_.size(), 0) {}

// One layer above the chunk is walked too, so that a band reaching maxp.y still gets its cap;
// w.top bounds the layers that have values.
int SurfaceWalk::last() const { return std::min(cv_.maxp.y + 1, w_.top); }

// Call once per layer, upwards from minp.y without gaps: stable_ and under_ carry each column's
// state from the layer below. The terrain pass must already be done kReach layers higher, or its
// rock would overwrite the plants.
void SurfaceWalk::layer(int y) {
  const Canvas& cv = cv_;
  const Work& w = w_;
  const Ids& ids = cv.ids;
  const Pos minp = cv.minp, maxp = cv.maxp;
  const int sx = sx_;
  std::vector<uint8_t>& stable = stable_;
  std::vector<uint8_t>& under = under_;
  const FloraChances& f = flora_chances;
  auto grass_at = [&](Pos q, double p) {
    if (cv.can_place(q)) rusketh_grass(cv.vm.data, cv.vm.area().index(q), p, ids);
  };
  // Outside the chunk a node is read from the terrain pass's rim, inside from the buffer.
  auto open_at = [&](int qx, int qy, int qz) {
    const Pos q{qx, qy, qz};
    return cv.inside(q) ? open_node(ids, cv.get(q)) : w.rim_open[(size_t)w.node(qx, qy, qz)] != 0;
  };
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int x = minp.x; x <= maxp.x; ++x) {
      const int64_t ci = w.col(x, z);
      if (w.volc_heat[ci] > kHotColumn) continue;
      const size_t k = (size_t)(z - minp.z) * sx + (x - minp.x);
      const int64_t ni = w.node(x, y, z);
      const double density = w.density[ni];
      const double p = w.p[ni], H = w.n_humidity[ci];
      const double n_temp = w.volc_heat[ci] + w.T[ci] - (y - YWATER - 8) / TEMPGRAD;
      if (density >= w.depth_surface[ci]) {  // ground below the band
        stable[k] = 1;
        // Rock covers whatever band lay below, so that band needs no cap.
        under[k] = 0;
        continue;
      }
      if (density > 0 && (stable[k] || y == minp.y)) {
        // Stability: the band is laid only on a base closed at its sides.
        if (y == minp.y) {
          // No earlier layer exists at the chunk's bottom, so all nine nodes beneath are tested;
          // higher up, stable[k] stands for the column itself and only the eight around it are
          // read.
          bool closed = true;
          for (int dz = -1; dz <= 1 && closed; ++dz)
            for (int dx = -1; dx <= 1 && closed; ++dx)
              if (open_at(x + dx, y - 1, z + dz)) closed = false;
          stable[k] = closed;
        } else {
          for (int dz = -1; dz <= 1 && stable[k]; ++dz)
            for (int dx = -1; dx <= 1 && stable[k]; ++dx)
              if ((dx || dz) && open_at(x + dx, y - 1, z + dz)) stable[k] = 0;
        }
        if (stable[k] && y <= maxp.y) {
          const int cls = surface_class(y, p, H, n_temp, w.river_depth[ni], w.M[ci]);
          cv.put({x, y, z}, filler(ids, cls, n_temp, p));
          // 0 means no band, so the class serves both as a flag and as the choice of cap.
          under[k] = (uint8_t)cls;
        } else if (under[k]) {
          // The band ends under solid ground, either because its base opened at the side or
          // because y has left the chunk. Its last node is capped, and nothing is planted.
          cv.put({x, y - 1, z}, top(ids, under[k]));
          under[k] = 0;
        }
        continue;
      }
      if (under[k]) {
        // The first open node above a filled band: cap and plant.
        const int cls = under[k];
        const Pos here{x, y, z}, below{x, y - 1, z};
        // River water above sea level is one node deep, placed only where the density has barely
        // fallen below 0.
        const bool river = w.river_depth[ni] > 0.9 * RIVERTHR * w.n_river_thinner[ci] &&
                           density > -0.2 * RIVERTHR && y > YWATER;
        if (cls == 1) {
          // Only the last branch lays sand: under river water or papyrus the filler stays, which
          // is clay where n_temp is above 0.
          if (river) cv.put(here, ids.water_source);
          else if (n_temp > 0.4 + 0.08 * p && p <= f.PAPYRUS && y > YWATER) rusketh_papyrus(cv, here, p);
          else cv.put(below, ids.sand);
        } else if (cls == 2) {
          if (river) cv.put(here, ids.water_source);
          else if (p <= f.GRGRASS) grass_at(here, p);
          else cv.put(below, ids.gravel);
        } else {
          // The cap goes first because a cactus also fills the node below; a later cap would cut
          // its trunk.
          cv.put(below, top(ids, cls));
          // Paired tests share one p, so the second plant gets only the values between the two
          // bounds.
          switch (cls) {
            case 5:
              if (p <= f.SNPINE * H) cv.put(here, ids.pine_sapling);
              else if (p <= f.DRYSHRC * (1 - H)) cv.put(here, ids.dry_shrub);
              break;
            case 6:
              if (p <= f.DRYSHRC * (1 - H)) cv.put(here, ids.dry_shrub);
              break;
            case 7:
              if (p <= f.PINE * H) cv.put(here, ids.pine_sapling);
              else if (p <= f.DRYSHRC * (1 + H)) cv.put(here, ids.dry_shrub);
              break;
            case 8:
              if (p <= f.PINE * H) cv.put(here, ids.pine_sapling);
              else if (p <= f.GRASS) grass_at(here, p);
              break;
            case 9:
              if (p <= f.GRASS * (1 - H)) grass_at(here, p);
              break;
            case 10:
              if (p <= f.LTREE * H) cv.put(here, ids.sapling);
              else if (p <= f.GRASS) grass_at(here, p);
              break;
            case 11:
              if (p <= f.CACTUS * (1 - H)) rusketh_cactus(cv, here, p);
              else if (p <= f.DRYSHRH) cv.put(here, ids.dry_shrub);
              break;
            case 12:
              if (p <= f.JTREE * H) cv.put(here, ids.junglesapling);
              else if (p <= f.JGRASS) cv.put(here, ids.junglegrass);
              break;
            default:  // 3 and 4: no plant
              break;
          }
        }
        under[k] = 0;
        // An overhang higher in this column gets no band until rock of at least depth_surface
        // density is met again.
        stable[k] = 0;
        continue;
      }
      stable[k] = 0;
    }
}

// Needs a Work that still holds every layer; chunk_passes keeps a limited number and steps the
// walk itself.
void surface_pass(const Canvas& cv, const Work& w) {
  SurfaceWalk walk(cv, w);
  for (int y = cv.minp.y; y <= walk.last(); ++y) walk.layer(y);
}

}  // namespace rusketh
