#pragma once
// Inside the chunk generator: the block roles it writes and the state of one chunk, shared by
// the files of its steps.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "engine/core/random.h"

#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

enum class Role {
  stone,
  dirt, grass, dry_grass, snow_soil,
  clayey_dirt, clayey_grass, clayey_dry_grass, clayey_snow,
  silty_dirt, silty_grass, silty_dry_grass, silty_snow,
  sandy_dirt, sandy_grass, sandy_dry_grass, sandy_snow,
  desert_sand, sand, silt, red_clay,
  water, river_water, lava, snow_layer,
  glowing_fungal_stone, stalactite, stalagmite, huge_mushroom_cap, giant_mushroom_cap, giant_mushroom_stem,
  mushroom_red, mushroom_brown,
  air,
  count
};

struct BlockIds {
  std::array<engine::content_t, (size_t)Role::count> id{};
  engine::content_t operator[](Role r) const { return id[(size_t)r]; }
};

// Looks every role up by name. A name that nothing registers gets the block of its fallback role
// (dry grass falls back to grass, a valley soil to the plain one, ... air last), with one
// warning per name and run.
BlockIds lookup_blocks(Tlm& t);

// What a node of the chunk is, found before the walk; kLava is the four-noise caves' lava test.
inline constexpr uint8_t kGround = 1, kCave = 2, kLava = 4;

// The per-column values of the walk: its shape, its soil roles, its beach and raw humidity.
struct Column {
  int x = 0, z = 0;
  size_t i2 = 0;  // index into the 2D maps
  double base_ground = 0, river_distance = 0, mountain_ground = 0, slopes = 0;
  bool river = false;
  engine::content_t dirt = 0, grass = 0, dry_grass = 0, snow = 0;  // the soil family's four roles
  bool beach = false;  // a beach is possible in the column
  double beach_level = 0;
  double raw_humidity = 0;
};

// One node of the walk: its height, buffer index and map indices.
struct NodeAt {
  int y = 0, dy = 0;
  int64_t vi = 0;   // buffer index
  size_t i3 = 0;    // index into the 3D maps over the slab
  size_t i6 = 0;    // index into the noise-6 map over the slab
  size_t iw = 0;    // index into Chunk::cls
};

// The trees and plants that version 2.0's rules place, looked up per chunk; CONTENT_IGNORE for a
// name that nothing registers (what needs it is not placed).
struct CoverBlocks {
  engine::content_t tree, leaves, apple, jungletree, jungleleaves, pinetree, pine_needles;
  // 2.1 on: the fir; 2.2 on: the others.
  engine::content_t fir_tree = engine::CONTENT_IGNORE, fir_needles = engine::CONTENT_IGNORE;
  engine::content_t banana_tree = engine::CONTENT_IGNORE, banana_leaves = engine::CONTENT_IGNORE,
                    banana = engine::CONTENT_IGNORE, birch_tree = engine::CONTENT_IGNORE,
                    birch_leaves = engine::CONTENT_IGNORE, cherry_tree = engine::CONTENT_IGNORE,
                    cherry_leaves = engine::CONTENT_IGNORE;
  engine::content_t arrow_arum = engine::CONTENT_IGNORE, bird_of_paradise = engine::CONTENT_IGNORE,
                    calla_lily = engine::CONTENT_IGNORE, hibiscus = engine::CONTENT_IGNORE,
                    orchid = engine::CONTENT_IGNORE, mushroom_red = engine::CONTENT_IGNORE,
                    mushroom_brown = engine::CONTENT_IGNORE;
  engine::content_t flowers[7] = {engine::CONTENT_IGNORE, engine::CONTENT_IGNORE, engine::CONTENT_IGNORE,
                                  engine::CONTENT_IGNORE, engine::CONTENT_IGNORE, engine::CONTENT_IGNORE,
                                  engine::CONTENT_IGNORE};
  engine::content_t grass[5];
  engine::content_t junglegrass, dry_shrub, cactus, papyrus;
};
CoverBlocks lookup_cover_blocks(Tlm& t);

