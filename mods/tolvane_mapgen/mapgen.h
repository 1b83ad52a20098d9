#pragma once
// Inside the chunk generator: the block roles it writes and the state of one chunk, shared by
// the files of its steps.
#include <array>
#include <span>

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

// One chunk being generated. The flat maps follow the walk's indexing: a 2D value at
// dz * Sx + dx, a 3D value at (dz * Sy + dy) * Sx + dx, noise 6 at (dz * (Sy + 6) + dy) * Sx + dx.
struct Chunk {
  Chunk(Tlm& t_, engine::VoxelManip& vm_, engine::Pos minp_, engine::Pos maxp_, uint64_t seed_)
      : t(t_), vm(vm_), minp(minp_), maxp(maxp_), seed(seed_) {}
  Tlm& t;
  engine::VoxelManip& vm;
  engine::Pos minp, maxp;
  uint64_t seed;
  double t0 = 0, t1 = 0, t2 = 0;  // processor-time marks: start, noises begun, walk begun
  BlockIds ids;
  engine::Pos size;  // S
  int ystride = 0;
  std::span<const double> n1, n2, n3, n4, n5, n7, n13, n14, n15, n16, n18;
  std::span<const double> n6;  // reaches 6 rows above the chunk
};

// The steps after the walk: deferred jobs, the outside stone hook, the write-out.
void finish_chunk(Chunk& c);

}  // namespace tlm
