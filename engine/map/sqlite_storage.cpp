#include "engine/map/sqlite_storage.h"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/numtext.h"

namespace engine {

namespace {

// block_key() packs 12 bits per coordinate; a block outside would share a key with another.
bool storable(Pos b) {
  // Twelve bits hold 4096 values, here -2048 to 2047, so a coordinate of 2048 is already refused.
  auto in = [](int v) { return v >= -2048 && v <= 2047; };
  return in(b.x) && in(b.y) && in(b.z);
}

bool key_in_range(int64_t key) { return storable(block_from_key(key)) && block_key(block_from_key(key)) == key; }

// The cast to unsigned char is needed because tolower() is undefined for negative values other
// than EOF.
std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// Copies the text, since SQLite's pointer is good only until the statement moves on. A NULL column
// becomes an empty string.
std::string column_text(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}

std::string column_blob(sqlite3_stmt* st, int col) {
  const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
  return std::string(p ? p : "", (size_t)sqlite3_column_bytes(st, col));
}

}  // namespace

// The v2 close waits for statements that are still open, so the connection may be released before
// the statements prepared on it. Both closers accept null.
void SqliteStorage::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void SqliteStorage::Closer::operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }

// Records the message with the path in front and logs it. exec() and prepare() only set
// last_error_, leaving it to their callers to add context and report.
void SqliteStorage::fail(const std::string& what) {
  last_error_ = path_ + ": " + what;
  log().error(last_error_);
}

// Describes the connection's latest error, so it has to run before another SQLite call replaces
// that error. The mask reduces an extended code to its primary one: 517 (SQLITE_BUSY_SNAPSHOT) &
// 0xff is 5, SQLITE_BUSY.
std::string SqliteStorage::reason() const {
  int code = sqlite3_errcode(db_.get()) & 0xff;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return "in use by another process (another quarnish on this world?)";
  return sqlite3_errmsg(db_.get());
}

// Returns an empty Stmt on failure, with the cause in last_error_.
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
constexpr const char* kCreateDamaged =
    "CREATE TABLE IF NOT EXISTS damaged_blocks (pos INTEGER, data BLOB, reason TEXT, time INTEGER)";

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

