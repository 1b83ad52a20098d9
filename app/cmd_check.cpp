// quarnish check: what a world's map.sqlite holds, read without changing anything in it.
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/cli.h"
#include "app/commands.h"
#include "engine/api/loader.h"
#include "engine/core/numtext.h"
#include "engine/map/mapblock.h"
#include "engine/map/sqlite_storage.h"
#include "engine/mapgen/mapgen.h"

namespace app {

// Works on the map file directly, without a Session, so no package is loaded and no world is
// created. Findings are printed as they turn up and the check goes on, so one run lists them all;
// the status is settled at the end.
int cmd_check(int argc, char** argv) {
  Args args;
  if (auto e = parse_args(argc, argv, 2, {"world"}, {}, args)) return usage_error(*e);
  if (!args.positional.empty()) return usage_error("check takes no arguments, got \"" + args.positional[0] + "\"");
  std::string world = args.get("world").value_or(engine::project_root() + "/worlds/default");
  std::string path = world + "/map.sqlite";
  std::error_code ec;
  // With an error code passed in, exists() does not throw; a lookup that fails counts as no map.
  if (!std::filesystem::exists(path, ec)) {
    std::fprintf(stderr, "quarnish: %s: no such map\n", path.c_str());
    return 1;
  }
  engine::Settings meta(world + "/map_meta.txt");
  int chunksize = 5;
  if (auto e = meta.load()) {
    std::fprintf(stderr, "quarnish: %s\n", e->text().c_str());
    return 1;
  }
  // A value that is no number or lies outside 1..10 leaves the 5 set above.
  if (auto v = engine::parse_int(meta.get_or("chunksize", "5")); v && *v >= 1 && *v <= 10) chunksize = (int)*v;

  std::string err;
  auto store = engine::SqliteStorage::open(path, &err);
  if (!store) {
    std::fprintf(stderr, "quarnish: %s\n", err.c_str());
    return 1;
  }
  bool healthy = true;
  for (const std::string& line : store->integrity_check()) {
    std::printf("integrity: %s\n", line.c_str());
    // SQLite answers a clean check with the single line "ok"; any other line marks the map, and a
    // later "ok" cannot undo it.
    healthy = healthy && line == "ok";
  }
  // Every stored block is decoded (names only: no package is loaded), and the blocks each chunk
  // holds are counted, so that a chunk stored in part shows.
  engine::Registry reg;
  std::map<engine::Pos, int> generated_in_chunk;
  size_t blocks = 0, damaged = 0;
  for (engine::Pos bpos : store->list()) {
    ++blocks;
    engine::MapBlock b(bpos);
    auto data = store->load(bpos);
    // Decoding is tried only when the load gave data, and the message below uses the same test to
    // pick its reason. A damaged block skips the count, so its chunk can also show up as stored in
    // part.
    if (!data || !engine::deserialize_block(*data, b, reg, &err)) {
      std::printf("damaged block %s: %s\n", engine::pos_to_string(bpos).c_str(), data ? err.c_str() : "cannot be read");
      ++damaged;
      continue;
    }
    // Only blocks marked generated count. A chunk with none of them gets no entry and is not
    // reported.
    if (b.generated) ++generated_in_chunk[engine::Mapgen::chunk_of(engine::block_origin(bpos), chunksize)];
  }
  // With the default chunk size of 5, a whole chunk is 125 blocks; 124 counted would be reported.
  const int whole = chunksize * chunksize * chunksize;
  size_t partial = 0;
  for (auto& [chunk, n] : generated_in_chunk)
    if (n != whole) {
      std::printf("chunk %s stored in part: %d of %d blocks\n", engine::pos_to_string(chunk).c_str(), n, whole);
      ++partial;
    }
  std::vector<std::string> players = store->list_players();
  std::printf("%zu blocks, %zu damaged; %zu chunks, %zu stored in part; %zu players\n", blocks, damaged,
              generated_in_chunk.size(), partial, players.size());
  // Asked after the block and player reads, so read_errors() covers those as well.
  return healthy && damaged == 0 && partial == 0 && store->read_errors() == 0 ? 0 : 1;
}

}  // namespace app
