#pragma once
// Map blocks in a SQLite file (the world folder's map.sqlite): one table
// blocks(pos INTEGER PRIMARY KEY, data BLOB), keyed by block_key(), data as serialize_block().
#include <memory>
#include <string>

#include "engine/map/storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteStorage : public MapStorage {
  struct Key {
    explicit Key() = default;
  };

 public:
  explicit SqliteStorage(Key) {}  // use open()
  // Opens the file, creating it (and the table) when it is new. Nothing when the file is not a
  // SQLite database, holds a different layout, cannot be written, or another process has it
  // open; `error` then names the file and the reason, and the file is left as it was.
  // The file stays locked against other processes while this object lives.
  static std::unique_ptr<SqliteStorage> open(const std::string& path, std::string* error);

  std::optional<std::string> load(Pos bpos) override;
  bool save(const std::vector<std::pair<Pos, std::string>>& batch) override;
  std::vector<Pos> list() override;

  // The last failure, for messages; empty when none.
  const std::string& last_error() const { return last_error_; }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
    void operator()(sqlite3_stmt* st) const;
  };
  using Db = std::unique_ptr<sqlite3, Closer>;
  using Stmt = std::unique_ptr<sqlite3_stmt, Closer>;

  bool check_layout(std::string* error);
  Stmt prepare(const char* sql);
  bool exec(const char* sql);  // fixed statements only: nothing from outside goes into SQL text
  void fail(const std::string& what);
  std::string reason() const;  // the last SQLite error in words

  std::string path_;
  Db db_;  // declared before the statements, so they are finalized first
  Stmt load_, save_, list_;
  // After a read error the file is not to be trusted with writes: a block that could not be
  // read must not be overwritten by one generated in its place.
  bool broken_ = false;
  std::string last_error_;
};

std::unique_ptr<MapStorage> open_sqlite_storage(const std::string& path, std::string* error);

}  // namespace engine
