#pragma once
// Decoration placement into a chunk under generation, in registration order.
//
// The chunk's x/z extent is cut into squares of `sidelen` (the last ones smaller where the side
// does not divide the chunk). In each square, density = fill_ratio, or the decoration's noise at
// the square's centre when it has one, and density * area distinct columns (the fraction by
// chance) are drawn. A column's place is its highest node of the chunk that is air with a node
// below it that is neither air nor "ignore" (that node may lie just below the chunk), as the
// terrain stood before any decoration; the decoration goes there when
//   - the node below is one of `place_on` (names that resolve to nothing are skipped),
//   - the height of that node lies within y_min..y_max (both included),
//   - the column's biome is one of `biomes` (unless the list is empty; unknown names are
//     tolerated and match nothing; a generator kind without biomes matches no list),
//   - for a simple decoration with num_spawn_by >= 0 and a `spawn_by` list: at least
//     num_spawn_by of the 8 horizontal neighbours at the place's height and the 8 at the height
//     below are one of `spawn_by`.
// A simple decoration puts one block picked at random from `decoration` (param2 as given), or a
// column of it `height` high, or from `height` to `height_max` high drawn at random, upward from
// the (air) place while the nodes are air or, above the place, not yet generated. A schematic
// decoration (schematic.h) is placed with its lowest layer at the (air) place, turned as
// `rotation` says (a random turn drawn per placement), centred on the place in x / y / z with
// place_center_x / _y / _z (the turned size halved, rounded down), into air and not yet generated
// nodes only unless force_placement, with its replacements (the schematic is prepared once per
// decoration and chunk: checked, its names resolved and its written cells listed, so each placement
// walks only those). Draws come from a generator seeded by the chunk seed and the decoration's
// position in the list.
#include <vector>

#include "engine/mapgen/stages.h"

namespace engine {

struct BiomeDef;
struct DecorationDef;

void place_decorations(ChunkJob& job, const std::vector<DecorationDef>& decorations,
                       const std::vector<BiomeDef>& biomes);

}  // namespace engine
