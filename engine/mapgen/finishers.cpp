#include "engine/mapgen/finishers.h"

namespace engine {

void finish_light(VoxelManip& vm, const Registry& reg, Pos p1, Pos p2) {
  (void)vm;
  (void)reg;
  (void)p1;
  (void)p2;
}

void finish_liquids(VoxelManip& vm, const Registry& reg, Pos p1, Pos p2) {
  (void)vm;
  (void)reg;
  (void)p1;
  (void)p2;
}

}  // namespace engine
