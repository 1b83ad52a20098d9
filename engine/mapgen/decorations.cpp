/*
 * Scatters registered decorations, either columns of one block or schematics, over the surface of
 * a chunk that is already shaped. The Decorator first records the place of each column, the air
 * node above its ground, and then handles the decorations in list order. For each one the chunk is
 * cut into squares, a density gives the number of columns to draw per square, and every drawn
 * column must pass the height, ground, biome and free-place tests. Random draws come from a
 * generator seeded by the chunk's seed and the decoration's index, so the order and number of
 * draws are part of the result: adding, removing or moving a draw changes generated terrain.
 */
#include "engine/mapgen/decorations.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/schematic.h"

namespace engine {

namespace {

// Gives each decoration its own random stream within a chunk. The index is part of the seed, so
// reordering the list changes what is placed; index + 1 makes the first entry shift the seed too.
uint64_t deco_seed(uint64_t seed, size_t index) {
  uint64_t h = (seed ^ 0xA0761D6478BD642Full) + 0xE7037ED1A0B428DBull * (uint64_t)(index + 1);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

// Ids as a lookup table; unknown names are skipped.
std::vector<uint8_t> id_set(const Registry& reg, const std::vector<std::string>& names, bool* any = nullptr) {
  // Indexed directly by content id, so a test costs one lookup. Callers compare the id with the
  // table's size first, since special ids may lie beyond it.
  std::vector<uint8_t> set(reg.content_count(), 0);
  bool found = false;
  for (const auto& n : names)
    if (auto id = reg.content_id(n)) set[*id] = found = true;
  if (any) *any = found;
  return set;
}

// A schematic as one decoration places it in one chunk: validated once, its names resolved once,
// and only its written cells kept (grouped by layer, in the file's order), so that each of the
// many placements of a dense decoration walks just those. Draws follow place_schematic's order, so
// the result is the same as placing the schematic itself.
struct PreparedSchematic {
  struct Cell {
    int16_t x, y, z;
    content_t id;  // CONTENT_IGNORE: a name nothing registers (still drawn for, never written)
    uint8_t prob, param2;
    ParamType2 p2type;
  };
  Pos size;
  std::vector<uint8_t> layer_prob;
  // Layer y occupies cells from layer_start[y] up to but not including layer_start[y + 1]; an
  // empty layer has two equal entries.
  std::vector<size_t> layer_start;  // size.y + 1 entries into cells
  std::vector<Cell> cells;
  bool ok = false;

  PreparedSchematic(const Schematic& s, const Registry& reg,
                    const std::vector<std::pair<std::string, std::string>>& replacements) {
    if (!s.valid()) return;
    std::unordered_map<std::string, std::string> replace;
    // When a name is listed twice, the later replacement wins. Replacements are not chained: with
    // a to b and b to c, a becomes b.
    for (const auto& [from, to] : replacements) replace[from] = to;
    std::vector<content_t> ids;
    for (const auto& n : s.names) {
      auto it = replace.find(n);
      ids.push_back(reg.content_id(it != replace.end() ? it->second : n).value_or(CONTENT_IGNORE));
    }
    size = s.size;
    layer_prob = s.layer_prob;
    for (int y = 0; y < s.size.y; ++y) {
      layer_start.push_back(cells.size());
      for (int z = 0; z < s.size.z; ++z)
        for (int x = 0; x < s.size.x; ++x) {
          const SchematicCell& c = s.at(x, y, z);
          if (c.prob == 0) continue;
          const content_t id = ids[c.name];
          if (id == CONTENT_IGNORE && c.prob == 255) continue;  // nothing to write, nothing drawn
          cells.push_back({(int16_t)x, (int16_t)y, (int16_t)z, id, c.prob, c.param2,
                           id == CONTENT_IGNORE ? ParamType2::none : reg.node(id).paramtype2});
        }
    }
    // The closing entry lets place read layer_start[y + 1] for the top layer as well.
    layer_start.push_back(cells.size());
    ok = true;
  }

  // Cells draw before the tests for id, area and occupied nodes. The sequence of draws therefore
  // does not depend on where the schematic lands or what it meets there.
  void place(VoxelBuffer& vm, Pos minp, int k, bool force, uint64_t seed) const {
    PcgRandom rng(seed);
    const IndexArea& a = vm.area();
    for (int y = 0; y < size.y; ++y) {
      const uint8_t lp = layer_prob[(size_t)y];
      // A layer probability of 0 drops the layer and 255 keeps it, both without a draw. In
      // between, 128 keeps it for draws 1 to 128, which is 128 out of 255.
      if (lp == 0 || (lp < 255 && rng.next(1, 255) > lp)) continue;
      for (size_t i = layer_start[(size_t)y]; i < layer_start[(size_t)y + 1]; ++i) {
        const Cell& c = cells[i];
        if (c.prob < 255 && rng.next(1, 255) > c.prob) continue;
        if (c.id == CONTENT_IGNORE) continue;
        int dx = c.x, dz = c.z;
        // Turns the cell by k quarter turns and shifts it back so that offsets start at 0. With a
        // size of 3 by 5 in x and z, k = 1 sends cell (2, 4) to (4, 0) and cell (0, 0) to (0, 2),
        // inside the turned size of 5 by 3.
        switch (k) {
          case 1: dx = c.z; dz = size.x - 1 - c.x; break;
          case 2: dx = size.x - 1 - c.x; dz = size.z - 1 - c.z; break;
          case 3: dx = size.z - 1 - c.z; dz = c.x; break;
          default: break;
        }
        const Pos p = minp + Pos{dx, c.y, dz};
        if (!a.contains(p)) continue;
        const size_t vi = (size_t)a.index(p);
        // Without force, only air and unknown nodes give way, so terrain and earlier decorations
        // stay.
        if (!force && vm.data[vi] != CONTENT_AIR && vm.data[vi] != CONTENT_IGNORE) continue;
        vm.data[vi] = c.id;
        vm.param2[vi] = rotate_param2(c.p2type, c.param2, k);
        if (force) vm.mark_forced(vi);
      }
    }
  }
};

// A schematic decoration at its place: the turn drawn first where it is random, so that the
// centring knows the turned size.
void place_decoration_schematic(ChunkJob& job, const DecorationDef& def, const PreparedSchematic& s, Pos place,
                                PcgRandom& rng) {
  Rotation rot = parse_rotation(def.rotation).value_or(Rotation::r0);
  if (rot == Rotation::random) rot = (Rotation)rng.next(0, 3);
  Pos size = rotated_size(s.size, (int)rot);
  Pos corner = place;
  // The halving rounds down: a size of 5 moves the corner by 2 and puts the middle cell on the
  // place, and a size of 4 also moves it by 2.
  if (def.place_center_x) corner.x -= size.x / 2;
  if (def.place_center_y) corner.y -= size.y / 2;
  if (def.place_center_z) corner.z -= size.z / 2;
  // The schematic gets its own seed, so its cell draws do not use up the decoration's generator.
  // However many cells it has, later columns see the same sequence.
  const uint64_t seed = ((uint64_t)rng.next_u32() << 32) | rng.next_u32();
  s.place(job.vm, corner, (int)rot, def.force_placement, seed);
}

// Holds references to the job and the biomes, which must outlive it. The places are found once at
// construction, so a decoration never becomes the ground of a later one.
class Decorator {
 public:
  Decorator(ChunkJob& job, const std::vector<BiomeDef>& biomes) : job_(job), biomes_(biomes) { find_places(); }

  void place(const DecorationDef& def, size_t index) {
    bool any_ground = false;
    std::vector<uint8_t> ground = id_set(job_.reg, def.place_on, &any_ground);
    if (!any_ground) return;
    std::vector<uint8_t> biome_ok;
    if (!def.biomes.empty()) {
      biome_ok.assign(biomes_.size(), 0);
      bool any = false;
      for (const auto& name : def.biomes)
        for (size_t b = 0; b < biomes_.size(); ++b)
          if (biomes_[b].name == name) biome_ok[b] = any = true;
      // A decoration limited to biomes cannot be placed when none of its names is registered or
      // the job has no biome per column.
      if (!any || job_.biome.empty()) return;
    }
    std::vector<content_t> blocks;
    if (def.type == DecorationDef::Type::simple) {
      for (const auto& n : def.decoration)
        if (auto id = job_.reg.content_id(n)) blocks.push_back(*id);
      if (blocks.empty()) return;
    }
    bool any_spawn_by = false;
    std::vector<uint8_t> spawn_by = id_set(job_.reg, def.spawn_by, &any_spawn_by);
    bool need_neighbours = def.type == DecorationDef::Type::simple && def.num_spawn_by >= 0 && !def.spawn_by.empty();
    std::optional<PreparedSchematic> prepared;
    if (def.type == DecorationDef::Type::schematic) {
      if (!def.schematic) return;
      prepared.emplace(*def.schematic, job_.reg, def.replacements);
      if (!prepared->ok) return;
    }

    PcgRandom rng(deco_seed(job_.seed, index));
    const int side = std::max(1, def.sidelen);
    for (int z0 = job_.minp.z; z0 <= job_.maxp.z; z0 += side)
      for (int x0 = job_.minp.x; x0 <= job_.maxp.x; x0 += side) {
        // Squares at the far edges are cut to the chunk. With a side of 30 and a chunk 80 wide,
        // the widths are 30, 30 and 20.
        int w = std::min(side, job_.maxp.x - x0 + 1), d = std::min(side, job_.maxp.z - z0 + 1);
        int area = w * d;
        double density = def.noise_params
                             ? noise_2d(*def.noise_params, x0 + (w - 1) / 2.0, z0 + (d - 1) / 2.0, job_.world_seed)
                             : def.fill_ratio;
        // Written as a negation so that a NaN density is skipped too.
        if (!(density > 0)) continue;
        // The fraction is settled by chance, which keeps the average right for thin decorations. A
        // density of 0.01 on 8 by 8 wants 0.64, so one is placed in 64% of squares. The cap at
        // area leaves no fraction, so count never exceeds the columns available.
        double want = std::min((double)area, density * area);
        int count = (int)want;
        if (rng.next_real() < want - count) ++count;
        pick_columns(area, count, rng);
        for (int k = 0; k < count; ++k) {
          // An entry counts row by row through the square: with w = 8, entry 19 is column x0 + 3,
          // z0 + 2.
          int x = x0 + order_[(size_t)k] % w, z = z0 + order_[(size_t)k] / w;
          int col = job_.column(x, z);
          int p = places_[(size_t)col];
          // This must come before p - 1, which would overflow for INT_MIN, the mark of a column
          // without a place.
          if (p == INT_MIN) continue;
          int g = p - 1;
          if (g < def.y_min || g > def.y_max) continue;
          content_t below = job_.vm.data[(size_t)job_.vm.area().index(x, g, z)];
          if (below >= ground.size() || !ground[below]) continue;
          if (!biome_ok.empty()) {
            int b = job_.biome[(size_t)col];
            if (b < 0 || (size_t)b >= biome_ok.size() || !biome_ok[(size_t)b]) continue;
          }
          // The places date from before any decoration, so an earlier one may have filled this
          // node since.
          if (job_.vm.data[(size_t)job_.vm.area().index(x, p, z)] != CONTENT_AIR) continue;
          if (def.type == DecorationDef::Type::schematic) {
            place_decoration_schematic(job_, def, *prepared, {x, p, z}, rng);
            continue;
          }
          // If no spawn_by name resolves, nothing is placed, even when num_spawn_by is 0.
          if (need_neighbours && (!any_spawn_by || neighbours({x, p, z}, spawn_by) < def.num_spawn_by)) continue;
          content_t c = blocks[(size_t)rng.next(0, (int64_t)blocks.size() - 1)];
          // Both ends of the random height are included. A height_max not above height means a
          // fixed height of at least 1.
          int h = def.height_max > def.height ? (int)rng.next(def.height, def.height_max) : std::max(1, def.height);
          column({x, p, z}, c, (uint8_t)def.param2, h);
        }
      }
  }

 private:
  // The place of every column, before any decoration: see decorations.h.
  void find_places() {
    // Walks each column down from the chunk's top to the first air node with something known and
    // not air beneath it. Liquids count as ground here; place_on decides later. At minp.y the loop
    // reads the node below, so the buffer must reach at least one node under the chunk.
    const IndexArea& a = job_.vm.area();
    const int ys = a.ystride();
    const content_t* data = job_.vm.data.data();
    places_.assign((size_t)job_.sx() * job_.sz(), INT_MIN);
    for (int z = job_.minp.z; z <= job_.maxp.z; ++z)
      for (int x = job_.minp.x; x <= job_.maxp.x; ++x) {
        size_t vi = (size_t)a.index(x, job_.maxp.y, z);
        for (int y = job_.maxp.y; y >= job_.minp.y; --y, vi -= ys) {
          content_t below = data[vi - ys];
          if (data[vi] == CONTENT_AIR && below != CONTENT_AIR && below != CONTENT_IGNORE) {
            places_[(size_t)job_.column(x, z)] = y;
            break;
          }
        }
      }
  }

  // The first `count` entries of order_ become distinct cells of the square (partial shuffle).
  void pick_columns(int area, int count, PcgRandom& rng) {
    // The list is refilled for every square, so a pick depends on the draws alone and not on the
    // order left by the previous square.
    order_.resize((size_t)area);
    for (int i = 0; i < area; ++i) order_[(size_t)i] = i;
    for (int i = 0; i < count; ++i) std::swap(order_[(size_t)i], order_[(size_t)rng.next(i, area - 1)]);
  }

  // Counts up to 16 nodes: the eight around the place and the eight around the ground below it.
  // Positions outside the buffer read as "ignore".
  int neighbours(Pos p, const std::vector<uint8_t>& wanted) const {
    int n = 0;
    for (int dy = -1; dy <= 0; ++dy)
      for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
          if (!dx && !dz) continue;
          content_t c = job_.vm.get_node({p.x + dx, p.y + dy, p.z + dz}).content;
          if (c < wanted.size() && wanted[c]) ++n;
        }
    return n;
  }

  // The lowest node must be air, while higher ones may also be unknown, so a column can grow past
  // the chunk into the buffer's margin. It stops at the first other node or at the buffer's top,
  // which can leave it shorter than height.
  void column(Pos p, content_t c, uint8_t param2, int height) {
    const IndexArea& a = job_.vm.area();
    for (int i = 0; i < height && p.y + i <= a.max.y; ++i) {
      size_t vi = (size_t)a.index(p.x, p.y + i, p.z);
      content_t here = job_.vm.data[vi];
      if (here != CONTENT_AIR && !(i > 0 && here == CONTENT_IGNORE)) break;
      job_.vm.data[vi] = c;
      job_.vm.param2[vi] = param2;
    }
  }

  ChunkJob& job_;
  const std::vector<BiomeDef>& biomes_;
  std::vector<int> places_;
  std::vector<int> order_;
};

}  // namespace

void place_decorations(ChunkJob& job, const std::vector<DecorationDef>& decorations,
                       const std::vector<BiomeDef>& biomes) {
  // Returning here saves the scan of all columns that constructing the Decorator performs.
  if (decorations.empty()) return;
  Decorator d(job, biomes);
  for (size_t i = 0; i < decorations.size(); ++i) d.place(decorations[i], i);
}

}  // namespace engine
