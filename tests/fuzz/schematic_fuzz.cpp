// Schematic files: never a crash, and a schematic that decodes encodes and decodes the same.
#include <cstdlib>

#include "engine/mapgen/schematic.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  std::string err;
  auto s = engine::decode_schematic(fuzz::text(data, size), &err);
  if (!s) return 0;
  auto bytes = engine::encode_schematic(*s, &err);
  if (!bytes) std::abort();
  auto again = engine::decode_schematic(*bytes, &err);
  if (!again || !(*again == *s)) std::abort();
  return 0;
}
