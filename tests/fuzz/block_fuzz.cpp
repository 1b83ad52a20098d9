// Stored blocks: never a crash, a refused block is left as it was, and what is read is written
// back and read again the same. An input starting with 'P' is a payload, wrapped here into a
// whole block of the current format, so that the fuzzer reaches the payload reader past the
// compressed frame's checksum; any other input is the stored bytes themselves.
#include <cstdlib>

#include "engine/content/registry.h"
#include "engine/map/compress.h"
#include "engine/map/mapblock.h"
#include "engine/map/storage.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  std::string_view in = fuzz::text(data, size);
  std::string stored;
  if (!in.empty() && in[0] == 'P') {
    std::string_view payload = in.substr(1);
    stored = "QBLK";
    stored.push_back(2);
    stored.push_back(1);
    for (int s = 24; s >= 0; s -= 8) stored.push_back((char)(payload.size() >> s));
    engine::zstd_append(payload, stored);
    in = stored;
  }
  engine::Registry reg;
  engine::MapBlock b({1, 2, 3}, engine::Node(engine::CONTENT_IGNORE));
  std::string err;
  if (!engine::deserialize_block(in, b, reg, &err)) {
    if (err.empty() || b.nodes[0] != engine::Node(engine::CONTENT_IGNORE) || !b.meta.empty()) std::abort();
    return 0;
  }
  std::string again = engine::serialize_block(b, reg);
  engine::MapBlock c({1, 2, 3});
  if (!engine::deserialize_block(again, c, reg, &err) || engine::serialize_block(c, reg) != again) std::abort();
  return 0;
}