std::unique_ptr<SqliteStorage> SqliteStorage::open(const std::string& path, const Options& opt, std::string* error) {
  auto s = std::make_unique<SqliteStorage>(Key());
  s->path_ = path;
  auto fail = [&](const std::string& why) -> std::unique_ptr<SqliteStorage> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail("is a folder, not a map file");
  const bool exists = std::filesystem::exists(path, ec);
  if (opt.read_only && !exists) return fail("no such map");
  // An empty file where a world was kept is what a failed copy or a full disk leaves: taking it
  // as a new map would generate the world afresh over whatever should have been there.
  if (opt.existing_world && exists && std::filesystem::is_regular_file(path, ec) &&
      std::filesystem::file_size(path, ec) == 0 && !ec)
    return fail("is empty (0 bytes) in a world that exists: not taken as a new map; left as it is (remove it to "
                "start the map afresh)");
  if (!opt.read_only && !create_new(path, error)) return nullptr;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("is not a regular file");
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, opt.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
  s->db_.reset(raw);  // closed on every return, even when opening failed
  if (rc != SQLITE_OK) return fail(std::string("cannot open: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  sqlite3_extended_result_codes(raw, 1);
  // Another process keeps its lock for its whole session, so waiting long gains nothing.
  sqlite3_busy_timeout(raw, 100);
  if (!opt.read_only && sqlite3_db_readonly(raw, "main") == 1) return fail("cannot be written");
  // One process at a time keeps a world: the lock taken below is held until the file is closed.
  if (!s->exec("PRAGMA locking_mode = EXCLUSIVE")) return fail(s->last_error_);
  // Take the lock before looking: two commands started at once must not both find a new file.
  // A reader takes the shared lock, which a writer's session excludes all the same.
  if (!s->exec(opt.read_only ? "BEGIN" : "BEGIN EXCLUSIVE"))
    return fail((sqlite3_errcode(raw) & 0xff) == SQLITE_NOTADB ? "not a map database (" + s->last_error_ + ")"
                                                                 : s->last_error_);
  std::string why;
  if (!s->check_layout(opt.read_only, &why)) {
    s->exec("ROLLBACK");
    return fail(why);
  }
  if (!s->exec("COMMIT")) return fail(s->last_error_);
  s->load_ = s->prepare("SELECT data FROM blocks WHERE pos = ?");
  s->load_range_ = s->prepare("SELECT pos, data FROM blocks WHERE pos BETWEEN ? AND ? ORDER BY pos");
  s->save_ = s->prepare("INSERT OR REPLACE INTO blocks (pos, data) VALUES (?, ?)");
  s->list_ = s->prepare("SELECT pos FROM blocks");
  if (!s->load_ || !s->load_range_ || !s->save_ || !s->list_) return fail(s->last_error_);
  // A read-only map from before these tables reads as holding no players and no records.
  if (s->has_players_) {
    s->load_player_ = s->prepare("SELECT data FROM players WHERE name = ?");
    s->save_player_ = s->prepare("INSERT OR REPLACE INTO players (name, data) VALUES (?, ?)");
    if (!s->load_player_ || !s->save_player_) return fail(s->last_error_);
  }
  if (s->has_meta_) {
    s->load_meta_ = s->prepare("SELECT value FROM meta WHERE key = ?");
    s->save_meta_ = s->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
    s->erase_meta_ = s->prepare("DELETE FROM meta WHERE key = ?");
    if (!s->load_meta_ || !s->save_meta_ || !s->erase_meta_) return fail(s->last_error_);
  }
  s->read_only_ = opt.read_only;
  s->last_error_.clear();
  return s;
}

// Turns each column into "name type key", such as "pos integer 1", where the last part is its
// place in the primary key or 0. Order and number of columns must match too. If the query cannot
// be prepared, the list stays empty and the table is refused.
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
bool SqliteStorage::check_layout(bool read_only, std::string* why) {
  Stmt objects = prepare("SELECT type, name, sql FROM sqlite_master");
  if (!objects) {
    *why = (sqlite3_errcode(db_.get()) & 0xff) == SQLITE_NOTADB ? "not a map database (" + last_error_ + ")" : last_error_;
    return false;
  }
  std::set<std::string> names;
  int rc;
  while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
    const std::string type = column_text(objects.get(), 0), name = column_text(objects.get(), 1).substr(0, 60);
    // A trigger or a view runs SQL of another program on our writes and reads (one that deletes
    // the players on every block written): refused, never run.
    if (type == "trigger" || type == "view") {
      *why = "holds a " + type + " \"" + name + "\" of another program, which would change what reading or writing the "
             "map does; leaving it alone";
      return false;
    }
    // An index changes nothing, unless it is a unique one that could refuse our writes.
    if (type == "index" && lower(column_text(objects.get(), 2)).rfind("create unique", 0) == 0) {
      *why = "holds a unique index \"" + name + "\" of another program, which could refuse writes; leaving it alone";
      return false;
    }
    if (type == "table") names.insert(column_text(objects.get(), 1));
  }
  if (rc != SQLITE_DONE) {
    *why = reason();
    return false;
  }
  objects.reset();
  if (!names.count("blocks") && !names.empty()) {
    *why = "is a SQLite database without a \"blocks\" table, not a map; leaving it alone";
    return false;
  }
  for (const std::string& n : names)
    if (n != "blocks" && n != "players" && n != "meta" && n != "damaged_blocks") {
      *why = "holds a table \"" + n.substr(0, 60) + "\" of another program, not a map; leaving it alone";
      return false;
    }
  if (names.empty()) {
    if (read_only) {
      *why = "holds no map yet";
      return false;
    }
    if (!exec(kCreateBlocks)) {
      *why = "cannot create the blocks table: " + last_error_;
      return false;
    }
  }
  if (!check_table("blocks", {"pos integer 1", "data blob 0"}, why)) return false;
  // Worlds from before player data and named records moved into the map get their tables now.
  has_players_ = names.count("players") || (!read_only && exec(kCreatePlayers));
  if (!has_players_ && !read_only) {
    *why = "cannot create the players table: " + last_error_;
    return false;
  }
  if (has_players_ && !check_table("players", {"name text 1", "data text 0"}, why)) return false;
  has_meta_ = names.count("meta") || (!read_only && exec(kCreateMeta));
  if (!has_meta_ && !read_only) {
    *why = "cannot create the meta table: " + last_error_;
    return false;
  }
  if (has_meta_ && !check_table("meta", {"key text 1", "value blob 0"}, why)) return false;
  return !names.count("damaged_blocks") ||
         check_table("damaged_blocks", {"pos integer 0", "data blob 0", "reason text 0", "time integer 0"}, why);
}

std::optional<std::string> SqliteStorage::load(Pos bpos) {
  if (!storable(bpos)) return std::nullopt;
  return load_row(block_key(bpos), true);
}

std::optional<std::string> SqliteStorage::load_row(int64_t key, bool by_position) {
  ReadLock lock(*this);
  sqlite3_stmt* st = load_.get();
  sqlite3_bind_int64(st, 1, key);
  int rc = sqlite3_step(st);
  std::optional<std::string> out;
  if (rc == SQLITE_ROW) {
    out = column_blob(st, 0);
  } else if (rc != SQLITE_DONE) {
    ++read_errors_;
    fail("cannot read block " + (by_position ? pos_to_string(block_from_key(key)) : "key " + std::to_string(key)) + ": " +
         reason());
  }
  sqlite3_reset(st);
  return out;
}

void SqliteStorage::load_many(const std::vector<Pos>& want, BlockBatch& found, std::vector<Pos>& absent) {
  std::vector<int64_t> keys;
  keys.reserve(want.size());
  for (Pos b : want)
    if (storable(b)) keys.push_back(block_key(b));
    else absent.push_back(b);  // as load() answers for it
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  ReadLock lock(*this);
  sqlite3_stmt* st = load_range_.get();
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[j - 1] + 1) ++j;
    // Keys of storable blocks form one unbroken range, so every row between two of them is one
    // of the run's blocks.
    const int64_t lo = keys[i], hi = keys[j - 1];
    sqlite3_bind_int64(st, 1, lo);
    sqlite3_bind_int64(st, 2, hi);
    int64_t next = lo;  // keys below this are answered
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const int64_t k = sqlite3_column_int64(st, 0);
      for (; next < k; ++next) absent.push_back(block_from_key(next));
      found.emplace_back(block_from_key(k), column_blob(st, 1));
      next = k + 1;
    }
    if (rc == SQLITE_DONE) {
      for (; next <= hi; ++next) absent.push_back(block_from_key(next));
    } else {
      ++read_errors_;
      fail("cannot read blocks " + pos_to_string(block_from_key(next)) + " to " + pos_to_string(block_from_key(hi)) +
           ": " + reason());
    }
    sqlite3_reset(st);
    i = j;
  }
}

