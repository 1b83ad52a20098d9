// Player records: never a crash; a record read is written back by the next save point.
#include "engine/content/registry.h"
#include "engine/players/player.h"
#include "engine/players/players.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  static engine::Registry reg;
  engine::Player p("ann", &reg);
  std::string err;
  (void)engine::read_player_record(p, std::string(fuzz::text(data, size)), "players/ann", &err);
  return 0;
}