// One chunk being generated. The flat maps follow the walk's indexing: a 2D value at
// dz * Sx + dx; the 3D maps cover the slab of W columns of x being walked, a 3D value at
// (dz * Sy + dy) * W + dx', noise 6 at (dz * (Sy + 6) + dy) * W + dx', dx' counted from the
// slab's first column.
struct Chunk {
  Chunk(Tlm& t_, engine::VoxelBuffer& vm_, engine::Pos minp_, engine::Pos maxp_, uint64_t seed_)
      : t(t_), vm(vm_), minp(minp_), maxp(maxp_), seed(seed_) {}
  Tlm& t;
  engine::VoxelBuffer& vm;
  engine::Pos minp, maxp;
  uint64_t seed;
  const LaterProfile* later = nullptr;  // versions 2.0 to 2.2's switches, or none
  bool flat_beds = false;               // 2.0: valleys by noise 2 itself, flat beds of plain water
  CoverBlocks cover{};                   // with `later`
  double t0 = 0, t1 = 0, t2 = 0;  // processor-time marks: start, noises begun, walk begun
  BlockIds ids;
  engine::content_t stone = 0, sand = 0;  // the roles the walk writes most
  bool cave_stuff = false;
  double water_level = 0;
  engine::Pos size;  // S
  int ystride = 0;
  engine::content_t* data = nullptr;
  engine::Random* rng = nullptr;
  // The maps by noise. The filling reaches 6 rows above the chunk. Cave maps: cave1 to cave4 and
  // lava for the four-noise caves, the simple ones' two; empty when the caves are off. The
  // temperature is never a map.
  std::array<std::span<const double>, kNoiseCount + 1> maps;
  std::span<const double>& map(Noise n) { return maps[(size_t)number(n)]; }
  std::span<const double> map(Noise n) const { return maps[(size_t)number(n)]; }
  bool four_noise_caves = false, simple_caves = false;
  // Per row dy: sqrt(|y|) / dirt reduction, and 2 ^ (y / lava depth).
  std::vector<double> dirt_fall, lava_floor;
  int64_t last_cave = -1;  // buffer index of the last decorated cave node; none at the start

  // The columns in 2D map order, and per node of the noise-6 map what it is (kGround, kCave,
  // kLava bits; caves and lava only within the chunk), in the walk's order: x, z, then y.
  std::vector<Column> columns;
  std::vector<uint8_t> cls;

  // Whether the node k rows above this one is ground (k >= 0); rows beyond the noise-6 map take
  // the single value of noise 6 there.
  bool ground_above(const Column& col, const NodeAt& n, int k) const {
    if (n.dy + k < size.y + 6) return cls[n.iw + (size_t)k] & kGround;
    return ground_beyond_map(col, n, k);
  }
  bool ground_beyond_map(const Column& col, const NodeAt& n, int k) const;
};

// The terrain shape of a column: base ground, river distance, valley, slopes, river bed.
void column_shape(const Chunk& c, Column& col);

// A column's soil family, beach, raw humidity.
void column_soils(Chunk& c, Column& col);
// A soil surface that is no beach: its block by climate, the snow layer, its plant.
void soil_surface(Chunk& c, const Column& col, const NodeAt& n, double thickness, int depth);
// Versions 2.0 and 2.1's soil surface: its block by climate, the snow layer, the tree or plant roll.
void soil_surface_2_0(Chunk& c, const Column& col, const NodeAt& n, double thickness, int depth);
// A ground node that is a cave: lava, or the cave decorations.
void cave_node(Chunk& c, const Column& col, const NodeAt& n);
// A ground node right above a decorated cave node: the cave ceiling's decoration, or stone.
void ceiling_node(Chunk& c, const Column& col, const NodeAt& n);

// Stone for a ground node, unless it is a cave's decorated ceiling.
inline void stone_node(Chunk& c, const Column& col, const NodeAt& n) {
  if (c.cave_stuff && n.vi - c.ystride == c.last_cave) ceiling_node(c, col, n);
  else c.data[n.vi] = c.stone;
}

// A ground node that is not a cave: dirt depth, surface (or beach), dirt layer, stone. Inline:
// it runs for most nodes of a chunk.
inline void ground_node(Chunk& c, const Column& col, const NodeAt& n) {
  // Deep enough for any column, small enough that y + depth stays a whole number.
  constexpr double kMaxDirtDepth = 1 << 20;
  const double thickness = c.map(Noise::dirt_thickness)[col.i2] - c.dirt_fall[(size_t)n.dy];
  // One draw for every such node; a thickness that is no number gives no dirt. From 1 up the
  // whole part is the truncation.
  const double d = thickness + c.rng->real();
  // 2.0 and 2.1 round up where the current version truncates; a depth of 0 or less gives no dirt.
  const int depth = c.later ? (d > 0 ? (int)std::ceil(std::min(d, kMaxDirtDepth)) : 0)
                            : (d >= 1 ? (int)std::min(d, kMaxDirtDepth) : 0);
  const bool beach = col.beach && n.y < col.beach_level;
  if (n.y >= c.water_level && !col.river && !c.ground_above(col, n, 1)) {
    if (beach) c.data[n.vi] = c.sand;
    else soil_surface(c, col, n, thickness, depth);
    return;
  }
  // The dirt layer: as deep as the depth drawn here, under the surface and on river beds.
  if (depth >= 1 && !c.ground_above(col, n, depth)) c.data[n.vi] = beach ? c.sand : col.dirt;
  else stone_node(c, col, n);
}

// The steps after the walk: deferred jobs, the outside stone hook, the write-out.
void finish_chunk(Chunk& c);

}  // namespace tlm