std::optional<std::string> SqliteStorage::load_player(const std::string& name, std::string* error) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* st = load_player_.get();
  if (!st) return std::nullopt;
  sqlite3_bind_text(st, 1, name.data(), (int)name.size(), SQLITE_TRANSIENT);
  int rc = sqlite3_step(st);
  std::optional<std::string> out;
  if (rc == SQLITE_ROW) {
    // We only ever write a non-empty text record: anything else is damage, not a blank player
    // (read as one, the next save point would write over what is left of the record).
    const int type = sqlite3_column_type(st, 0);
    if (type != SQLITE_TEXT || sqlite3_column_bytes(st, 0) == 0) {
      const char* what = type == SQLITE_NULL ? "NULL" : type == SQLITE_BLOB ? "a BLOB" : type == SQLITE_TEXT ? "empty"
                                                                                                              : "a number";
      last_error_ = path_ + ": player " + name + ": the stored record is damaged (" + what +
                    "); kept as it is, and the player cannot join until it is mended";
      if (error) *error = last_error_;
    } else {
      out = column_text(st, 0);
    }
  } else if (rc != SQLITE_DONE) {
    ++read_errors_;
    fail("cannot read player " + name + ": " + reason());
    if (error) *error = last_error_;
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return out;
}

void SqliteStorage::load_meta_many(const std::vector<std::string>& keys, std::vector<std::optional<std::string>>& out,
                                   std::vector<std::string>& errors) {
  ReadLock lock(*this);
  for (size_t k = 0; k < keys.size(); ++k) out[k] = load_meta(keys[k], &errors[k]);
}

std::optional<std::string> SqliteStorage::load_meta(const std::string& key, std::string* error) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* st = load_meta_.get();
  if (!st) return std::nullopt;
  sqlite3_bind_text(st, 1, key.data(), (int)key.size(), SQLITE_TRANSIENT);
  int rc = sqlite3_step(st);
  std::optional<std::string> out;
  if (rc == SQLITE_ROW) {
    out = column_blob(st, 0);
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
  // One writer at a time. Reads go on between its statements (the lock is taken per statement):
  // a save point of many blocks would otherwise stop every generation worker that reads. No read
  // meets a row of the open transaction, as the map answers for the blocks it writes from memory
  // until the store has them.
  std::lock_guard writing(write_mutex_);
  {
    std::lock_guard lock(mutex_);
    for (const auto& [p, d] : blocks)
      if (!storable(p)) {
        fail("block " + pos_to_string(p) + " is outside the range the map can store");
        return false;
      }
    if (blocks.empty() && players.empty() && meta.empty()) return true;
    if (read_only_ || (!players.empty() && !save_player_) || (!meta.empty() && !save_meta_)) {
      fail("opened only for reading; nothing was written");
      return false;
    }
  }
  return transaction([&] { return write(blocks, players, meta); });
}

