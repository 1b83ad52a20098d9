#include "engine/api/worldfolder.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "engine/api/package.h"
#include "engine/core/numtext.h"

namespace fs = std::filesystem;

namespace engine {

std::optional<uint64_t> parse_seed(const std::string& raw) {
  std::string t(trim(raw));
  if (t.empty()) return std::nullopt;
  const bool negative = t[0] == '-';
  size_t start = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // A sign with nothing after it is not a number, so "+" falls through to the hash.
  bool digits = start < t.size();
  for (size_t i = start; i < t.size(); ++i) digits = digits && t[i] >= '0' && t[i] <= '9';
  if (digits) {
    // Exact arithmetic: the range decides, not the number of digits.
    constexpr unsigned __int128 kTop = (unsigned __int128)1 << 64;
    unsigned __int128 v = 0;
    // Stopping once v reaches 2^64 keeps the 128-bit value from overflowing however long the text
    // is. Leading zeros leave v at 0 and cost nothing.
    for (size_t i = start; i < t.size() && v < kTop; ++i) v = v * 10 + (unsigned)(t[i] - '0');
    if (!negative && v < kTop) return (uint64_t)v;
    // Unsigned subtraction wraps modulo 2^64: "-1" gives 2^64 - 1, and "-9223372036854775808"
    // gives 2^63. A number out of range reaches neither return and is hashed as text.
    if (negative && v <= ((unsigned __int128)1 << 63)) return (uint64_t)0 - (uint64_t)v;
  }
  // Anything else is words: FNV-1a, so the same text gives the same world.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : t) { h ^= c; h *= 1099511628211ull; }
  return h;
}

// A seed as stored in map_meta.txt: only a whole number in the 64-bit range (no text to hash).
std::optional<uint64_t> parse_world_seed(const std::string& raw) {
  std::string t(trim(raw));
  size_t start = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (start >= t.size() || t.size() - start > 20) return std::nullopt;
  for (size_t i = start; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  // Twenty digits may still be beyond 2^64: parse_seed hashes those, which must not happen here.
  constexpr unsigned __int128 kTop = (unsigned __int128)1 << 64;
  unsigned __int128 v = 0;
  for (size_t i = start; i < t.size(); ++i) v = v * 10 + (unsigned)(t[i] - '0');
  if (t[0] == '-' ? v > kTop / 2 : v >= kTop) return std::nullopt;
  return parse_seed(t);
}

std::optional<WorldFolder> WorldFolder::open(const WorldOptions& opt, const std::vector<std::string>& default_packages,
                                             std::string* error) {
  WorldFolder w;
  w.path = opt.path;
  auto fail = [&](const std::string& msg) -> std::optional<WorldFolder> {
    if (error) *error = msg;
    return std::nullopt;
  };
  // A bad value is reported at the line it was read from, like a malformed line.
  auto bad_value = [&](const Settings& file, std::string_view key, const std::string& msg) {
    return fail(ParseError{file.path(), file.line_of(key), msg}.text());
  };
  std::error_code ec;
  if (fs::exists(w.path, ec) && !fs::is_directory(w.path, ec)) return fail(w.path + ": not a folder");

  w.world_mt = Settings(w.file("world.mt"));
  w.map_meta = Settings(w.file("map_meta.txt"));
  bool have_mt = fs::exists(w.world_mt.path(), ec);
  bool have_meta = fs::exists(w.map_meta.path(), ec);
  if (auto e = w.world_mt.load()) return fail(e->text());
  if (auto e = w.map_meta.load()) return fail(e->text());

  // world.mt
  if (have_mt) {
    // An emptied file (a failed copy, an editor gone wrong) would open the world with no packages
    // and store chunks of unknown nodes.
    if (w.world_mt.keys().empty())
      return fail(w.world_mt.path() + ": holds no settings (no gameid, no packages); refusing to open the world "
                                      "without its packages");
    w.gameid = w.world_mt.get_or("gameid", "quarnish");
    w.backend = w.world_mt.get_or("backend", "sqlite3");
    if (w.backend != "sqlite3") return bad_value(w.world_mt, "backend", "unsupported backend \"" + w.backend + "\"");
    for (const auto& key : w.world_mt.keys()) {
      if (key.rfind("load_mod_", 0) != 0) continue;
      std::string name = key.substr(9);
      auto on = w.world_mt.get_bool(key);
      if (!on) return bad_value(w.world_mt, key, "\"" + key + "\" must be true or false");
      if (!valid_package_name(name)) return bad_value(w.world_mt, key, "invalid package name \"" + name + "\"");
      if (name == "default" && !*on)
        return bad_value(w.world_mt, key, "\"" + key + " = false\" turns off the base game, which every world needs");
      if (*on) w.packages.push_back(name);
    }
  }
  if (opt.packages) {
    for (auto& p : *opt.packages)
      if (!valid_package_name(p)) return fail("invalid package name \"" + p + "\"");
  }

  // map_meta.txt
  if (have_meta) {
    // The seed of a world is never made up anew: its new chunks would not meet the stored ones,
    // and the file would be rewritten without the old seed. We write it as a whole number.
    auto seed_text = w.map_meta.get("seed");
    if (!seed_text)
      return fail(w.map_meta.path() + ": has no seed; refusing to open the world with another one");
    auto s = parse_world_seed(*seed_text);
    if (!s)
      return bad_value(w.map_meta, "seed", "\"seed\" must be a whole number from -2^63 to 2^64 - 1, got \"" +
                                               std::string(trim(*seed_text)).substr(0, 40) + "\"");
    w.seed = *s;
    w.mg_name = w.map_meta.get_or("mg_name", "v7");
    w.generator = w.map_meta.get_or("generator", "");
    if (auto cs = w.map_meta.get("chunksize")) {
      auto v = parse_int(*cs);
      if (!v || *v < 1 || *v > 10)
        return bad_value(w.map_meta, "chunksize", "\"chunksize\" must be a whole number from 1 to 10");
      w.chunksize = (int)*v;
    }
  }

  // Everything read and checked: now create what is missing.
  if (!have_mt) {
    w.created = true;
    w.packages = opt.packages ? *opt.packages : default_packages;
    w.world_mt.set("gameid", w.gameid);
    w.world_mt.set("backend", w.backend);
    for (auto& p : w.packages) w.world_mt.set("load_mod_" + p, "true");
  } else if (opt.packages) {
    // Asking for packages on an existing world enables them (and only adds).
    for (auto& p : *opt.packages) {
      if (std::find(w.packages.begin(), w.packages.end(), p) == w.packages.end()) {
        w.packages.push_back(p);
        w.world_mt.set("load_mod_" + p, "true");
      }
    }
  }
  if (!have_meta) {
    w.created = true;
    if (opt.mapgen) w.mg_name = *opt.mapgen;
    w.seed = opt.seed ? *opt.seed
                      : (uint64_t)std::chrono::system_clock::now().time_since_epoch().count() * 2654435761ull;
    w.map_meta.set("seed", std::to_string(w.seed));
    w.map_meta.set("mg_name", w.mg_name);
    w.map_meta.set("chunksize", std::to_string(w.chunksize));
  }
  w.existing = have_mt;
  w.new_mt_ = !have_mt;
  w.new_meta_ = !have_meta;
  w.dirty_mt_ = !have_mt || opt.packages.has_value();
  w.dirty_meta_ = !have_meta;
  return w;
}

void WorldFolder::record_generator(const std::string& package) {
  // An unchanged value returns early, so the file is not marked for saving without need.
  if (package == generator) return;
  generator = package;
  if (package.empty()) map_meta.remove("generator");
  else map_meta.set("generator", package);
  dirty_meta_ = true;
}

bool WorldFolder::commit(std::string* error) {
  // Both files are tested before either is written, so a clash on map_meta.txt leaves world.mt
  // unwritten too. The symlink test catches a link whose target is missing, for which exists() is
  // false.
  std::error_code ec;
  // Another command made this world since it was read: its files are kept, this one stops.
  for (auto [made, file] : {std::pair{new_mt_, &world_mt}, std::pair{new_meta_, &map_meta}})
    if (made && (fs::exists(file->path(), ec) || fs::is_symlink(file->path(), ec))) {
      if (error) *error = file->path() + ": was created by another command meanwhile; nothing written";
      return false;
    }
  fs::create_directories(path, ec);
  if (ec) {
    if (error) *error = path + ": cannot create folder: " + ec.message();
    return false;
  }
  if (dirty_mt_ && !world_mt.save()) {
    if (error) *error = world_mt.path() + ": cannot write";
    return false;
  }
  if (dirty_meta_ && !map_meta.save()) {
    if (error) *error = map_meta.path() + ": cannot write";
    return false;
  }
  // The new_ flags must be cleared along with the dirty ones: otherwise a later commit, say after
  // record_generator, would take this world's own files for another command's.
  dirty_mt_ = dirty_meta_ = new_mt_ = new_meta_ = false;
  return true;
}

}  // namespace engine
