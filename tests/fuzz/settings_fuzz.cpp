// The settings format (engine settings files, tlm.conf and the packages' files): never a crash,
// and what is read is written back and read again the same.
#include <cstdlib>

#include "engine/core/settings.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  engine::Settings s;
  if (s.parse(fuzz::text(data, size), "tlm.conf")) return 0;
  for (const std::string& k : s.keys()) {
    (void)s.get_number(k);
    (void)s.get_bool(k);
  }
  std::string out = s.serialize();
  engine::Settings t;
  if (t.parse(out, "again") || t.serialize() != out) std::abort();
  return 0;
}
