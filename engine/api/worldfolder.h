#pragma once
// The world folder: world.mt (game id, enabled packages, backend) and map_meta.txt (seed,
// generator kind, chunk size). Missing files are created with defaults; a malformed file is an
// error naming file and line, and nothing in the folder is changed then.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/settings.h"

namespace engine {

struct WorldOptions {
  std::string path = "worlds/default";
  std::optional<std::vector<std::string>> packages;  // for a new world (or to enable more)
  std::optional<std::string> mapgen;                 // for a new world
  std::optional<uint64_t> seed;                      // for a new world
};

struct WorldFolder {
  std::string path;
  std::string gameid = "quarnish";
  std::string backend = "sqlite3";
  std::vector<std::string> packages;  // enabled, in the order world.mt lists them
  uint64_t seed = 0;
  std::string mg_name = "v7";
  std::string generator;  // the package that asked for mg_name in place of the engine's terrain, if any
  int chunksize = 5;
  bool created = false;  // the folder or one of its files was new
  bool existing = false;  // world.mt was there when the folder was read
  Settings world_mt, map_meta;

  // Reads the folder and fills in missing parts from the options and `default_packages`, in
  // memory only. On error returns nothing and sets `error`. Nothing is written before commit().
  static std::optional<WorldFolder> open(const WorldOptions& opt, const std::vector<std::string>& default_packages,
                                         std::string* error);
  std::string file(const std::string& name) const { return path + "/" + name; }
  // Creates the folder and writes the files that open() made or changed.
  bool commit(std::string* error);
  // Records in map_meta.txt (at the next commit) the package that replaced the engine's terrain
  // (empty: none). mg_name keeps the engine's kind the world was made with, so every session
  // loads the same packages' terrain registrations whichever package replaces the terrain.
  void record_generator(const std::string& package);

 private:
  bool dirty_mt_ = false, dirty_meta_ = false;
  bool new_mt_ = false, new_meta_ = false;  // absent when read
};

// The seed rule: a whole number (an optional sign, then digits) in the 64-bit range, that is
// -2^63 .. 2^64 - 1, is that number (a negative one taken modulo 2^64); any other text, longer
// numbers included, is hashed. Nothing only for empty text.
std::optional<uint64_t> parse_seed(const std::string& text);
// The seed of an existing world's map_meta.txt: a whole number in that range, else nothing.
std::optional<uint64_t> parse_world_seed(const std::string& text);

}  // namespace engine
