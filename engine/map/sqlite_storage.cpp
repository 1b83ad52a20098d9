#include "engine/map/sqlite_storage.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/core/log.h"
#include "engine/core/numtext.h"

namespace engine {

namespace {

// block_key() packs 12 bits per coordinate; a block outside would share a key with another.
bool storable(Pos b) {
  auto in = [](int v) { return v >= -2048 && v <= 2047; };
  return in(b.x) && in(b.y) && in(b.z);
}

std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

std::string column_text(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

void SqliteStorage::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void SqliteStorage::Closer::operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }

void SqliteStorage::fail(const std::string& what) {
  last_error_ = path_ + ": " + what;
  log().error(last_error_);
}

std::string SqliteStorage::reason() const {
  int code = sqlite3_errcode(db_.get()) & 0xff;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return "in use by another process (another quarnish on this world?)";
  return sqlite3_errmsg(db_.get());
}

SqliteStorage::Stmt SqliteStorage::prepare(const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql, -1, &st, nullptr) != SQLITE_OK) {
    last_error_ = reason();
    sqlite3_finalize(st);
    return nullptr;
  }
  return Stmt(st);
}

bool SqliteStorage::exec(const char* sql) {
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  last_error_ = reason();
  return false;
}

constexpr const char* kCreateBlocks = "CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB)";
constexpr const char* kCreatePlayers = "CREATE TABLE players (name TEXT PRIMARY KEY, data TEXT)";
constexpr const char* kCreateMeta = "CREATE TABLE meta (key TEXT PRIMARY KEY, value BLOB)";

