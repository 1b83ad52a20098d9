#pragma once
// The last passes over a generated buffer: light and liquids. The chunk pipeline runs them on the
// generator's result before it is stored.
//
// These are the call sites of the engine's light and liquid passes (light.h, liquids.h). Until
// those passes are part of the engine, the buffer is left as it is.
#include "engine/map/voxel.h"

namespace engine {

class Registry;

// Light of the nodes between p1 and p2, from the buffer's content.
void finish_light(VoxelManip& vm, const Registry& reg, Pos p1, Pos p2);
// Liquids of the buffer settled (sources spread into the space they flow into).
void finish_liquids(VoxelManip& vm, const Registry& reg, Pos p1, Pos p2);

}  // namespace engine
