// quarnish check: what a world's map.sqlite holds, read without changing anything in it (opened
// read-only); with --repair, damaged block rows are moved aside so that their blocks are made again.
#include <unistd.h>

#include <cstdio>
#include <ctime>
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

namespace {

std::string key_text(int64_t key) {
  engine::Pos p = engine::block_from_key(key);
  return engine::block_key(p) == key ? engine::pos_to_string(p) : "key " + std::to_string(key);
}

}  // namespace

int cmd_check(int argc, char** argv) {
  Args args;
  if (auto e = parse_args(argc, argv, 2, {"world"}, {"repair"}, args)) return usage_error(*e);
  if (!args.positional.empty()) return usage_error("check takes no arguments, got \"" + args.positional[0] + "\"");
  const bool repair = args.has("repair");
  std::string world = args.get("world").value_or(engine::project_root() + "/worlds/default");
  std::string path = world + "/map.sqlite";
  std::error_code ec;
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
  if (auto v = engine::parse_int(meta.get_or("chunksize", "5")); v && *v >= 1 && *v <= 10) chunksize = (int)*v;

  std::string err;
  engine::SqliteStorage::Options opt;
  opt.read_only = !repair;
  auto store = engine::SqliteStorage::open(path, opt, &err);
  // A write cut short (a kill, a full disk) leaves its journal, which only a writer can roll
  // back; every command that opens the world does so, restoring the last save point.
  std::string journal = path + "-journal";
  if (!store && opt.read_only && std::filesystem::file_size(journal, ec) > 0 && !ec && access(path.c_str(), W_OK) == 0) {
    opt.read_only = false;
    store = engine::SqliteStorage::open(path, opt, &err);
    if (store) std::fprintf(stderr, "quarnish: %s: an unfinished write was rolled back to the last save point\n", path.c_str());
  }
  if (!store) {
    std::fprintf(stderr, "quarnish: %s\n", err.c_str());
    return 1;
  }
  bool healthy = true;
  for (const std::string& line : store->integrity_check()) {
    std::printf("integrity: %s\n", line.c_str());
    healthy = healthy && line == "ok";
  }
  // Every stored block is decoded (names only: no package is loaded), and the blocks each chunk
  // holds are counted, so that a chunk stored in part shows.
  auto reg = std::make_unique<engine::Registry>();
  std::map<engine::Pos, int> generated_in_chunk;
  size_t blocks = 0, damaged = 0;
  std::vector<engine::SqliteStorage::SetAside> aside;
  const int64_t now = (int64_t)std::time(nullptr);
  for (int64_t key : store->list_keys()) {
    ++blocks;
    const engine::Pos bpos = engine::block_from_key(key);
    const bool in_range = engine::block_key(bpos) == key;
    auto data = store->load_key(key);
    std::string why;
    if (!in_range) {
      why = "its key lies outside the range of block positions (each coordinate -2048..2047)";
    } else if (!data) {
      why = "cannot be read";
    } else {
      engine::MapBlock b(bpos);
      engine::DecodeFault fault;
      bool ok = engine::deserialize_block(*data, b, *reg, &err, &fault);
      // Names gathered from many blocks can fill one registry's ids: that says nothing about the
      // block, so it is read again with a fresh one.
      if (!ok && fault == engine::DecodeFault::out_of_ids) {
        reg = std::make_unique<engine::Registry>();
        ok = engine::deserialize_block(*data, b, *reg, &err, &fault);
      }
      if (ok) {
        if (b.generated) ++generated_in_chunk[engine::Mapgen::chunk_of(engine::block_origin(bpos), chunksize)];
        continue;
      }
      why = err;
    }
    std::printf("damaged block %s: %s\n", key_text(key).c_str(), why.c_str());
    ++damaged;
    if (repair && data) aside.push_back({key, std::move(*data), why, now});
  }
  size_t repaired = 0;
  if (!aside.empty()) {
    if (!store->set_aside(aside)) {
      std::fprintf(stderr, "quarnish: %s\n", store->last_error().c_str());
      return 1;
    }
    repaired = aside.size();
    for (const auto& r : aside)
      std::printf("set aside block %s: it will be generated again\n", key_text(r.key).c_str());
    // What was moved out no longer counts against the map.
    damaged -= repaired;
    blocks -= repaired;
  }
  for (const auto& r : store->list_set_aside()) {
    char when[32] = "?";
    std::time_t t = (std::time_t)r.time;
    if (std::tm tm{}; gmtime_r(&t, &tm)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &tm);
    std::printf("set-aside block %s (%zu bytes, %s): %s\n", key_text(r.key).c_str(), r.data.size(), when,
                r.reason.c_str());
  }
  const int whole = chunksize * chunksize * chunksize;
  size_t partial = 0;
  for (auto& [chunk, n] : generated_in_chunk)
    if (n != whole) {
      std::printf("chunk %s stored in part: %d of %d blocks\n", engine::pos_to_string(chunk).c_str(), n, whole);
      ++partial;
    }
  std::vector<std::string> players = store->list_players();
  size_t damaged_players = 0;
  for (const std::string& name : players) {
    std::string perr;
    if (!store->load_player(name, &perr) && !perr.empty()) {
      std::printf("damaged player %s: %s\n", name.c_str(), perr.c_str());
      ++damaged_players;
    }
  }
  std::printf("%zu blocks, %zu damaged; %zu chunks, %zu stored in part; %zu players\n", blocks, damaged,
              generated_in_chunk.size(), partial, players.size());
  // A repair leaves chunks stored in part on purpose: they are made whole on next use.
  const bool parts_ok = partial == 0 || repaired > 0;
  return healthy && damaged == 0 && parts_ok && damaged_players == 0 && store->read_errors() == 0 ? 0 : 1;
}

}  // namespace app