bool SqliteStorage::create_new(const std::string& path, std::string* error) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec)) return true;
  std::string tmp = path + ".new-" + std::to_string(getpid());
  std::filesystem::remove(tmp, ec);
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  bool ok = rc == SQLITE_OK && sqlite3_exec(raw, kCreateBlocks, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(raw, kCreatePlayers, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(raw, kCreateMeta, nullptr, nullptr, nullptr) == SQLITE_OK;
  std::string why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
  sqlite3_close_v2(raw);
  // link() never replaces: when another process made the file first, theirs stays and ours goes.
  if (ok && link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    why = std::strerror(errno);
    ok = false;
  }
  std::filesystem::remove(tmp, ec);
  std::filesystem::remove(tmp + "-journal", ec);
  if (!ok && error) *error = path + ": cannot create: " + why;
  return ok;
}

std::unique_ptr<SqliteStorage> SqliteStorage::open(const std::string& path, std::string* error) {
  auto s = std::make_unique<SqliteStorage>(Key());
  s->path_ = path;
  auto fail = [&](const std::string& why) -> std::unique_ptr<SqliteStorage> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail("is a folder, not a map file");
  if (!create_new(path, error)) return nullptr;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("is not a regular file");
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  s->db_.reset(raw);  // closed on every return, even when opening failed
  if (rc != SQLITE_OK) return fail(std::string("cannot open: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  sqlite3_extended_result_codes(raw, 1);
  // Another process keeps its lock for its whole session, so waiting long gains nothing.
  sqlite3_busy_timeout(raw, 100);
  if (sqlite3_db_readonly(raw, "main") == 1) return fail("cannot be written");
  // One process at a time keeps a world: the lock taken below is held until the file is closed.
  if (!s->exec("PRAGMA locking_mode = EXCLUSIVE")) return fail(s->last_error_);
  // Take the lock before looking: two commands started at once must not both find a new file.
  if (!s->exec("BEGIN EXCLUSIVE"))
    return fail((sqlite3_errcode(raw) & 0xff) == SQLITE_NOTADB ? "not a map database (" + s->last_error_ + ")"
                                                                 : s->last_error_);
  std::string why;
  if (!s->check_layout(&why)) {
    s->exec("ROLLBACK");
    return fail(why);
  }
  if (!s->exec("COMMIT")) return fail(s->last_error_);
  s->load_ = s->prepare("SELECT data FROM blocks WHERE pos = ?");
  s->save_ = s->prepare("INSERT OR REPLACE INTO blocks (pos, data) VALUES (?, ?)");
  s->list_ = s->prepare("SELECT pos FROM blocks");
  s->load_player_ = s->prepare("SELECT data FROM players WHERE name = ?");
  s->save_player_ = s->prepare("INSERT OR REPLACE INTO players (name, data) VALUES (?, ?)");
  s->load_meta_ = s->prepare("SELECT value FROM meta WHERE key = ?");
  s->save_meta_ = s->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
  s->erase_meta_ = s->prepare("DELETE FROM meta WHERE key = ?");
  if (!s->load_ || !s->save_ || !s->list_ || !s->load_player_ || !s->save_player_ || !s->load_meta_ ||
      !s->save_meta_ || !s->erase_meta_)
    return fail(s->last_error_);
  s->last_error_.clear();
  return s;
}

bool SqliteStorage::check_table(const char* table, const std::vector<std::string>& want, std::string* why) {
  Stmt info = prepare((std::string("PRAGMA table_info(") + table + ")").c_str());  // fixed names only
  std::vector<std::string> cols;
  while (info && sqlite3_step(info.get()) == SQLITE_ROW)
    cols.push_back(column_text(info.get(), 1) + " " + lower(column_text(info.get(), 2)) + " " +
                   column_text(info.get(), 5));
  if (cols == want) return true;
  *why = std::string("table \"") + table + "\" is not laid out as quarnish lays it out; leaving it alone";
  return false;
}

// Only reads, unless the file holds no tables at all (an empty file): then it creates ours. A file
// with anything else in it is someone else's, and stays untouched.
bool SqliteStorage::check_layout(std::string* why) {
  Stmt tables = prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  if (!tables) {
    *why = (sqlite3_errcode(db_.get()) & 0xff) == SQLITE_NOTADB ? "not a map database (" + last_error_ + ")" : last_error_;
    return false;
  }
  std::set<std::string> names;
  int rc;
  while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) names.insert(column_text(tables.get(), 0));
  if (rc != SQLITE_DONE) {
    *why = reason();
    return false;
  }
  tables.reset();
  if (!names.count("blocks") && !names.empty()) {
    *why = "is a SQLite database without a \"blocks\" table, not a map; leaving it alone";
    return false;
  }
  for (const std::string& n : names)
    if (n != "blocks" && n != "players" && n != "meta") {
      *why = "holds a table \"" + n.substr(0, 60) + "\" of another program, not a map; leaving it alone";
      return false;
    }
  if (names.empty() && !exec(kCreateBlocks)) {
    *why = "cannot create the blocks table: " + last_error_;
    return false;
  }
  if (!check_table("blocks", {"pos integer 1", "data blob 0"}, why)) return false;
  // A world from before player data moved into the map gets the table now.
  if (!names.count("players") && !exec(kCreatePlayers)) {
    *why = "cannot create the players table: " + last_error_;
    return false;
  }
  if (!check_table("players", {"name text 1", "data text 0"}, why)) return false;
  // Older worlds have no named records yet.
  if (!names.count("meta") && !exec(kCreateMeta)) {
    *why = "cannot create the meta table: " + last_error_;
    return false;
  }
  return check_table("meta", {"key text 1", "value blob 0"}, why);
}

std::optional<std::string> SqliteStorage::load(Pos bpos) {
  if (!storable(bpos)) return std::nullopt;
  std::lock_guard lock(mutex_);
  sqlite3_stmt* st = load_.get();
  sqlite3_bind_int64(st, 1, block_key(bpos));
  int rc = sqlite3_step(st);
  std::optional<std::string> out;
  if (rc == SQLITE_ROW) {
    const char* p = static_cast<const char*>(sqlite3_column_blob(st, 0));
    out = std::string(p ? p : "", (size_t)sqlite3_column_bytes(st, 0));
  } else if (rc != SQLITE_DONE) {
    ++read_errors_;
    fail("cannot read block " + pos_to_string(bpos) + ": " + reason());
  }
  sqlite3_reset(st);
  return out;
}

std::optional<std::string> SqliteStorage::load_player(const std::string& name, std::string* error) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* st = load_player_.get();
  sqlite3_bind_text(st, 1, name.data(), (int)name.size(), SQLITE_TRANSIENT);
  int rc = sqlite3_step(st);
  std::optional<std::string> out;
  if (rc == SQLITE_ROW) {
    out = column_text(st, 0);
  } else if (rc != SQLITE_DONE) {
    ++read_errors_;
    fail("cannot read player " + name + ": " + reason());
    if (error) *error = last_error_;
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return out;
}

std::optional<std::string> SqliteStorage::load_meta(const std::string& key, std::string* error) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* st = load_meta_.get();
  sqlite3_bind_text(st, 1, key.data(), (int)key.size(), SQLITE_TRANSIENT);
  int rc = sqlite3_step(st);
  std::optional<std::string> out;
  if (rc == SQLITE_ROW) {
    const char* p = static_cast<const char*>(sqlite3_column_blob(st, 0));
    out = std::string(p ? p : "", (size_t)sqlite3_column_bytes(st, 0));
  } else if (rc != SQLITE_DONE) {
    ++read_errors_;
    fail("cannot read record " + key + ": " + reason());
    if (error) *error = last_error_;
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return out;
}

bool SqliteStorage::save(const BlockBatch& batch) { return save_point(batch, {}, {}); }

bool SqliteStorage::save_point(const BlockBatch& blocks, const PlayerRecords& players, const MetaRecords& meta) {
  std::lock_guard lock(mutex_);
  for (const auto& [p, d] : blocks)
    if (!storable(p)) {
      fail("block " + pos_to_string(p) + " is outside the range the map can store");
      return false;
    }
  if (blocks.empty() && players.empty() && meta.empty()) return true;
  if (!exec("BEGIN")) {
    fail("cannot start writing: " + last_error_);
    return false;
  }
  if (!write(blocks, players, meta)) {
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  if (!exec("COMMIT")) {
    fail("cannot finish writing: " + last_error_ + "; nothing was written");
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

bool SqliteStorage::write(const BlockBatch& blocks, const PlayerRecords& players, const MetaRecords& meta) {
  auto step = [&](sqlite3_stmt* st, const std::string& what) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) return true;
    fail("cannot write " + what + ": " + reason() + "; nothing was written");
    return false;
  };
  for (const auto& [p, d] : blocks) {
    sqlite3_bind_int64(save_.get(), 1, block_key(p));
    sqlite3_bind_blob64(save_.get(), 2, d.data(), d.size(), SQLITE_STATIC);
    if (!step(save_.get(), "block " + pos_to_string(p))) return false;
  }
  for (const auto& [name, data] : players) {
    sqlite3_bind_text(save_player_.get(), 1, name.data(), (int)name.size(), SQLITE_STATIC);
    sqlite3_bind_text64(save_player_.get(), 2, data.data(), data.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (!step(save_player_.get(), "player " + name)) return false;
  }
  for (const auto& [key, value] : meta) {
    sqlite3_stmt* st = value ? save_meta_.get() : erase_meta_.get();
    sqlite3_bind_text(st, 1, key.data(), (int)key.size(), SQLITE_STATIC);
    // An empty value is still a value: bind it as a zero-length blob, never as NULL.
    if (value) sqlite3_bind_blob64(st, 2, value->data() ? value->data() : "", value->size(), SQLITE_STATIC);
    if (!step(st, "record " + key)) return false;
  }
  return true;
}

std::vector<Pos> SqliteStorage::list() {
  std::lock_guard lock(mutex_);
  std::vector<Pos> out;
  sqlite3_stmt* st = list_.get();
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(block_from_key(sqlite3_column_int64(st, 0)));
  if (rc != SQLITE_DONE) {
    ++read_errors_;
    fail("cannot list blocks: " + reason());
  }
  sqlite3_reset(st);
  return out;
}

std::vector<std::string> SqliteStorage::list_players() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  Stmt st = prepare("SELECT name FROM players ORDER BY name");
  while (st && sqlite3_step(st.get()) == SQLITE_ROW) out.push_back(column_text(st.get(), 0));
  return out;
}

std::vector<std::string> SqliteStorage::integrity_check() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  Stmt st = prepare("PRAGMA integrity_check");
  if (!st) return {"cannot run the integrity check: " + last_error_};
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) out.push_back(column_text(st.get(), 0));
  if (rc != SQLITE_DONE) out.push_back("the integrity check stopped: " + reason());
  return out;
}

std::unique_ptr<MapStorage> open_sqlite_storage(const std::string& path, std::string* error) {
  return SqliteStorage::open(path, error);
}

}  // namespace engine
