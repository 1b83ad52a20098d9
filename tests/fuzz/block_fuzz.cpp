// Stored blocks: never a crash, a refused block is left as it was, and what is read is written
// back and read again the same.
#include <cstdlib>

#include "engine/content/registry.h"
#include "engine/map/mapblock.h"
#include "engine/map/storage.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  engine::Registry reg;
  engine::MapBlock b({1, 2, 3}, engine::Node(engine::CONTENT_IGNORE));
  std::string err;
  if (!engine::deserialize_block(fuzz::text(data, size), b, reg, &err)) {
    if (err.empty() || b.nodes[0] != engine::Node(engine::CONTENT_IGNORE) || !b.meta.empty()) std::abort();
    return 0;
  }
  std::string again = engine::serialize_block(b, reg);
  engine::MapBlock c({1, 2, 3});
  if (!engine::deserialize_block(again, c, reg, &err) || engine::serialize_block(c, reg) != again) std::abort();
  return 0;
}
