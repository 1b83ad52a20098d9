// Stand-ins for services that are declared but implemented by another part of the engine that
// has not landed yet. Each is a weak definition, so the real one takes its place at link time;
// delete this file once all of them are in.
#include <algorithm>

#include "engine/api/api.h"
#include "engine/mapgen/mapgen.h"

namespace engine {

// Until the chunk pipeline lands, the blocks of the box are made as air.
__attribute__((weak)) void Mapgen::ensure_generated(Pos p1, Pos p2) {
  Pos a = block_of({std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)});
  Pos b = block_of({std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)});
  for (int z = a.z; z <= b.z; ++z)
    for (int y = a.y; y <= b.y; ++y)
      for (int x = a.x; x <= b.x; ++x) api_.map().create_block({x, y, z});
}

}  // namespace engine
