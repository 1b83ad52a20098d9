#include "engine/map/sqlite_storage.h"

#include <sqlite3.h>

#include <cctype>
#include <filesystem>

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

std::unique_ptr<SqliteStorage> SqliteStorage::open(const std::string& path, std::string* error) {
  auto s = std::make_unique<SqliteStorage>(Key());
  s->path_ = path;
  auto fail = [&](const std::string& why) -> std::unique_ptr<SqliteStorage> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail("is a folder, not a map file");
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  s->db_.reset(raw);  // closed on every return, even when opening failed
  if (rc != SQLITE_OK) return fail(std::string("cannot open: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  sqlite3_extended_result_codes(raw, 1);
  // Another process keeps its lock for its whole session, so waiting long gains nothing.
  sqlite3_busy_timeout(raw, 100);
  if (sqlite3_db_readonly(raw, "main") == 1) return fail("cannot be written");
  // One process at a time keeps a world: the lock taken below is held until the file is closed.
  if (!s->exec("PRAGMA locking_mode = EXCLUSIVE")) return fail(s->last_error_);
  std::string why;
  if (!s->check_layout(&why)) return fail(why);
  if (!s->exec("BEGIN EXCLUSIVE") || !s->exec("COMMIT")) return fail(s->last_error_);
  s->load_ = s->prepare("SELECT data FROM blocks WHERE pos = ?");
  s->save_ = s->prepare("INSERT OR REPLACE INTO blocks (pos, data) VALUES (?, ?)");
  s->list_ = s->prepare("SELECT pos FROM blocks");
  if (!s->load_ || !s->save_ || !s->list_) return fail(s->last_error_);
  s->last_error_.clear();
  return s;
}

// Only reads, unless the file holds no tables at all (a new file): then it creates ours. A file
// with anything else in it is someone else's, and stays untouched.
bool SqliteStorage::check_layout(std::string* why) {
  Stmt tables = prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  if (!tables) {
    *why = (sqlite3_errcode(db_.get()) & 0xff) == SQLITE_NOTADB ? "not a map database (" + last_error_ + ")" : last_error_;
    return false;
  }
  int count = 0, rc;
  bool have_blocks = false;
  while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
    ++count;
    have_blocks = have_blocks || column_text(tables.get(), 0) == "blocks";
  }
  if (rc != SQLITE_DONE) {
    *why = reason();
    return false;
  }
  tables.reset();
  if (!have_blocks) {
    if (count > 0) {
      *why = "is a SQLite database without a \"blocks\" table, not a map; leaving it alone";
      return false;
    }
    if (exec("CREATE TABLE blocks (pos INTEGER PRIMARY KEY, data BLOB)")) return true;
    *why = "cannot create the blocks table: " + last_error_;
    return false;
  }
  Stmt info = prepare("PRAGMA table_info(blocks)");
  std::vector<std::string> cols;
  while (info && sqlite3_step(info.get()) == SQLITE_ROW)
    cols.push_back(column_text(info.get(), 1) + " " + lower(column_text(info.get(), 2)) + " " +
                   column_text(info.get(), 5));
  if (cols != std::vector<std::string>{"pos integer 1", "data blob 0"}) {
    *why = "table \"blocks\" is not laid out as (pos INTEGER PRIMARY KEY, data BLOB); leaving it alone";
    return false;
  }
  return true;
}

std::optional<std::string> SqliteStorage::load(Pos bpos) {
  if (!storable(bpos)) return std::nullopt;
  sqlite3_stmt* st = load_.get();
  sqlite3_bind_int64(st, 1, block_key(bpos));
  int rc = sqlite3_step(st);
  std::optional<std::string> out;
  if (rc == SQLITE_ROW) {
    const char* p = static_cast<const char*>(sqlite3_column_blob(st, 0));
    out = std::string(p ? p : "", (size_t)sqlite3_column_bytes(st, 0));
  } else if (rc != SQLITE_DONE) {
    broken_ = true;
    fail("cannot read block " + pos_to_string(bpos) + ": " + reason());
  }
  sqlite3_reset(st);
  return out;
}

bool SqliteStorage::save(const std::vector<std::pair<Pos, std::string>>& batch) {
  if (broken_) {
    fail("not writing blocks: an earlier read failed, and a block that could not be read must not be replaced");
    return false;
  }
  for (const auto& [p, d] : batch)
    if (!storable(p)) {
      fail("block " + pos_to_string(p) + " is outside the range the map can store");
      return false;
    }
  if (batch.empty()) return true;
  if (!exec("BEGIN")) {
    fail("cannot start writing: " + last_error_);
    return false;
  }
  sqlite3_stmt* st = save_.get();
  for (const auto& [p, d] : batch) {
    sqlite3_bind_int64(st, 1, block_key(p));
    sqlite3_bind_blob64(st, 2, d.data(), d.size(), SQLITE_STATIC);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) {
      fail("cannot write block " + pos_to_string(p) + ": " + reason() + "; nothing was written");
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  if (!exec("COMMIT")) {
    fail("cannot finish writing: " + last_error_ + "; nothing was written");
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

std::vector<Pos> SqliteStorage::list() {
  std::vector<Pos> out;
  sqlite3_stmt* st = list_.get();
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(block_from_key(sqlite3_column_int64(st, 0)));
  if (rc != SQLITE_DONE) fail("cannot list blocks: " + reason());
  sqlite3_reset(st);
  return out;
}

std::unique_ptr<MapStorage> open_sqlite_storage(const std::string& path, std::string* error) {
  return SqliteStorage::open(path, error);
}

}  // namespace engine