bool SqliteStorage::write(const BlockBatch& blocks, const PlayerRecords& players, const MetaRecords& meta) {
  // Under mutex_, from binding to reset, so that reads can go between statements.
  auto step = [&](sqlite3_stmt* st, const std::string& what) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) return true;
    fail("cannot write " + what + ": " + reason() + "; nothing was written");
    return false;
  };
  for (const auto& [p, d] : blocks) {
    for (int i = 0; i < 64 && readers_waiting_.load() > 0; ++i) std::this_thread::yield();
    std::lock_guard lock(mutex_);
    sqlite3_bind_int64(save_.get(), 1, block_key(p));
    sqlite3_bind_blob64(save_.get(), 2, d.data(), d.size(), SQLITE_STATIC);
    if (!step(save_.get(), "block " + pos_to_string(p))) return false;
  }
  std::lock_guard lock(mutex_);  // the players and records are few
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
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const int64_t key = sqlite3_column_int64(st, 0);
    if (key_in_range(key)) out.push_back(block_from_key(key));  // others would alias another block
  }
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
  if (!has_players_) return out;
  Stmt st = prepare("SELECT name FROM players ORDER BY name");
  while (st && sqlite3_step(st.get()) == SQLITE_ROW) out.push_back(column_text(st.get(), 0));
  return out;
}

std::vector<int64_t> SqliteStorage::list_keys() {
  std::lock_guard lock(mutex_);
  std::vector<int64_t> out;
  sqlite3_stmt* st = list_.get();
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
  if (rc != SQLITE_DONE) {
    ++read_errors_;
    fail("cannot list blocks: " + reason());
  }
  sqlite3_reset(st);
  return out;
}

std::optional<std::string> SqliteStorage::load_key(int64_t key) { return load_row(key, false); }

bool SqliteStorage::transaction(const std::function<bool()>& body) {
  std::unique_lock lock(mutex_);
  if (!exec("BEGIN")) {
    fail("cannot start writing: " + last_error_);
    return false;
  }
  lock.unlock();  // the body locks per statement where reads may go between them
  const bool done = body();
  lock.lock();
  if (!done) {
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

bool SqliteStorage::set_aside(const std::vector<SetAside>& rows) {
  std::lock_guard writing(write_mutex_);
  std::lock_guard lock(mutex_);
  if (rows.empty()) return true;
  if (read_only_) {
    fail("opened only for reading; nothing was set aside");
    return false;
  }
  return transaction([&] {
    if (!exec(kCreateDamaged)) {
      fail("cannot create the damaged_blocks table: " + last_error_ + "; nothing was set aside");
      return false;
    }
    Stmt put = prepare("INSERT INTO damaged_blocks (pos, data, reason, time) VALUES (?, ?, ?, ?)");
    Stmt del = prepare("DELETE FROM blocks WHERE pos = ?");
    if (!put || !del) {
      fail(last_error_ + "; nothing was set aside");
      return false;
    }
    for (const SetAside& r : rows) {
      sqlite3_bind_int64(put.get(), 1, r.key);
      sqlite3_bind_blob64(put.get(), 2, r.data.data() ? r.data.data() : "", r.data.size(), SQLITE_STATIC);
      sqlite3_bind_text(put.get(), 3, r.reason.data(), (int)r.reason.size(), SQLITE_STATIC);
      sqlite3_bind_int64(put.get(), 4, r.time);
      sqlite3_bind_int64(del.get(), 1, r.key);
      for (sqlite3_stmt* st : {put.get(), del.get()}) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
          fail("cannot set aside block key " + std::to_string(r.key) + ": " + reason() + "; nothing was set aside");
          return false;
        }
      }
      sqlite3_clear_bindings(put.get());
    }
    return true;
  });
}

std::vector<SqliteStorage::SetAside> SqliteStorage::list_set_aside() {
  std::lock_guard lock(mutex_);
  std::vector<SetAside> out;
  Stmt exists = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'damaged_blocks'");
  if (!exists || sqlite3_step(exists.get()) != SQLITE_ROW) return out;
  Stmt st = prepare("SELECT pos, data, reason, time FROM damaged_blocks ORDER BY rowid");
  while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
    SetAside r;
    r.key = sqlite3_column_int64(st.get(), 0);
    r.data = column_blob(st.get(), 1);
    r.reason = column_text(st.get(), 2);
    r.time = sqlite3_column_int64(st.get(), 3);
    out.push_back(std::move(r));
  }
  return out;
}

// A sound database gives the single row "ok", so success is a list with that one entry, not an
// empty list.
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

std::unique_ptr<MapStorage> open_sqlite_storage(const std::string& path, std::string* error, bool existing_world) {
  SqliteStorage::Options opt;
  opt.existing_world = existing_world;
  return SqliteStorage::open(path, opt, error);
}

}  // namespace engine
