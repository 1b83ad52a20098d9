#pragma once
// Ore placement into a buffer. Every ore of the list is placed in list order, only into its host
// blocks (`wherein`), only within the box minp..maxp clipped to the buffer and to the ore's height
// range; its random draws come from a generator seeded by the chunk seed and the ore's position
// among the distinct records of the list, so a box's ores follow from (list, box, seed) alone.
//
// A record equal in every field to an earlier one is not placed again: packages that register
// the same ores twice (a generator that registers the base ores again) get them once, and the
// same ores as a list that holds each record once.
//
// Cluster sizes of scatter and blob ores count up to 32.
// scatter (and vein): floor(volume / clust_scarcity) clusters (one more with the chance of the
//   remainder); each a cube of clust_size whose corner lies in the box so that the cube fits
//   where it can; each cell becomes ore with the chance clust_num_ores / clust_size^3.
// blob: as many clusters; each a rough ball around a random centre: a cell of the clust_size cube
//   becomes ore where noise(cell) - (d / r)^2 > noise_threshold, d its distance from the centre
//   and r half the cluster size (noise 0.5 when the ore has none).
// sheet (and puff, stratum): a 2D noise n over (x, z); where n > noise_threshold, a layer
//   clust_size high (at least 1) whose middle lies at lo + floor(h * u) in the column, lo and h
//   the box's lowest height and height, and u in [0, 1) from a second noise of the same set
//   (seed + 1, offset 0, scaled to [-1, 1], then (m + 1) / 2). Without noise the layer covers
//   every column at the middle of the box.
//
// The ore's biome list is not applied: a buffer carries no biome.
#include <cstdint>
#include <vector>

#include "engine/content/registry.h"
#include "engine/map/voxel.h"

namespace engine {

struct OreDef;

// For each record of the list, the index of the first earlier record equal to it in every field,
// or -1 when there is none (the record is placed).
std::vector<int> ore_duplicates(const std::vector<OreDef>& ores);

void place_ore_list(const std::vector<OreDef>& ores, const Registry& reg, VoxelBuffer& vm, Pos minp, Pos maxp,
                    uint64_t seed, uint64_t world_seed);

}  // namespace engine
